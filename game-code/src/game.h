// The game's application object: owns the scenes and the shared objects,
// passes each frame to the current scene, switches scenes by the scene table,
// runs the staged initialisation and the exit.
#pragma once

#include "core/timers.h"
#include "game_init.h"
#include "game_options.h"
#include "player_notices.h"
#include "scene_table.h"
#include "systems/runnable.h"
#include "user/scramble.h"
#include "wide_screen_decorator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AScene;
}

class CCommonCity;
class CCommonDialogs;

class CGame : public velmo::IRunnable, public IGameInit {
public:
    using SceneFactory = std::function<std::shared_ptr<velmo::AScene>(IGameInit&)>;
    using MenuFactory = std::function<std::shared_ptr<velmo::AScene>(CGame&)>;

    static constexpr int stages_count = 21;
    static constexpr std::uint64_t play_time_period_ms = 10000;
    static constexpr const char* particles_script = "Settings/particles.xml";
    static constexpr const char* chips_file = "Settings/Scenes/Game/game_balls.xml";
    static constexpr const char* bonuses_file = "Settings/Scenes/Game/bonuses.xml";

    // `title` names the game in the log; `custom_cursor` is the description's
    // starting cursor choice, which the options may change.
    explicit CGame(std::string title = std::string(), bool custom_cursor = true);
    ~CGame() override;

    void ProcessInput(float dt) override;
    bool Update(float dt) override;
    void Render() override;
    void PreRun() override;
    void PostRun() override;
    bool Awake() override;
    bool Hibernate() override;
    bool Terminate() override;
    bool Restore() override;

    int GetStagesCount() override { return stages_count; }
    void InitStage(int stage) override;

    // Registers a scene; a non-empty one is loaded and opened at once.
    void AddScene(SceneId id, const std::shared_ptr<velmo::AScene>& scene);
    bool SwitchScene(SceneId id, int entry_code);

    // The scene that follows the splash in place of the menu (the tests'
    // and the developers' way into a scene); SCENE_NONE: the table's.
    void SetFirstScene(SceneId id) { first_scene_ = id; }

    // What makes the splash scene; without one the run has no first scene.
    void SetSplashFactory(SceneFactory factory) { splash_factory_ = std::move(factory); }
    // What makes the menu (stage 14); without one the loading ends the run.
    void SetMenuFactory(MenuFactory factory) { menu_factory_ = std::move(factory); }

    int GetCurrentSceneId() const { return current_id_; }
    int GetPreviousSceneId() const { return previous_id_; }
    const std::shared_ptr<velmo::AScene>& GetCurrentScene() const { return current_scene_; }
    // The shared dialogs, from stage 11 on.
    const std::shared_ptr<CCommonDialogs>& GetCommonDialogs() const { return common_dialogs_; }
    // The shared city view, from stage 13 on.
    const std::shared_ptr<CCommonCity>& GetCommonCity() const { return common_city_; }
    // Whether a scene follows `scene` when it stops with `result`.
    bool HasSceneAfter(SceneId scene, int result) const;
    // Where the player's options take effect (the options dialog's host).
    IOptionsHost& GetOptionsHost() { return options_host_; }

private:
    void LoadConfig();
    void SaveOnExit();
    // Writes the profiles, the options and the high scores as the game ends.
    void SaveFiles();
    bool TellExitNoticesInTheMenu();
    void DestroyGameObjects();
    void HandOverSplash();
    void CreateMenuScene();
    void LoadEmitters(int stage);
    void CreateProfiles();
    void TellFileNotices();
    void InstallProfileState();
    void PrepareDirectEntry(int scene);
    void AddGameScene();

    std::string title_;
    // What the options file gave the player to hear, told with the
    // profiles' notices.
    std::vector<std::string> config_notices_;
    // What the last run kept for the player as it ended, told first.
    std::vector<PlayerNotice> earlier_notices_;
    // The player's options go through it from the loading to the exit.
    CEngineOptionsHost options_host_;
    CWideScreenDecorator decorator_;
    std::shared_ptr<velmo::AScene> splash_scene_;
    std::map<int, std::shared_ptr<velmo::AScene>> scenes_;
    std::shared_ptr<CCommonDialogs> common_dialogs_;
    std::shared_ptr<CCommonCity> common_city_;
    std::shared_ptr<velmo::AScene> current_scene_;
    int current_id_ = SCENE_NONE;
    int previous_id_ = SCENE_NONE;
    velmo::core::loop_timer play_time_timer_;
    std::uint64_t play_time_period_ = 0;
    SceneFactory splash_factory_;
    MenuFactory menu_factory_;
    // The particle files the script lists, known from stage 0 on.
    unsigned particle_files_ = 0;
    // The scrambling of the profiles and high-score files (stage 9 on).
    DataHook save_hook_;
    DataHook load_hook_;
    bool use_cheats_read_ = false;
    // The exit's files are saved.
    bool files_saved_ = false;
    // The game ends once the menu has shown the exit's notices.
    bool ending_after_notices_ = false;
    bool use_cheats_ = false;
    bool no_scene_logged_ = false;
    int first_scene_ = SCENE_NONE;
};
