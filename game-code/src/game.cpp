#include "game.h"
#include "player_notices.h"

#include "core/handles.h"
#include "game_options.h"
#include "game_values.h"
#include "gui/scene.h"
#include "ini_files.h"
#include "kernel/audio.h"
#include "kernel/file_system.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "kernel/window.h"
#include "objects/xml.h"
#include "os/services.h"
#include "resources/sound_cache.h"
#include "resources/sprite_cache.h"
#include "scenes/city/city_scene.h"
#include "scenes/city/common_city.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/game_scene/field_rules.h"
#include "scenes/game/game_scene/game_scene.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/shop/epochs_depot.h"
#include "scenes/shop/shop_scene.h"
#include "scenes/splash/splash_scene.h"
#include "systems/observers.h"
#include "systems/particles.h"
#include "systems/values.h"
#include "user/hiscores.h"
#include "user/saved_game.h"
#include "user/user.h"
#include "user/user_profiles.h"
#include "user_event_depot.h"

#include <utility>
#include <vector>

namespace {

constexpr int cheat_keys_event = 1;

velmo::ILog* game_log()
{
    return velmo::kernel_log.is_available() ? velmo::kernel_log.get() : nullptr;
}

velmo::IValues* values()
{
    return velmo::engine_values.is_available() ? velmo::engine_values.get() : nullptr;
}

void pause_audio(bool pause)
{
    if (!velmo::kernel_audio.is_available())
        return;
    if (pause)
        velmo::kernel_audio->Pause();
    else
        velmo::kernel_audio->Resume();
}

constexpr int emitter_stages = 8;

const char* const stage_logs[CGame::stages_count] = {
    "Emitters loading...",     "Emitters loading 2...",    "Emitters loading 3...", "Emitters loading 4...",
    "Emitters loading 5...",   "Emitters loading 6...",    "Emitters loading 7...", "Emitters loading 8...",
    "Depots creating...",      "Profiles loading...",      nullptr,                 "Common gui creating...",
    "Common gui creating 2...", "Common city creating...", "Menu scene creating...", "City scene creating...",
    "Shop scene creating...",  "Game scene creating...",   "User data loading...",  "Precache sounds...",
    nullptr,
};

} // namespace

CGame::CGame(std::string title, bool custom_cursor) : title_(std::move(title)), options_host_(custom_cursor) {}

CGame::~CGame()
{
    GetSavedGame().SetLoadStep({});
    current_scene_.reset();
    scenes_.clear();
    splash_scene_.reset();
}

void CGame::ProcessInput(float dt)
{
    if (!use_cheats_read_) {
        use_cheats_read_ = true;
        if (velmo::IValues* v = values())
            use_cheats_ = GetGameValueBool(*v, "use_cheats", false);
        if (use_cheats_ && first_scene_ == SCENE_NONE && GetGameIni().start_scene > SCENE_NONE)
            first_scene_ = GetGameIni().start_scene;
    }
    if (!current_scene_)
        return;
    if (use_cheats_ && !CheatAddResources() && velmo::engine_observers.is_available())
        velmo::engine_observers->Notify(cheat_keys_event);
    current_scene_->ProcessInput(dt);
}

bool CGame::Update(float dt)
{
    // The exit's notices shown, the run ends where it was going to.
    if (ending_after_notices_ && !HasNoticesForTheGame()) {
        const auto* menu = dynamic_cast<const CMenuScene*>(current_scene_.get());
        if (menu == nullptr || (!menu->IsFlowRunning() && menu->GetState() != CMenuScene::STATE_NOTICE)) {
            if (velmo::ILog* log = game_log())
                log->Info("%s", "The notices of the exit are shown; the game ends.");
            return false;
        }
    }
    if (!current_scene_) {
        if (!no_scene_logged_) {
            no_scene_logged_ = true;
            if (velmo::ILog* log = game_log())
                log->Info("No scene to run (scene %d, previous %d); the game ends.", current_id_, previous_id_);
        }
        return false;
    }
    if (!play_time_timer_.is_stopped() && static_cast<std::uint64_t>(play_time_timer_.time()) >= play_time_period_) {
        // The splash and the city let the period pass without counting it.
        const bool playing = current_id_ == SCENE_MENU || current_id_ == SCENE_SHOP || current_id_ == SCENE_GAME;
        if (playing && user_event_depot.exists())
            user_event_depot->FireEvents(UE_KIND_PLAY_TIME, UserEventArgs());
        play_time_timer_.restart();
    }
    // A profile chosen in the menu may not have read.
    TellFileNotices();
    if (current_scene_->Update(dt))
        return true;

    const int result = current_scene_->GetResult();
    SceneRoute route = FindSceneRoute(current_id_, result, previous_id_);
    if (current_id_ == SCENE_SPLASH && route.next == SCENE_MENU && first_scene_ != SCENE_NONE) {
        route.next = first_scene_;
        route.entry_code = 0;
        PrepareDirectEntry(first_scene_);
    }
    if (route.next == SCENE_NONE) {
        if (current_id_ == SCENE_MENU && !ending_after_notices_ && TellExitNoticesInTheMenu())
            return true;
        if (velmo::ILog* log = game_log())
            log->Info("Scene %d stopped with result %d (previous scene %d); the game ends.", current_id_, result,
                      previous_id_);
        return false;
    }
    if (current_id_ == SCENE_SPLASH)
        HandOverSplash();
    if (SwitchScene(static_cast<SceneId>(route.next), route.entry_code))
        return true;
    if (velmo::ILog* log = game_log())
        log->Info("Scene %d is not available (after scene %d with result %d); the game ends.", route.next,
                  previous_id_, result);
    return false;
}

// The game scene, when its layout is there to build it from; without it
// leaving for the game scene ends the run.
void CGame::AddGameScene()
{
    const bool layout = velmo::kernel_file_system.is_available() &&
                        velmo::kernel_file_system->IsFileExist(CGameScene::layout_file);
    if (!layout) {
        if (velmo::ILog* log = game_log())
            log->Warning("Game scene: \"%s\" cannot be read; the game scene is not available.",
                         CGameScene::layout_file);
        return;
    }
    AddScene(SCENE_GAME, std::make_shared<CGameScene>(common_dialogs_));
}

// A scene entered straight after the splash finds a player: the first
// profile is made when there is none, and the game scene plays the
// adventure when no mode is chosen.
void CGame::PrepareDirectEntry(int scene)
{
    if (scene != SCENE_GAME || !user_profiles.exists() || !user_record.exists())
        return;
    if (user_profiles->GetCurUser().empty()) {
        std::vector<std::string> names;
        user_profiles->GetUsers(names);
        const std::string name = names.empty() ? std::string("Player") : names.front();
        if (names.empty())
            user_profiles->AddUser(name, true);
        user_profiles->SetCurUser(name);
    }
    if (user_record->_game_mode == GAME_MODE_NONE) {
        user_record->StartAdventure();
        user_record->SetGameMode(GAME_MODE_ADVENTURE, 0);
    }
}

// The splash music plays on into the menu, which lets it go once silent;
// the splash scene itself is not needed again.
void CGame::HandOverSplash()
{
    const auto* splash = dynamic_cast<const CSplashScene*>(splash_scene_.get());
    const auto found = scenes_.find(SCENE_MENU);
    auto* menu = found != scenes_.end() ? dynamic_cast<CMenuScene*>(found->second.get()) : nullptr;
    if (splash != nullptr && menu != nullptr)
        menu->TakeMusicChannel(splash->GetMusicChannel());
    const velmo::core::point2i& start = GetGameIni().start_cursor_pos;
    const bool active = velmo::kernel_window.is_available() && velmo::kernel_window->IsActive();
    if (active && (start.x != 0 || start.y != 0) && velmo::kernel_mouse.is_available())
        velmo::kernel_mouse->SetPos(start.x, start.y);
    splash_scene_.reset();
    scenes_.erase(SCENE_SPLASH);
}

void CGame::Render()
{
    if (!current_scene_)
        return;
    current_scene_->Render();
    // The splash pages fill the world alone; the bars join from the loading on.
    const auto* splash = dynamic_cast<const CSplashScene*>(current_scene_.get());
    if (splash == nullptr || splash->GetPhase() != CSplashScene::PHASE_PAGES)
        decorator_.Render();
}

bool CGame::SwitchScene(SceneId id, int entry_code)
{
    if (id == current_id_)
        return true;
    previous_id_ = current_id_;
    const auto found = scenes_.find(id);
    if (found == scenes_.end())
        return false;
    if (current_scene_)
        current_scene_->PostRun();
    current_id_ = id;
    current_scene_ = found->second;
    if (!current_scene_) {
        current_id_ = SCENE_NONE;
        return false;
    }
    current_scene_->SetEntryCode(entry_code);
    current_scene_->PreRun();
    current_scene_->Update(0.0f);
    if (velmo::ILog* log = game_log())
        log->Debug("Switch to scene %s. ", current_scene_->GetId().c_str());
    velmo::PurgeUnusedPictures();
    return true;
}

void CGame::AddScene(SceneId id, const std::shared_ptr<velmo::AScene>& scene)
{
    scenes_[id] = scene;
    if (scene) {
        scene->Reset();
        scene->Open();
    }
}

bool CGame::Awake()
{
    pause_audio(false);
    return true;
}

bool CGame::Hibernate()
{
    pause_audio(true);
    return true;
}

bool CGame::Terminate()
{
    return true;
}

bool CGame::Restore()
{
    pause_audio(false);
    if (current_scene_)
        current_scene_->Restore();
    decorator_.Init();
    return true;
}

void CGame::LoadConfig()
{
    velmo::IValues* v = values();
    if (v == nullptr || !velmo::kernel_store.is_available())
        return;
    const std::string notice = LoadGameConfig(options_host_, *v, GetGameIni(), GetConfigPath());
    if (!notice.empty())
        config_notices_.push_back(notice);
}

void CGame::PreRun()
{
    velmo::ILog* log = game_log();
    if (log != nullptr)
        log->InfoBold("Initializing %s...", title_.c_str());
    LoadConfig();
    // What the last run could not show the player as it ended.
    if (velmo::kernel_store.is_available())
        earlier_notices_ = TakeNoticesOfTheLastRun(GetNoticesPath());
    decorator_.Init();
    if (!splash_factory_) {
        if (log != nullptr)
            log->Info("The splash scene is not available yet; there is no scene to start with.");
        return;
    }
    if (log != nullptr)
        log->Debug("Splash scene creating...");
    splash_scene_ = splash_factory_(*this);
    AddScene(SCENE_SPLASH, splash_scene_);
    SwitchScene(SCENE_SPLASH, 0);
}

void CGame::InitStage(int stage)
{
    if (stage < 0 || stage >= stages_count)
        return;
    velmo::ILog* log = game_log();
    if (log != nullptr) {
        log->Debug("InitStage - %ld!\n", static_cast<long>(stage));
        if (stage_logs[stage] != nullptr)
            log->Debug("%s", stage_logs[stage]);
    }
    // The stages whose objects do not exist yet in this build do nothing.
    if (stage < emitter_stages) {
        LoadEmitters(stage);
        return;
    }
    switch (stage) {
    case 8:
        CreateGameSettingsDepots();
        break;
    case 9:
        CreateProfiles();
        break;
    case 10:
        CreateChipsDepot(chips_file);
        CreateBonusDepot(bonuses_file);
        break;
    case 11:
        common_dialogs_ = std::make_shared<CCommonDialogs>();
        common_dialogs_->Load(CCommonDialogs::PASS_FIRST);
        break;
    case 12:
        if (common_dialogs_)
            common_dialogs_->Load(CCommonDialogs::PASS_SECOND);
        break;
    case 13:
        common_city_ = std::make_shared<CCommonCity>();
        common_city_->Init();
        break;
    case 14:
        CreateMenuScene();
        break;
    case 15:
        AddScene(SCENE_CITY, std::make_shared<CCityScene>(common_city_));
        break;
    case 16:
        // Without its layout the game has no shop; switching to it ends the game.
        if (common_dialogs_ && common_city_ && CShopScene::HasLayout(*common_dialogs_))
            AddScene(SCENE_SHOP, std::make_shared<CShopScene>(common_dialogs_, common_city_));
        break;
    case 17:
        AddGameScene();
        break;
    case 18:
        user_event_depot.Create();
        break;
    case 19:
        if (velmo::rm_sound_cache.is_available())
            velmo::rm_sound_cache->PrecacheById(0);
        break;
    case 20:
        // The intro's pictures are loaded when the menu opens it, not here:
        // held from the start they would weigh on every screen before it.
        InstallProfileState();
        play_time_timer_.restart();
        play_time_period_ = play_time_period_ms;
        if (log != nullptr) {
            log->Info("Game initialized in %5.3f seconds", velmo::core::lap_timer(1));
            log->Info("Total init time %5.3f seconds", velmo::core::lap_timer(2));
            std::string version;
            if (velmo::IValues* v = values())
                version = GetGameValueString(*v, "game_version", "");
            log->InfoBold("Running %s %s...", title_.c_str(), version.c_str());
        }
        break;
    default:
        break;
    }
}

// The menu's ways out that lead to a scene this game does not have stay
// shut.
void CGame::CreateMenuScene()
{
    if (!menu_factory_)
        return;
    auto menu = menu_factory_(*this);
    if (auto* scene = dynamic_cast<CMenuScene*>(menu.get()))
        scene->SetLeaveCheck([this](int result) { return HasSceneAfter(SCENE_MENU, result); });
    AddScene(SCENE_MENU, menu);
}

bool CGame::HasSceneAfter(SceneId scene, int result) const
{
    const SceneRoute route = FindSceneRoute(scene, result, SCENE_NONE);
    return route.next != SCENE_NONE && scenes_.count(route.next) != 0;
}

// The particle files in eighths: stage k loads them up to N * (k + 1) / 8.
void CGame::LoadEmitters(int stage)
{
    if (!velmo::particles_magic.is_available())
        return;
    velmo::IMagic& magic = *velmo::particles_magic;
    if (stage == 0)
        particle_files_ = magic.ReadScript(particles_script);
    magic.LoadFiles(particle_files_ * static_cast<unsigned>(stage + 1) / emitter_stages);
}

// The profiles (read at once) with the scrambling the start-up settings ask
// for, then the player record.
void CGame::CreateProfiles()
{
    save_hook_ = {};
    load_hook_ = {};
    if (velmo::IValues* v = values()) {
        const DataHook scramble = MakeScrambleHook(GetScrambleKey(GetGameIni()));
        if (GetGameValueBool(*v, "encrypt_save_data", false))
            save_hook_ = scramble;
        if (GetGameValueBool(*v, "decrypt_load_data", false))
            load_hook_ = scramble;
    }
    user_profiles.Create(static_cast<unsigned>(CUserProfiles::archive_binary), GetProfilesPath(), save_hook_,
                         load_hook_);
    user_record.Create();
    TellFileNotices();
}

// The log has the causes; the player is told once of each thing that
// happened to the files the game keeps for them (the options, the profiles
// or the high scores set aside, nothing saved this time, a profile's
// progress or name that did not read, a file that could not be written):
// in the system's box, or in the menu where the system cannot show one.
// What the last run could not show as it ended comes first.
void CGame::TellFileNotices()
{
    // Those of the last run are bounded, and shown together: the start
    // waits on the system's box once for them.
    TellPlayer(std::exchange(earlier_notices_, {}), title_);
    for (const std::string& text : std::exchange(config_notices_, {}))
        TellPlayer(text, title_, NoticeAbout::options);
    if (user_profiles.exists())
        for (const std::string& text : user_profiles->TakeNotices())
            TellPlayer(text, title_, NoticeAbout::players);
    if (hiscores_depot.exists())
        for (const std::string& text : hiscores_depot->TakeNotices())
            TellPlayer(text, title_, NoticeAbout::scores);
}

// Every object a profile restores exists now: the game becomes what the
// profiles store, takes the current profile's state and opens the high
// scores.
void CGame::InstallProfileState()
{
    if (!user_profiles.exists())
        return;
    // A loaded profile starts from no scene before, in its own city.
    GetSavedGame().SetLoadStep([this] {
        previous_id_ = SCENE_NONE;
        if (common_city_)
            common_city_->ApplyUserCity(false);
    });
    InstallSavedGame(*user_profiles);
    user_profiles->LoadCurProfile();
    hiscores_depot.Create(save_hook_, load_hook_, LocaleNames());
    TellFileNotices();
}

void CGame::PostRun()
{
    if (velmo::ILog* log = game_log()) {
        log->InfoBold("Exiting %s...", title_.c_str());
        log->Debug("Exiting last scene...");
    }
    if (current_scene_)
        current_scene_->PostRun();
    current_scene_.reset();
    current_id_ = SCENE_NONE;
    SaveOnExit();

    std::string exit_url;
    if (velmo::IValues* v = values())
        exit_url = GetGameValueString(*v, "exit_url", "");
    if (!exit_url.empty() && velmo::os_run.is_available())
        velmo::os_run->OpenUrl(exit_url);
}

// The game ends from its menu: what the exit saves is saved while the
// window still shows the menu.  A save that failed, which neither the
// system's box nor the file of notices for the next start can carry, is
// shown in the menu's own dialog before the game ends; true while it is.
bool CGame::TellExitNoticesInTheMenu()
{
    SaveFiles();
    TellFileNotices();
    if (!HasNoticesForTheGame() || !velmo::kernel_store.is_available() ||
        KeepNoticesForTheNextStart(GetNoticesPath()))
        return false;
    if (velmo::ILog* log = game_log())
        log->Info("%s", "The notices of the exit can be neither shown by the system nor kept for the next start; "
                        "the menu shows them before the game ends.");
    ending_after_notices_ = true;
    current_scene_->PostRun();
    current_scene_->SetEntryCode(CMenuScene::ENTRY_START);
    current_scene_->PreRun();
    current_scene_->Update(0.0f);
    return true;
}

void CGame::SaveOnExit()
{
    velmo::ILog* log = game_log();
    // Saved already when the game ended from its menu.
    if (!files_saved_)
        SaveFiles();
    TellFileNotices();
    if (log != nullptr)
        log->Debug("Destroying game objects...");
    DestroyGameObjects();
    // No menu comes to rest any more: what the system could not show waits
    // for the next start; what cannot wait there either stays in the log.
    if (velmo::kernel_store.is_available() && !KeepNoticesForTheNextStart(GetNoticesPath()))
        while (HasNoticesForTheGame()) {
            const std::string text = TakeNoticeForTheGame();
            if (log != nullptr)
                log->Error("A notice the player could not be shown: %s", text.c_str());
        }
}

void CGame::SaveFiles()
{
    files_saved_ = true;
    velmo::ILog* log = game_log();
    if (log != nullptr)
        log->Debug("Saving user data...");
    if (user_profiles.exists()) {
        std::vector<std::string> names;
        user_profiles->GetUsers(names);
        // The exit passes by: a profile the game does not hold keeps its bytes.
        if (!names.empty())
            user_profiles->SaveCurProfile(CUserProfiles::SaveKind::passing);
    }
    // SaveGameConfig logs "Saving config..." itself.
    if (velmo::kernel_store.is_available()) {
        const std::string notice = SaveGameConfig(options_host_, GetConfigPath());
        if (!notice.empty())
            config_notices_.push_back(notice);
    }
    // The high scores are written here rather than as they go, so that a
    // write that fails is told with the others.
    if (hiscores_depot.exists() && hiscores_depot->IsChanged())
        hiscores_depot->Save();
}

// Every object goes before the objects it uses: the user events and the
// scenes before the shared dialogs and city they show, the high scores
// (which write their file) before the profiles and the player record they
// name, those before the depots, and the depots that refer to other depots
// (chips, bonuses) before the field-object and common depots they refer to.
void CGame::DestroyGameObjects()
{
    user_event_depot.Destroy();
    splash_scene_.reset();
    scenes_.clear();
    common_dialogs_.reset();
    common_city_.reset();
    DestroyEpochsDepot();
    hiscores_depot.Destroy();
    GetSavedGame().SetLoadStep({});
    user_profiles.Destroy();
    user_record.Destroy();
    DestroyGameSettingsDepots();
}
