// The city scene: the player's city full screen with a blinking "click to
// continue" hint.  The player rests the mouse on constructions for their
// info and leaves with a click, anywhere or on a construction.  The entry
// code says where the player came from and how the scene shows and leaves:
//   1 (the menu's city, the shop): shown and left at once, result 1;
//   2 (after an adventure level): faded in from black, faded out, result 2;
//   3 (the menu's best city): the best city, faded, result 2; the current
//     city comes back when the scene stops.
#pragma once

#include "gui/scene.h"
#include "scenes/scene_flow.h"
#include "systems/observers.h"

#include <memory>

namespace velmo {
class CLabel;
}

class CCommonCity;
class CScreenFader;

class CCityScene : public velmo::AScene, public velmo::IObserver {
public:
    enum EntryCode : int { ENTRY_AT_ONCE = 1, ENTRY_AFTER_LEVEL = 2, ENTRY_BEST_CITY = 3 };
    enum Result : int { RESULT_AT_ONCE = 1, RESULT_FADED = 2 };
    // The flow record's states: not loaded, a flow runs, idle.
    enum State : int { STATE_NOT_LOADED = 0, STATE_FLOW = 1, STATE_IDLE = 2 };

    static constexpr const char* script = "Settings/Scenes/City/city.xml";

    explicit CCityScene(std::shared_ptr<CCommonCity> city);
    ~CCityScene() override;

    // A press on a construction leaves like a click anywhere.
    void OnEvent(int event, const velmo::core::param& first, const velmo::core::param& second) override;

    int GetFlowState() const { return flow_.state; }
    const std::shared_ptr<CScreenFader>& GetFader() const { return fader_; }
    const std::shared_ptr<velmo::CLabel>& GetHintLabel() const { return hint_; }

protected:
    bool DoLoad() override;
    void DoUnload() override {}
    void DoPreRun() override;
    void DoPostRun() override;
    void DoPressMainButton() override;
    void DoReleaseOtherButton() override;
    bool DoUpdateAfterWidgets(float dt) override;
    void DoRenderAfterWidgets() override;

private:
    void FadingEntryFlow();
    void ImmediateEntryFlow();
    void FadingLeaveFlow();
    void ImmediateLeaveFlow();
    // Plays the hint's blink from its start and shows it, or hides it.
    void ShowHint(bool show);
    void Finish(int result);

    SceneFlow<CCityScene> flow_;
    std::shared_ptr<CCommonCity> city_;
    std::shared_ptr<CScreenFader> fader_;
    std::shared_ptr<velmo::CLabel> hint_;
};
