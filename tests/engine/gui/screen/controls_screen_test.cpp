// The label, winder, track bar, progress bar, edit and indicator controls in
// the game's own looks: the engine started on resources.pak with its control
// kinds, sprites and locale, one dialog of them drawn by the real loop before
// and after their values change, both frames written to screenshots/ in the
// build tree.  Runs under Xvfb.
#include "../../kernel/window/window_test_env.h"
#include "controls_screen_fixture.h"

#include "core/handles.h"
#include "engine/engine.h"
#include "engine/engine_start.h"
#include "frame_capture.h"
#include "gui/gui_dialog.h"
#include "gui/gui_label.h"
#include "gui/gui_progress_bar.h"
#include "gui/gui_text_edit.h"
#include "gui/gui_track_bar.h"
#include "kernel/window.h"
#include "objects/xml.h"
#include "plain_runnable.h"
#include "systems/loop.h"
#include "systems/values.h"

#include <functional>
#include <map>

namespace velmo::test {
namespace {

// The three indicators name GV_SCREEN_* values, so the test creates those values before it builds
// this dialog; the music bar's Value element gives it a 0 to 100 range in steps of 10.
const char* const layout =
    "<Dialog id='screen'>"
    "<Control type='LABEL' id='title' string='game_title' style='heading' left='100' top='40'/>"
    "<Control type='TRACKBAR' id='music' kind='0' left='100' top='120'><Value min='0' max='100' step='10'/>"
    "</Control>"
    "<Control type='TRACKBAR' id='slider' kind='slider' left='520' top='120'/>"
    "<Control type='PROGRESSBAR' id='progress' kind='0' left='100' top='200'/>"
    "<Control type='PROGRESSBAR' id='energy' kind='energy' left='520' top='200'/>"
    "<Control type='PROGRESSBAR' id='column' kind='vertical' left='900' top='100'/>"
    "<Control type='PROGRESSBAR' id='stars' kind='stars' left='100' top='260'/>"
    "<Control type='EDIT' id='name' style='text' cursor='|' max_length='16' left='100' top='340' width='284'"
    " height='18'/>"
    "<Control type='WINDER' id='score' string='score' style='large' left='520' top='340'/>"
    "<Control type='INDICATOR' id='coins' kind='0' value='GV_SCREEN_COINS' left='100' top='420'/>"
    "<Control type='INDICATOR' id='lives' kind='lives' value='GV_SCREEN_LIVES' left='300' top='420'/>"
    "<Control type='INDICATOR' id='time' kind='timer' value='GV_SCREEN_TIME' left='520' top='420'/>"
    "</Dialog>";

// Runs the dialog for a few frames; reads the frame before the change, makes
// the change, reads the frame after it, and ends the run.
class DialogScene final : public PlainRunnable {
public:
    // The change runs once, inside the loop, on the fourth frame.
    DialogScene(CGuiDialog& dialog, std::function<void()> change) : dialog_(dialog), change_(std::move(change)) {}

    // Frames are counted here and read by Render: frame 3 is drawn before the change, frame 4
    // applies the change before its own update, and frames 4 to 8 give the controls five updates
    // to settle. Update keeps returning true through frame 8, so that frame still renders and is
    // read as the after image.
    bool Update(float dt) override
    {
        if (++frames_ == 4)
            change_();
        dialog_.Update(dt);
        return frames_ <= 8;
    }
    void Render() override
    {
        // The frame is read after the dialog has drawn, so each capture holds that frame's own
        // drawing.
        dialog_.Render();
        if (frames_ == 3)
            before = ReadFrame();
        if (frames_ == 8)
            after = ReadFrame();
    }

    Frame before;
    Frame after;

private:
    CGuiDialog& dialog_;
    std::function<void()> change_;
    // Starts at 0 and is raised only by Update, so Render sees the number of the frame just
    // updated.
    int frames_ = 0;
};

using ControlsScreen = ControlsScreenFixture;

TEST_F(ControlsScreen, TheControlsShowTheirValuesInTheGameLooks)
{
    CreateEngine(description_, nullptr);
    // The starting values are what the before frame shows; lives run from 0 to 5 and start at 3.
    engine_values->Create("GV_SCREEN_COINS", nullptr, core::param(0), core::param(0), core::param(0));
    engine_values->Create("GV_SCREEN_LIVES", nullptr, core::param(3), core::param(0), core::param(5));
    engine_values->Create("GV_SCREEN_TIME", nullptr, core::param(20), core::param(0), core::param(100));
    {
        CXmlFile document(layout, true);
        CGuiDialog dialog(document.SelectNode("/Dialog"), nullptr, AWidget::OPENED);
        auto music = dialog.GetWidget<CGuiTrackBar>("music");
        auto progress = dialog.GetWidget<CGuiProgressBar>("progress");
        auto column = dialog.GetWidget<CGuiProgressBar>("column");
        // Captured by reference, so the lambda acts on the dialog and the widget pointers that
        // live in this block while the loop runs it.
        DialogScene scene(dialog, [&] {
            music->SetValue(70);
            dialog.GetWidget<CGuiTrackBar>("slider")->SetValue(100);
            progress->SetValue(50.0f, false);
            dialog.GetWidget<CGuiProgressBar>("energy")->SetValue(80.0f, false);
            column->SetValue(60.0f, false);
            dialog.GetWidget<CGuiProgressBar>("stars")->SetValue(70.0f, false);
            // Ten characters, which fits the edit's max_length of 16.
            dialog.GetWidget<CGuiTextEdit>("name")->SetText("Player One");
            // Set without winding and with the label written, so the text reads "Score: 1234" at
            // once, as the last check expects.
            dialog.GetWidget<CGuiWinder>("score")->SetValue(1234, false, true);
            // The game sets its values after their first look in a frame.
            const auto publish = [](const char* name, int number, std::int64_t state, int bits) {
                // Lives drop to 0, which the lives box check expects to hide the indicator; only
                // the time value changes its state, so only it carries changed_state.
                CGameValue* value = engine_values->Get(name);
                value->Get();
                value->SetValue(number);
                value->SetState(state);
                value->SetChanged(bits);
            };
            publish("GV_SCREEN_COINS", 250, 0, CGameValue::changed_value);
            publish("GV_SCREEN_LIVES", 0, 0, CGameValue::changed_value);
            publish("GV_SCREEN_TIME", 75, 1, CGameValue::changed_value | CGameValue::changed_state);
        });
        // Returns once the scene's Update returns false, after the after frame has been read.
        engine_loop->Run(&scene);
        SaveFrame(scene.before, VELMO_SCREENSHOT_DIR, "controls_before.png");
        SaveFrame(scene.after, VELMO_SCREENSHOT_DIR, "controls_after.png");
        // A frame 1024 wide shows the after image was actually read before its pixels are tested.
        ASSERT_EQ(scene.after.width, 1024);

        const core::rect2f fill = progress->GetRect();
        // The box is inset from the bar's edges and reaches 140 pixels from its left, so at 50
        // most of it must be lit and at 0 none of it.
        const Box filled{static_cast<int>(fill.left) + 10, static_cast<int>(fill.top) + 5,
                         static_cast<int>(fill.left) + 140, static_cast<int>(fill.bottom) - 5};
        EXPECT_EQ(LitIn(scene.before, filled), 0) << "empty at 0";
        EXPECT_GT(LitIn(scene.after, filled), (filled.right - filled.left) * (filled.bottom - filled.top) / 2)
            << "the left half filled at 50";
        // Glyph 2 is read after the run, so its rect is where the thumb sits at 70; more lit
        // pixels there than before means it moved.
        const core::rect2f thumb = music->GetGlyph(2)->GetRect();
        const Box moved{static_cast<int>(thumb.left), static_cast<int>(thumb.top), static_cast<int>(thumb.right),
                        static_cast<int>(thumb.bottom)};
        EXPECT_GT(LitIn(scene.after, moved), LitIn(scene.before, moved)) << "the thumb drawn where 70 is";
        // Fixed coordinates around the edit placed at 100,340, 284 wide (100 + 284 = 384), with a
        // margin above and below its height of 18.
        const Box name{100, 330, 384, 360};
        EXPECT_GT(LitIn(scene.after, name), LitIn(scene.before, name)) << "the typed name shown";
        // Covers the lives indicator at 300,420 in the layout.
        const Box lives{300, 420, 380, 452};
        EXPECT_GT(LitIn(scene.before, lives), 0) << "three lives shown";
        EXPECT_EQ(LitIn(scene.after, lives), 0) << "no lives: the state hides";
        EXPECT_EQ(dialog.GetWidget<CGuiWinder>("score")->GetLabel().GetText(), "Score: 1234");
    }
    DestroyEngine();
}

// Runs the dialog with its input; before the frames named in the script it
// does what the script says (SDL events and pointer moves reach the
// next frame), and ends after the last step.
class ScriptedScene final : public PlainRunnable {
public:
    ScriptedScene(CGuiDialog& dialog, std::map<int, std::function<void()>> script)
        : dialog_(dialog), script_(std::move(script))
    {
    }

    // Forwarding input is what lets the SDL events pushed by the script reach the dialog.
    void ProcessInput(float dt) override { dialog_.ProcessInput(dt); }
    bool Update(float dt) override
    {
        ++frames_;
        // A step runs before the dialog's update in its frame, so what it pushes or warps is
        // handled by the next frame's ProcessInput; a press pushed on frame 4 is seen on frame 5.
        if (const auto step = script_.find(frames_); step != script_.end())
            step->second();
        dialog_.Update(dt);
        // With the last step on frame 19 the run goes through frame 21, leaving two frames for the
        // final event to be handled.
        return frames_ <= script_.rbegin()->first + 2;
    }
    void Render() override { dialog_.Render(); }

private:
    CGuiDialog& dialog_;
    std::map<int, std::function<void()>> script_;
    int frames_ = 0;
};

void Push(SDL_Event event)
{
    // SDL_PushEvent copies the event into SDL's queue, so a local copy is enough.
    SDL_PushEvent(&event);
}

TEST_F(ControlsScreen, SdlMouseAndKeyEventsDragTheTrackBarAndTypeInTheEdit)
{
    CreateEngine(description_, nullptr);
    CXmlFile document("<Dialog>"
                      "<Control type='TRACKBAR' id='music' kind='slider' left='100' top='120'/>"
                      "<Control type='EDIT' id='name' style='text' max_length='16' left='100' top='340' width='284'"
                      " height='18'/></Dialog>",
                      true);
    CGuiDialog dialog(document.SelectNode("/Dialog"), nullptr, AWidget::OPENED);
    auto music = dialog.GetWidget<CGuiTrackBar>("music");
    auto name = dialog.GetWidget<CGuiTextEdit>("name");
    const float start = music->GetTrackStart();
    const float length = music->GetTrackLength();
    // A row 12 pixels below the bar's top of 120, taken to be over its track.
    const int y = 132;
    // The x coordinate of a share along the track, truncated to whole pixels.
    const auto at = [&](float share) { return static_cast<int>(start + length * share); };
    // The pointer itself moves, so the next frame sees the movement.
    const auto move = [](int x, int to_y) {
        return [=] { SDL_WarpMouseInWindow(static_cast<SDL_Window*>(kernel_window->GetHandle()), x, to_y); };
    };
    // Traced: frame 2 puts the pointer at 25%, frame 4 presses there so the bar jumps, frame 6
    // moves to 75% with the button held, and frame 8 releases. Frame 10 moves onto the edit
    // (150,348 lies within 100..384 and 340..358), frames 12 and 14 click it, frame 16 types
    // "Ann|a", and frames 18 and 19 press and release Enter.
    ScriptedScene scene(dialog, {
                                    {2, move(at(0.25f), y)},
                                    {4, [] { Push(WindowEnv::Button(true, SDL_BUTTON_LEFT)); }},
                                    {6, move(at(0.75f), y)},
                                    {8, [] { Push(WindowEnv::Button(false, SDL_BUTTON_LEFT)); }},
                                    {10, move(150, 348)},
                                    {12, [] { Push(WindowEnv::Button(true, SDL_BUTTON_LEFT)); }},
                                    {14, [] { Push(WindowEnv::Button(false, SDL_BUTTON_LEFT)); }},
                                    {16, [] { Push(WindowEnv::Text("Ann|a")); }},
                                    {18, [] { Push(WindowEnv::Key(true, SDL_SCANCODE_RETURN)); }},
                                    {19, [] { Push(WindowEnv::Key(false, SDL_SCANCODE_RETURN)); }},
                                });
    engine_loop->Run(&scene);
    const int dragged = music->GetValue();
    // A tolerance of 2 allows for the pixel truncation in the track position.
    EXPECT_NEAR(dragged, 75, 2) << "the press jumped to 25, the drag carried the thumb to 75";
    EXPECT_EQ(name->GetText(), "Anna") << "typed after the click gave it the focus; the bar refused";
    EXPECT_EQ(name->GetCommittedText(), "Anna") << "Enter committed it";
    EXPECT_FALSE(name->IsFocused());
    DestroyEngine();
}

} // namespace
} // namespace velmo::test
