/*
 * Runs the game scene. Loading builds the background, board, bonus and time panels, flying chips,
 * faders and mode dialogs. Each entry clears what the last visit left, chooses the mode's level
 * record and top panel, and then starts or resumes that record's level. Six PlayingLevelData
 * records hold levels in play across visits: adventure, each blitz difficulty, tourney and extras.
 * cur_level_ points at the record in use, and StoreLevel writes the board into it. While playing,
 * DoUpdate advances the timer, and UpdateLevelTime passes the time on to the panels, statistics,
 * game values and user events.
 */
#include "scenes/game/game_scene/game_scene.h"

#include "scenes/game/game_scene/bonus_game_panel.h"
#include "scenes/game/game_scene/field_rules.h"
#include "scenes/game/game_scene/mode_top_panels.h"
#include "scenes/game/game_scene/time_game_panel.h"

#include "controls/screen_fader.h"
#include "core/assert.h"
#include "core/handles.h"
#include "core/param.h"
#include "game_types.h"
#include "gui/gui_dialog_ex.h"
#include "gui/picture.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "resources/sound_cache.h"
#include "resources/sprite_cache.h"
#include "scene_table.h"
#include "scenes/common/common_dialogs.h"
#include "scenes/common/game_top_panel.h"
#include "scenes/common/pause_dialog.h"
#include "scenes/game/depots/depots.h"
#include "scenes/game/gamefield/game_field.h"
#include "scenes/game/level_clock.h"
#include "systems/media.h"
#include "systems/values.h"
#include "user/user.h"
#include "user_event_depot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int cheat_keys_event = 1;
constexpr int hint_event = 100;
constexpr int scene_event = 101;
constexpr int flying_chips_layer = 20;
constexpr int dim_order = 30;

// The running game scene: the clock of the level-time stopwatches.
CGameScene* running_scene = nullptr;
// The tourney medal of the level in play (3 none).
int tourney_medal = 3;

// Refresh callback of GV_TOURNEY_MEDAL. It marks the value changed only when it is not already the
// int tourney_medal, so readers see a change only when the medal moves.
void TourneyMedalValue(velmo::CGameValue* value)
{
    const velmo::core::param& current = value->GetValue();
    if (current.type() != velmo::core::param::int_type || current.int_value() != tourney_medal) {
        value->SetValue(velmo::core::param(tourney_medal));
        value->SetChanged(velmo::CGameValue::changed_value);
    }
}

// Writes the value only if it holds another type or another number, so an unchanged time does not
// mark it changed every frame. A missing values service or a missing value is skipped quietly.
void PublishFloat(const char* name, float number)
{
    if (!velmo::engine_values.is_available())
        return;
    velmo::CGameValue* value = velmo::engine_values->Find(name);
    if (value == nullptr)
        return;
    const velmo::core::param& current = value->GetValue();
    if (current.type() != velmo::core::param::float_type || current.float_value() != number) {
        value->SetValue(velmo::core::param(number));
        value->SetChanged(velmo::CGameValue::changed_value);
    }
    value->Get();
}

int CurrentMode()
{
    return user_record.exists() ? user_record->_game_mode : GAME_MODE_NONE;
}

// The whole text of a file of the resources; empty when it cannot be read.
std::string ReadText(const std::string& name)
{
    if (!velmo::kernel_file_system.is_available())
        return {};
    velmo::core::dynamic_interface<velmo::IReadData> stream = velmo::kernel_file_system->ReadFile(name.c_str());
    if (!stream)
        return {};
    // The buffer is sized from the stream and then cut to what Read returned, so a short read
    // leaves no trailing zero bytes.
    std::string text(stream->GetSize(), '\0');
    text.resize(stream->Read(text.data(), static_cast<unsigned long>(text.size())));
    return text;
}

} // namespace

// Only a strictly greater count replaces the chosen resource, so ties keep the earlier one. Assume
// the start is resource 1 and the counts are {5, 9, 9} with price 8: resource 2 wins and 9 >= 8,
// so extra time is offered. With price 10 and 2 lives the player loses a life; with 1 life it is
// game over.
TimeOverDecision DecideAdventureTimeOver(const std::array<int, 3>& resources, int lives, int price)
{
    TimeOverDecision decision;
    for (int i = 1; i < 3; ++i)
        if (resources[static_cast<std::size_t>(i)] > resources[static_cast<std::size_t>(decision.resource - 1)])
            decision.resource = i + 1;
    decision.price = price;
    if (resources[static_cast<std::size_t>(decision.resource - 1)] >= price)
        decision.choice = TimeOverChoice::offer_extra_time;
    else
        decision.choice = lives >= 2 ? TimeOverChoice::lose_life : TimeOverChoice::game_over;
    return decision;
}

// ---- the level-in-play record ----

void CGameScene::PlayingLevelData::SaveLevel(SavedLevelState& state)
{
    state.game_field = game_field;
    state.level_statistics = level_statistics;
    // The timer writes itself into the state's own timer record instead of being assigned.
    play_timer.SaveTo(state.play_timer);
}

void CGameScene::PlayingLevelData::LoadLevel(SavedLevelState&& state)
{
    game_field = std::move(state.game_field);
    level_statistics = std::move(state.level_statistics);
    play_timer.LoadFrom(state.play_timer);
}

// ---- construction and loading ----

CGameScene::CGameScene(std::shared_ptr<CCommonDialogs> common_dialogs)
    : AScene(SceneName(SCENE_GAME)), AObserver(cheat_keys_event, hint_event, scene_event), flow_(this, GAME_STATE_FLOW),
      common_dialogs_(std::move(common_dialogs))
{
    // This order sets the indices that DoPreRun uses: 0 is adventure, 1 to 3 are blitz, 4 is
    // tourney and 5 is extras. The blitz record is indexed by the difficulty value itself, so the
    // three blitz difficulties must map to 1 to 3. All non-blitz records carry difficulty 0.
    levels_.reserve(6);
    levels_.emplace_back(GAME_MODE_ADVENTURE, 0);
    levels_.emplace_back(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_EASY);
    levels_.emplace_back(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_NORMAL);
    levels_.emplace_back(GAME_MODE_BLITZ, BLITZ_DIFFICULTY_HARD);
    levels_.emplace_back(GAME_MODE_TOURNEY, 0);
    levels_.emplace_back(GAME_MODE_EXTRAS, 0);
    mode_dialogs_ = ModeDialogTable();
}

CGameScene::~CGameScene()
{
    // The saved game and the stopwatch both let go of this scene before the unload, so neither
    // keeps a pointer to a destroyed scene.
    if (GetSavedGame().GetGameScene() == this)
        GetSavedGame().SetGameScene(nullptr);
    if (running_scene == this)
        running_scene = nullptr;
    Unload();
}

void CGameScene::CreateValues()
{
    if (!velmo::engine_values.is_available())
        return;
    velmo::IValues& values = *velmo::engine_values;
    // A value that exists already (a second load) is kept.
    values.Create("GV_TOURNEY_MEDAL", &TourneyMedalValue, velmo::core::param(3), velmo::core::param(0),
                  velmo::core::param(3));
    values.Create("GV_LEVEL_TIME", velmo::core::param(0.0f));
    values.Create("GV_LEVEL_TIME_LEFT", velmo::core::param(0.0f));
}

bool CGameScene::DoLoad()
{
    // A second load rebuilds every widget from scratch.
    RemoveAllWidgets();
    const velmo::CXmlFile file(layout_file, false);
    const velmo::CXmlNode root = file.SelectNode(GetId());
    sounds_group_ = root.GetInt("sounds_group", -1);
    sound_theme_.Load(root.SelectNode("SoundTheme"));
    layout_music_ = sound_theme_.GetMusic();
    panels_delay_ = root.SelectNode("Settings").GetFloat("panels_after_field_open_delay", 0.0f);
    CreateValues();

    backs_file_.Open(backs_file);
    background_nodes_ = backs_file_.SelectNodes("//Backgrounds/Background");
    // An invalid node set counts as no backgrounds. With none, background_ stays null and
    // SetBackground does nothing.
    const unsigned backgrounds = background_nodes_.IsValid() ? background_nodes_.GetCount() : 0;
    background_.reset();
    background_index_ = -1;
    if (backgrounds > 0) {
        background_ = std::make_shared<velmo::CPicture>(background_nodes_.GetNode(0), nullptr);
        AddWidget(background_);
        background_index_ = 0;
    }
    if (common_depot.exists())
        common_depot->SetBackgroundCount(backgrounds);

    bonus_panel_ = std::make_shared<CBonusGamePanel>(root.SelectNode("Dialogs/BonusPanel"), this, nullptr);
    field_ = std::make_shared<CGameField>(this);
    AddWidget(field_);
    AddWidget(bonus_panel_);
    time_panel_ = std::make_shared<CTimeGamePanel>(root.SelectNode("Dialogs/TimePanel"), nullptr);
    AddWidget(time_panel_);
    flying_chips_ = std::make_shared<CFlyingChipsWidget>(flying_chips_layer);
    AddWidget(flying_chips_);
    // The dim lies over the level, its board and panels included (orders up
    // to 20), and under every dialog that dims it (orders from 35), so a
    // dialog reads over the level it interrupts.
    dim_fader_ = std::make_shared<CScreenFader>(dim_order, 0, 150);
    AddWidget(dim_fader_);
    black_fader_ = std::make_shared<CScreenFader>(100, 255, 250);
    AddWidget(black_fader_);
    // Only the adventure dialogs load here. DoPreRun loads the current mode's dialogs and releases
    // the others on each entry.
    for (ModeDialogs& set : mode_dialogs_)
        if (set.mode == GAME_MODE_ADVENTURE)
            LoadModeDialogs(set);

    theme_on_start_ = true;
    // A running flow keeps its state; otherwise the scene starts out playing.
    if (!flow_.IsRunning())
        flow_.state = GAME_STATE_PLAYING;
    running_scene = this;
    GetSavedGame().SetGameScene(this);
    return true;
}

void CGameScene::DoUnload()
{
    if (running_scene == this)
        running_scene = nullptr;
}

bool CGameScene::Restore()
{
    if (field_)
        field_->Restore();
    return true;
}

void CGameScene::LoadModeDialogs(ModeDialogs& set)
{
    // A set that is already loaded is left alone, so calling this on every entry costs nothing
    // after the first time.
    if (!set.dialogs.empty())
        return;
    const velmo::CXmlFile file(layout_file, false);
    const velmo::CXmlNode dialogs = file.SelectNode(GetId()).SelectNode("Dialogs");
    const bool has_more = velmo::kernel_file_system.is_available() &&
                          velmo::kernel_file_system->IsFileExist(dialogs_file);
    const std::unique_ptr<velmo::CXmlFile> more =
        has_more ? std::make_unique<velmo::CXmlFile>(dialogs_file, false) : nullptr;
    bool missing_file_logged = false;
    for (const ModeDialogDesc& desc : set.descs) {
        velmo::CXmlNode node = dialogs.SelectNode(desc.name);
        // A dialog missing from the layout's Dialogs section is then looked for in the extra
        // dialogs file, when that file exists.
        if (!node.IsValid() && more)
            node = more->SelectNode("Dialogs").SelectNode(desc.name);
        std::shared_ptr<velmo::CGuiDialogEx> dialog;
        // A layout without the element leaves that dialog out (the mode's
        // flows then cannot run); logged once per load, and a missing
        // dialogs file once for all the dialogs it should have held.
        if (node.IsValid()) {
            dialog = desc.make(node);
        } else if (more && velmo::kernel_log.is_available()) {
            velmo::kernel_log->Warning("Game scene: the layout has no dialog \"%s\".", desc.name);
        } else if (!missing_file_logged && velmo::kernel_log.is_available()) {
            velmo::kernel_log->Warning("Game scene: \"%s\" cannot be read; the dialogs it holds are left out.",
                                       dialogs_file);
            missing_file_logged = true;
        }
        if (dialog)
            AddWidget(dialog);
        // A null entry is pushed too, so dialogs stay index-aligned with descs, which
        // GetModeDialog relies on.
        set.dialogs.push_back(std::move(dialog));
    }
}

void CGameScene::ReleaseModeDialogs(ModeDialogs& set)
{
    for (auto it = set.dialogs.rbegin(); it != set.dialogs.rend(); ++it)
        if (*it)
            (*it)->DetachFromContainer();
    // Emptying the list lets the next LoadModeDialogs build this set again.
    set.dialogs.clear();
}

std::shared_ptr<velmo::CGuiDialogEx> CGameScene::GetModeDialog(const std::string& name) const
{
    // The first loaded set with that name wins. Released sets have no entries, and a dialog the
    // layout left out answers null.
    for (const ModeDialogs& set : mode_dialogs_)
        for (std::size_t i = 0; i < set.dialogs.size(); ++i)
            if (name == set.descs[i].name)
                return set.dialogs[i];
    return nullptr;
}

// ---- entering and leaving ----

void CGameScene::DoPreRun()
{
    const int mode = CurrentMode();
    for (ModeDialogs& set : mode_dialogs_) {
        if (set.mode == mode)
            LoadModeDialogs(set);
        else
            ReleaseModeDialogs(set);
    }
    velmo::PurgeUnusedPictures();
    // The sound group is precached once per load, because it is reset to -1 after the first entry.
    if (sounds_group_ != -1) {
        if (velmo::rm_sound_cache.is_available())
            velmo::rm_sound_cache->PrecacheById(sounds_group_);
        sounds_group_ = -1;
    }
    if (common_dialogs_) {
        common_dialogs_->SetScene(this);
        if (common_dialogs_->GetPauseDialog())
            common_dialogs_->GetPauseDialog()->SetGameMode(mode);
    }
    ClearLastVisit();

    PlayingLevelData* record = nullptr;
    switch (mode) {
    case GAME_MODE_ADVENTURE:
        top_panel_ = common_dialogs_ ? common_dialogs_->GetTopPanel() : nullptr;
        user_record->_adv_cur_scene = 2;
        if (common_dialogs_ && common_dialogs_->GetTopPanel())
            common_dialogs_->GetTopPanel()->SetupForGameScene();
        record = &levels_[0];
        break;
    case GAME_MODE_TOURNEY:
        top_panel_ = std::dynamic_pointer_cast<AGameTopPanel>(GetModeDialog("TourneyTopPanel"));
        record = &levels_[4];
        break;
    case GAME_MODE_BLITZ: {
        const int difficulty = user_record->_blz_difficulty;
        if (difficulty == BLITZ_DIFFICULTY_NONE)
            VELMO_REPORT(crash, "Game scene: unset blitz difficulty.");
        else if (difficulty < BLITZ_DIFFICULTY_EASY || difficulty > BLITZ_DIFFICULTY_HARD)
            VELMO_REPORT(crash, "Game scene: unknown blitz difficulty.");
        record = &levels_[static_cast<std::size_t>(difficulty)];
        // The slow-down is set again only for a blitz level already in play. A fresh one clears it
        // in StartModeTimer.
        if (user_record->IsLevelPlaying(GAME_MODE_BLITZ, difficulty) && blitz_depot.exists())
            record->play_timer.SetSlowDown(blitz_depot->GetSlowTime(0), blitz_depot->GetSlowTimeCoeff(0));
        top_panel_ = std::dynamic_pointer_cast<AGameTopPanel>(GetModeDialog("BlitzTopPanel"));
        if (const auto top = std::dynamic_pointer_cast<CBlitzTopPanel>(top_panel_))
            top->UpdateDifficultyAndCup();
        break;
    }
    case GAME_MODE_EXTRAS:
        top_panel_ = std::dynamic_pointer_cast<AGameTopPanel>(GetModeDialog("ExtrasTopPanel"));
        record = &levels_[5];
        break;
    default:
        VELMO_REPORT(crash, "Game scene: unknown game mode.");
        break;
    }

    // If this is the same record as on the last visit, the board still holds its level, so a level
    // is started only if none is in play. If the record differs, the old board is first stored
    // into the old record, and then the new record's level starts, resuming from its saved board
    // when it has one.
    if (record == cur_level_) {
        if (!user_record->IsLevelPlaying(0, 0))
            StartLevel();
    } else {
        StoreLevel();
        cur_level_ = record;
        if (cur_level_ != nullptr)
            StartLevel();
    }
    VELMO_ASSERT(cur_level_ != NULL);

    SetBackground(static_cast<int>(user_record->GetMediaBackground(0)));
    if (theme_on_start_) {
        SetLevelMusic();
        sound_theme_.Play();
    }
    theme_on_start_ = true;
    if (velmo::engine_media.is_available())
        velmo::engine_media->PauseMusic(false);
    dim_fader_->SetAlpha(0);
    // Each entry ends by starting the level-intro flow, once the scene has been cleared.
    StartFlow(&CGameScene::FlowLevelIntro);
}

// Every entry starts from a clean scene, whichever way the last visit
// ended (the pause's "Main menu", the city, a result, a game over) and
// whatever was over the level then: the shared dialogs and the mode's
// dialogs and panels closed, no hint on show, the board closed with its
// chips shown and nothing held, no chip in flight, no dim.  A level kept
// in play resumes on this board without being loaded again, so nothing a
// dialog over play did to it may outlive the visit (chips hidden by the
// pause would keep the board from ever opening).
void CGameScene::ClearLastVisit()
{
    if (common_dialogs_)
        common_dialogs_->CloseAllImmediately();
    for (const ModeDialogs& set : mode_dialogs_)
        for (const auto& dialog : set.dialogs)
            if (dialog)
                dialog->CloseImmediately();
    hint_dialog_.reset();
    // An interrupted flow is ended before the state is forced back to playing.
    if (flow_.IsRunning())
        EndFlow();
    flow_.state = GAME_STATE_PLAYING;
    time_panel_->CloseImmediately();
    bonus_panel_->CloseImmediately();
    bonus_panel_->LoseFocus();
    field_->ClearOverPlay();
    field_->CloseImmediately();
    // Any chips in flight are landed before the layer opens again for the new visit.
    flying_chips_->LandAll();
    flying_chips_->Open();
    dim_fader_->SetAlpha(0);
}

// The board into the current record while its level is in play.
void CGameScene::StoreLevel()
{
    // Only a level still in play is stored. A finished level leaves the record's board untouched.
    if (cur_level_ == nullptr || !user_record.exists() ||
        !user_record->IsLevelPlaying(cur_level_->mode, cur_level_->difficulty))
        return;
    cur_level_->game_field = field_->SaveLevel();
    cur_level_->level_statistics = field_->GetStatistics();
}

void CGameScene::DoPostRun()
{
    if (cur_level_ != nullptr && user_record.exists() && user_record->IsLevelPlaying(cur_level_->mode, 0))
        StoreLevel();
    // The hint timer is stopped and any pending hint is dropped, so no hint fires while the scene
    // is away.
    hint_timer_.stop();
    hint_pending_ = false;
    if (theme_on_start_)
        sound_theme_.Stop();
}

// The music of the level's media entry; without one (no epochs catalogue has
// recorded any yet) the layout's own music plays.
void CGameScene::SetLevelMusic()
{
    const std::string& music = user_record->GetMediaMusic(0);
    sound_theme_.SetMusic(music.empty() ? layout_music_ : music);
}

void CGameScene::SetBackground(int index)
{
    // Negative, out-of-range or unchanged indices are ignored, so the same layers are not loaded
    // twice.
    if (!background_ || index == background_index_ || index < 0 ||
        static_cast<unsigned>(index) >= background_nodes_.GetCount())
        return;
    background_->LoadLayers(background_nodes_.GetNode(static_cast<unsigned>(index)));
    background_index_ = index;
}

void CGameScene::DoRenderAfterWidgets()
{
    field_->RenderBonuses();
}

// ---- the level ----

void CGameScene::StartLevel()
{
    std::int64_t level = user_record->GetLevel(0, 0);
    if (level < 1) {
        // A damaged number in the player's own file: the mode starts again
        // from its first level rather than stopping the game at every start.
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Warning("Game scene: the saved level %lld is damaged; it is dropped and the mode "
                                       "starts from its first level.",
                                       static_cast<long long>(level));
        level = 1;
        user_record->SetLevel(level, 0, 0);
        // The stored board belongs to the damaged level number, so it is dropped too.
        cur_level_->game_field.clear();
    }
    const int mode = CurrentMode();
    field_->GetBonusManager().Reset();

    const std::string file_name =
        common_depot.exists() ? common_depot->GetLevelFileName(static_cast<std::uint64_t>(level), mode) : std::string();
    // The fresh level text is read even when resuming, because the board loads the saved board
    // together with it.
    const std::string fresh_text = ReadText(file_name);
    // The rules are built before the board loads, so the board plays by the current mode's rules.
    BuildFieldRules();
    const std::string saved_board = CheckedSavedBoard();
    const bool resumed = !saved_board.empty();
    if (resumed) {
        CreateLevelDepotFromText(saved_board, file_name);
        field_->GetStatistics() = cur_level_->level_statistics;
        field_->LoadLevel(-1, saved_board, fresh_text);
        // The saved board is consumed here. The record holds one again only after the next
        // StoreLevel.
        cur_level_->game_field.clear();
    } else if (!CreateLevelDepotFromText(fresh_text, file_name) || !field_->LoadLevel(mode * 1000 + level, fresh_text)) {
        if (velmo::kernel_log.is_available())
            velmo::kernel_log->Warning("GameField: level file not found or not valid.");
    }
    // The kinds the board chose are the level's.
    if (level_depot.exists())
        level_depot->SetChipTypes(field_->GetModel().Chips().GetLevelChipTypes());
    // Only a fresh level starts the mode timer, marks the level as in play, stores its first board
    // and fires the level-start event. A resumed level keeps the timer already in its record.
    if (!resumed) {
        StartModeTimer(mode, level);
        user_record->SetLevelPlaying(0, 0);
        StoreLevel();
        if (user_event_depot.exists()) {
            const LevelPlayStatistics statistics = field_->GetStatistics();
            UserEventArgs args;
            args.statistics = &statistics;
            user_event_depot->FireEvents(UE_KIND_LEVEL_START, args);
        }
    }
    // Both paths refresh the panels and values and clear any pending level completion.
    UpdateLevelTime();
    level_complete_pending_ = false;
}

// The saved board of the level in play, checked once before the depot or the
// board use it, in the form the board reads it (so both see the same board);
// a damaged one is logged and dropped, and the level starts fresh.
std::string CGameScene::CheckedSavedBoard()
{
    std::string& saved = cur_level_->game_field;
    // A stored board is ignored when the level is no longer in play.
    if (saved.empty() || !user_record->IsLevelPlaying(0, 0))
        return std::string();
    std::string error;
    std::string checked = CheckSavedBoard(saved, error);
    if (!checked.empty())
        return checked;
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Warning("Game scene: the saved board is damaged (%s); it is dropped and the level starts "
                                   "fresh.",
                                   error.c_str());
    saved.clear();
    return std::string();
}

void CGameScene::StartModeTimer(int mode, std::int64_t level)
{
    CPlayTimer& timer = cur_level_->play_timer;
    const float play_time = level_depot.exists() ? level_depot->GetPlayTime() : 0.0f;
    switch (mode) {
    case GAME_MODE_ADVENTURE:
    case GAME_MODE_EXTRAS:
        // Adventure and extras start the timer from the level depot's play time and reset the
        // panel's time-left display. Tourney starts the same timer but leaves its panel alone.
        timer.Start(play_time, play_time);
        time_panel_->SetTimeLeft(false, 0.0f);
        break;
    case GAME_MODE_TOURNEY:
        timer.Start(play_time, play_time);
        break;
    case GAME_MODE_BLITZ: {
        const int difficulty = user_record->_blz_difficulty;
        // Blitz restarts its clock only on the starting level of that difficulty. Later levels
        // keep the record's timer, so the time carries on across the run.
        if (difficulty >= BLITZ_DIFFICULTY_EASY && difficulty <= BLITZ_DIFFICULTY_HARD &&
            static_cast<std::uint64_t>(level) == user_record->_blz_records[difficulty].start_level &&
            blitz_depot.exists()) {
            timer.Start(blitz_depot->GetMaxTime(0), blitz_depot->GetStartTime(0));
            timer.ClearSlowDown();
            time_panel_->SetTimeLeft(false, 0.0f);
        }
        break;
    }
    default:
        break;
    }
}

std::uint64_t CGameScene::GetLevelTimeMs()
{
    if (cur_level_ == nullptr)
        return 0;
    // Seconds become rounded milliseconds, so 12.3456 s gives 12346 ms.
    return static_cast<std::uint64_t>(std::llrint(static_cast<double>(cur_level_->play_timer._play_time) * 1000.0));
}

void CGameScene::UpdateLevelTime()
{
    if (cur_level_ == nullptr)
        return;
    const CPlayTimer& timer = cur_level_->play_timer;
    // Every time change reaches the time panel, the statistics, the stopwatch, both game values
    // and the top panel in one pass.
    time_panel_->SetTimeLeft(true, timer.GetFraction());
    LevelPlayStatistics& statistics = field_->GetStatistics();
    statistics.time_left = timer._time_left;
    statistics.time = timer._play_time;
    level_time::set(GetLevelTimeMs());
    PublishFloat("GV_LEVEL_TIME", statistics.time);
    PublishFloat("GV_LEVEL_TIME_LEFT", statistics.time_left);
    if (top_panel_) {
        top_panel_->SetTimeLeft(statistics.time_left);
        if (top_panel_->IsDangerOn())
            statistics.was_time_alert = true;
    }
    const int mode = CurrentMode();
    if (mode == GAME_MODE_BLITZ) {
        // A full time bar earns the award once per opening or move; the
        // board keeps the guard.
        if (!(timer._time_left < timer._time_max) && timer._time_max > 0.0f)
            field_->ShowFullTimeBonus();
        // The bonus index is its game variable counted from GV_BONUS_HAMMER. The last-chance bonus
        // fires by itself when it is full, less than 5 seconds remain and the board is idle.
        if (user_record->IsBonusFull(GV_BONUS_LASTCHANCE - GV_BONUS_HAMMER) && statistics.time_left < 5.0f &&
            field_->IsIdle())
            field_->UseLastChanceBonus();
    } else if (mode == GAME_MODE_TOURNEY && tourney_depot.exists()) {
        // The medal comes from the tourney level and the whole seconds played, so 41.7 s is looked
        // up as 41. Anything outside 0 to 2 counts as no medal (3).
        const int medal = tourney_depot->GetMedal(user_record->GetLevel(GAME_MODE_TOURNEY, 0),
                                                  std::floor(statistics.time));
        tourney_medal = medal >= 0 && medal <= 2 ? medal : 3;
    }
    if (user_event_depot.exists()) {
        // The user-event rules see a copy of the statistics taken at this moment.
        const LevelPlayStatistics copy = statistics;
        UserEventArgs args;
        args.statistics = &copy;
        user_event_depot->FireEvents(UE_KIND_LEVEL_TIME, args);
    }
}

int CGameScene::GetTourneyMedal()
{
    return tourney_medal;
}

bool CGameScene::DoUpdate(float dt)
{
    if (flow_.state == GAME_STATE_PLAYING) {
        // The clock runs only while the board is open, its chips are shown, no bonus is active and
        // play is not stopped. Dialogs, bonus effects and stops all freeze it.
        if (cur_level_ != nullptr && field_->GetOpenState() == OPENED && !field_->AreChipsHidden() &&
            field_->GetBonusManager().GetActive().empty() && field_->GetStopReason() == FIELD_PLAYING) {
            cur_level_->play_timer.Update(dt);
            UpdateLevelTime();
        }
    } else if (top_panel_) {
        // Outside play, the top panel's danger warning is stopped.
        top_panel_->StopDanger();
    }
    return true;
}

// ---- the rules the board plays by ----

void CGameScene::BuildFieldRules()
{
    rules_ = MakeFieldModeRules(CurrentMode());
}

const FieldModeRules& CGameScene::GetFieldRules()
{
    return rules_;
}

std::vector<ChipDesc> CGameScene::ChooseChipTypes(const LevelDesc& level)
{
    return ChooseLevelChipTypes(level);
}

// ---- what the board and the panels ask ----

void CGameScene::AddLevelTime(float seconds)
{
    if (cur_level_ == nullptr)
        return;
    // The time panels are refreshed at once, so added seconds show without waiting for the next
    // update.
    cur_level_->play_timer.AddTime(seconds);
    UpdateLevelTime();
}

CFlyingChipsWidget* CGameScene::GetFlyingChips()
{
    return flying_chips_.get();
}

velmo::core::point2f CGameScene::GetValueTargetPos(int game_variable)
{
    // Bonus variables from GV_BONUS_HAMMER upward map to the panel's buttons by their offset.
    // Every other variable answers the origin.
    if (game_variable >= GV_BONUS_HAMMER)
        return bonus_panel_->GetButtonCenter(game_variable - GV_BONUS_HAMMER);
    return {};
}

velmo::core::point2f CGameScene::GetBonusTarget(int bonus_index)
{
    // Indices outside the eight buttons answer the origin. Inside that range, the button centre is
    // shifted by the bonus depot's offset for that bonus.
    if (bonus_index < 0 || bonus_index >= CBonusGamePanel::button_count)
        return {};
    velmo::core::point2f centre = bonus_panel_->GetButtonCenter(bonus_index);
    if (bonus_depot.exists()) {
        const velmo::core::vector2f offset = bonus_depot->GetDestOffset(static_cast<std::uint64_t>(bonus_index));
        centre.x += offset.x;
        centre.y += offset.y;
    }
    return centre;
}

velmo::core::point2f CGameScene::GetTimeWaterPos()
{
    return time_panel_->GetTimeWaterPos();
}

void CGameScene::StartTimeWater()
{
    time_panel_->StartTimeWater();
}

void CGameScene::StopTimeWater()
{
    time_panel_->StopTimeWater();
}

bool CGameScene::IsTimeWaterPlaying()
{
    return time_panel_->IsTimeWaterPlaying();
}

void CGameScene::OnBonusUsed(int bonus_index)
{
    bonus_panel_->SetUsedBonus(bonus_index);
}

void CGameScene::FireFieldEvents(int kind, const FieldMoveStats* move, const LevelPlayStatistics* statistics)
{
    FireBoardUserEvents(kind, move, statistics);
}

bool CGameScene::IsPlayStopped() const
{
    return field_->GetStopReason() != FIELD_PLAYING;
}

bool CGameScene::IsFlying(int variable) const
{
    return flying_chips_->IsFlying(static_cast<std::uint64_t>(variable));
}

int CGameScene::GetFlyingAmount(int variable) const
{
    return flying_chips_->GetFlyingAmount(static_cast<std::uint64_t>(variable));
}

bool CGameScene::SelectBonus(int index, velmo::core::point2f at)
{
    // A negative index is refused before the unsigned conversion.
    return index >= 0 && field_->SelectBonus(static_cast<std::uint64_t>(index), at);
}

bool CGameScene::UnselectBonus(bool fly_back)
{
    return field_->UnselectBonus(fly_back);
}

int CGameScene::GetHeldBonus() const
{
    return field_->GetHeldBonus();
}

void CGameScene::AddBonusGain(int variable)
{
    LevelPlayStatistics& statistics = field_->GetStatistics();
    // The gain is recorded with the current play time.
    statistics.AddBonusGain({variable, statistics.time});
}

// ---- the saved state ----

ISavedLevelSlot* CGameScene::GetSavedSlot(int mode, int difficulty)
{
    // Tourney levels have no saved slot.
    if (mode == GAME_MODE_TOURNEY)
        return nullptr;
    // Non-blitz records carry difficulty 0, so they match only a request with difficulty 0.
    for (PlayingLevelData& record : levels_)
        if (record.mode == mode && record.difficulty == difficulty)
            return &record;
    return nullptr;
}

// A loaded profile's levels wait in their records: the next entry restores
// the current mode's from its record instead of keeping the board.
void CGameScene::OnSavedStateLoaded()
{
    // Clearing cur_level_ sends the next DoPreRun down the different-record path, where StoreLevel
    // does nothing because it has no record. The level is then started from the loaded record, and
    // the old board is not saved over it.
    cur_level_ = nullptr;
}
