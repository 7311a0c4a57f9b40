/*
 * Drives the first scene through two flows that flow_ steps once per update: PagesFlow shows each
 * page of the splash dialog after the previous one has closed, then hands over to LoadingFlow.
 * LoadingFlow starts the configured music, hides the cursor, and either opens the init dialog or
 * runs every init stage itself. It then stops the scene with result 0 once no init dialog is left
 * open. DoLoad must run before DoPreRun, since both flows dereference splash_dialog_.
 */
#include "scenes/splash/splash_scene.h"

#include "core/handles.h"
#include "game_init.h"
#include "objects/xml.h"
#include "resources/music_cache.h"
#include "scene_table.h"
#include "scenes/splash/splash_dialogs.h"
#include "systems/cursor.h"

namespace {

const char* const splash_script = "Settings/Scenes/Splash/splash.xml";
constexpr int keep_pan = -101;
constexpr float keep_pitch = -1.0f;

} // namespace

CSplashScene::CSplashScene(IGameInit* init) : AScene(SceneName(SCENE_SPLASH)), flow_(this, running_state), init_(init) {}

CSplashScene::~CSplashScene()
{
    Unload();
}

bool CSplashScene::DoLoad()
{
    // Clears the widgets first, so a repeated load does not leave the previous dialogs next to the
    // new ones.
    RemoveAllWidgets();
    const velmo::CXmlFile file(splash_script, false);
    const velmo::CXmlNode root = file.SelectNode(GetId());
    const velmo::CXmlNode music = root.SelectNode("Music");
    // An empty alias means LoadingFlow starts no music.
    music_alias_ = music.GetString("alias", "");
    music_volume_ = music.GetInt("volume", 0);
    music_fade_time_ = music.GetFloat("fade_time", 0.0f);
    splash_dialog_ = std::make_shared<CSplashDialog>(root.SelectNode("SplashDialog"), nullptr);
    AddWidget(splash_dialog_);
    const velmo::CXmlNode loading = root.SelectNode("InitDialog");
    // Reset before the check, so a reload whose script has no InitDialog node drops the old dialog
    // and LoadingFlow runs the init stages itself.
    init_dialog_.reset();
    if (loading.IsValid()) {
        init_dialog_ = std::make_shared<CInitDialog>(loading, init_, nullptr);
        AddWidget(init_dialog_);
    }
    return true;
}

void CSplashScene::DoPreRun()
{
    flow_.StartFlow(&CSplashScene::PagesFlow);
    phase_ = PHASE_PAGES;
}

void CSplashScene::DoPostRun()
{
    // Fades the music to volume 0 over the configured fade time; nothing happens when no channel
    // was started.
    SlideMusic(0);
}

bool CSplashScene::DoUpdateAfterWidgets(float)
{
    flow_.Run();
    return GetRunState() == RUNNING;
}

void CSplashScene::SlideMusic(int volume)
{
    if (music_channel_)
        music_channel_->Slide(volume, keep_pan, music_fade_time_, keep_pitch);
}

// The stage counter is the next page's index.
void CSplashScene::PagesFlow()
{
    // Any state but CLOSED, fading included, holds the flow, so a page only shows once the
    // previous one has fully closed.
    if (splash_dialog_->GetOpenState() != CLOSED)
        return;
    // With 3 pages, stages 0, 1 and 2 show pages and stage 3 switches flows; with no pages the
    // switch comes on the first run.
    if (static_cast<unsigned>(flow_.stage) >= splash_dialog_->GetPageCount()) {
        flow_.EndFlow();
        flow_.StartFlow(&CSplashScene::LoadingFlow);
        return;
    }
    splash_dialog_->ShowPage(static_cast<unsigned>(flow_.stage));
    ++flow_.stage;
}

void CSplashScene::LoadingFlow()
{
    switch (flow_.stage) {
    case 0:
        phase_ = PHASE_LOADING;
        if (!music_alias_.empty() && velmo::rm_music_cache.is_available()) {
            if (auto music = velmo::rm_music_cache->GetMusic(music_alias_.c_str())) {
                // The channel is then raised to music_volume_ over music_fade_time_ by SlideMusic.
                music_channel_ = music->PlayEx(0, false, false);
                SlideMusic(music_volume_);
            }
        }
        if (velmo::engine_cursor.is_available())
            velmo::engine_cursor->Hide();
        if (init_dialog_) {
            init_dialog_->Open();
            // With an init dialog, stage 1 is skipped and RunAllInitStages is never called from
            // here.
            flow_.stage = 2;
        } else {
            flow_.stage = 1;
        }
        break;
    case 1:
        // Without a dialog, all stages run in this one frame.
        RunAllInitStages(init_);
        flow_.stage = 2;
        break;
    default:
        // Waits for the init dialog to close; with no dialog the scene ends at once.
        if (init_dialog_ && init_dialog_->GetOpenState() != CLOSED)
            return;
        if (velmo::engine_cursor.is_available())
            velmo::engine_cursor->Show();
        flow_.EndFlow();
        SetResult(0);
        // From here on, DoUpdateAfterWidgets returns false.
        SetRunState(STOPPING);
        break;
    }
}

void RunAllInitStages(IGameInit* init)
{
    if (init == nullptr)
        return;
    for (int stage = 0; stage < init->GetStagesCount(); ++stage)
        init->InitStage(stage);
}
