// The first scene: the splash pages, then the menu music starts and the
// game's initialisation runs behind the loading dialog; the scene ends with
// result 0 once the loading dialog has faded out.
#pragma once

#include "core/referrable.h"
#include "gui/scene.h"
#include "kernel/audio.h"
#include "scenes/scene_flow.h"

#include <memory>
#include <string>

class CInitDialog;
class CSplashDialog;
class IGameInit;

class CSplashScene : public velmo::AScene {
public:
    enum SplashPhase : int { PHASE_PAGES = 1, PHASE_LOADING = 2 };
    // The flow record's value while a flow runs.
    static constexpr int running_state = 3;

    explicit CSplashScene(IGameInit* init);
    ~CSplashScene() override;

    int GetPhase() const { return phase_; }
    const std::shared_ptr<CSplashDialog>& GetSplashDialog() const { return splash_dialog_; }
    const std::shared_ptr<CInitDialog>& GetInitDialog() const { return init_dialog_; }
    const velmo::core::dynamic_interface<velmo::IChannel>& GetMusicChannel() const { return music_channel_; }

protected:
    bool DoUpdateAfterWidgets(float dt) override;
    bool DoLoad() override;
    void DoUnload() override {}
    void DoPreRun() override;
    void DoPostRun() override;

private:
    void PagesFlow();
    void LoadingFlow();
    void SlideMusic(int volume);

    SceneFlow<CSplashScene> flow_;
    int phase_ = PHASE_PAGES;
    std::string music_alias_;
    int music_volume_ = 0;
    float music_fade_time_ = 0.0f;
    velmo::core::dynamic_interface<velmo::IChannel> music_channel_;
    std::shared_ptr<CSplashDialog> splash_dialog_;
    std::shared_ptr<CInitDialog> init_dialog_;
    IGameInit* init_;
};

// Every stage of the game's initialisation, in order, at once.
void RunAllInitStages(IGameInit* init);
