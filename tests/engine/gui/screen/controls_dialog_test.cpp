// The test dialog of every control kind in the game's own looks, played the
// way a player plays it: the engine started on resources.pak, the dialog
// built from its XML layout, the mouse warped over the controls and SDL
// button, key and text events pushed into the window's queue, while the
// real loop runs input, update and drawing.  Each change is checked in the
// controls' state, in what the receiver heard and in the pixels; the frames
// before and after are written to screenshots/ in the build tree.  Runs
// under Xvfb.
#include "controls_screen_fixture.h"

#include "core/handles.h"
#include "engine/engine.h"
#include "engine/engine_start.h"
#include "frame_capture.h"
#include "scripted_dialog.h"
#include "gui/gui_button.h"
#include "gui/gui_button_group.h"
#include "gui/gui_check_box.h"
#include "gui/gui_dialog.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "gui/gui_progress_bar.h"
#include "gui/gui_text_edit.h"
#include "gui/gui_track_bar.h"
#include "kernel/input.h"
#include "kernel/window.h"
#include "objects/xml.h"
#include "resources/locale_cache.h"
#include "systems/loop.h"
#include "systems/values.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace velmo::test {
namespace {

const std::string layouts = VELMO_TEST_LAYOUTS;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}



// What the dialog's controls report, in order, as the game would handle
// it: the page arrows turn the pages, the music volume shows in the
// progress bar.
class Player final : public IGuiEventReceiver {
public:
    void OnControlMouseHold(CGuiControl* control) override { dialog->OnControlMouseHold(control); }
    void OnControlMouseLeave(CGuiControl* control) override { dialog->OnControlMouseLeave(control); }
    void OnControlClick(CGuiControl* control) override
    {
        events.push_back("click " + control->GetId());
        if (control->GetId() == "play")
            score->SetValue(1500, true, false);
        if (control->GetId() == "page_next")
            pages->NextPage(true);
        if (control->GetId() == "page_prev")
            pages->PrevPage(true);
    }
    void OnButtonLock(AGuiBaseButton* button) override { events.push_back("lock " + button->GetId()); }
    void OnTrackBarChange(CGuiTrackBar* bar) override
    {
        events.push_back("track " + bar->GetId() + " " + std::to_string(bar->GetValue()));
        if (bar->GetId() == "music")
            progress->SetValue(static_cast<float>(bar->GetValue()), false);
        if (bar->GetId() == "sound")
            for (const auto& shown : sound)
                shown->SetValue(static_cast<float>(bar->GetValue() * 10), false);
    }
    void OnCheckBoxChange(CGuiCheckBox* box) override
    {
        events.push_back("check " + box->GetId() + (box->IsChecked() ? " on" : " off"));
    }
    void OnTextEditChange(CGuiTextEdit* edit) override { events.push_back("text " + edit->GetText()); }
    void OnTextEditComplete(CGuiTextEdit* edit) override { events.push_back("done " + edit->GetCommittedText()); }
    void OnButtonGroupSelectItem(CGuiButtonGroup* group, unsigned long, const std::string& caption) override
    {
        events.push_back("select " + group->GetId() + " " + caption);
    }

    CGuiDialog* dialog = nullptr;
    std::shared_ptr<CGuiPageControl> pages;
    std::shared_ptr<CGuiProgressBar> progress;
    std::shared_ptr<CGuiWinder> score;
    std::vector<std::shared_ptr<CGuiProgressBar>> sound;
    std::vector<std::string> events;
};

// The near-white pixels of the box: sparkles on the page's parchment.
int WhiteIn(const Frame& frame, const Box& box)
{
    return CountIn(frame, box, [&frame](int x, int y) {
        const std::uint8_t* p = frame.At(x, y);
        return p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
    });
}

class ControlsDialog : public ControlsScreenFixture {
protected:
    void SetUp() override
    {
        ControlsScreenFixture::SetUp();
        description_.magic_script = "Settings/particles.xml";
    }
};

TEST_F(ControlsDialog, APlayerChangesEveryControlWithMouseAndKeys)
{
    CreateEngine(description_, nullptr);
    ASSERT_NE(rm_locale_cache->LoadScript((layouts + "/controls_strings.xml").c_str()), 0ul);
    // The indicators show these; a layout naming a missing value would stop
    // the game.
    engine_values->Create("GV_TEST_COINS", nullptr, core::param(1250), core::param(0), core::param(0));
    engine_values->Create("GV_TEST_LIVES", nullptr, core::param(3), core::param(0), core::param(5));
    engine_values->Create("GV_TEST_TIME", nullptr, core::param(40), core::param(0), core::param(100));
    {
        CXmlFile document(ReadText(layouts + "/controls_dialog.xml"), true);
        Player player;
        CGuiDialog dialog(document.SelectNode("/Dialog"), &player, AWidget::OPENED);
        player.dialog = &dialog;
        player.pages = dialog.GetWidget<CGuiPageControl>("pages");
        player.progress = dialog.GetWidget<CGuiProgressBar>("progress");
        player.score = dialog.GetWidget<CGuiWinder>("score");
        player.sound = {dialog.GetWidget<CGuiProgressBar>("energy"), dialog.GetWidget<CGuiProgressBar>("column")};
        ASSERT_TRUE(player.pages && player.progress && player.score && player.sound[0] && player.sound[1]);
        const auto music = dialog.GetWidget<CGuiTrackBar>("music");
        const auto fullscreen = dialog.GetWidget<CGuiCheckBox>("fullscreen");
        const auto name = dialog.GetWidget<CGuiTextEdit>("name");
        const auto level = dialog.GetWidget<CGuiButtonGroup>("level");
        const auto rating = dialog.GetWidget<CGuiButtonGroup>("rating");
        const auto play = dialog.GetWidget<CGuiButton>("play");
        ASSERT_TRUE(music && fullscreen && name && level && rating && play);
        ASSERT_EQ(level->GetItems().size(), 3u);
        ASSERT_EQ(rating->GetItems().size(), 5u);
        EXPECT_EQ(music->GetValue(), 0);
        EXPECT_FALSE(fullscreen->IsChecked());
        EXPECT_EQ(name->GetText(), "");
        EXPECT_EQ(player.pages->GetActiveIndex(), 0u);
        EXPECT_EQ(level->GetSelectedCaption(), "Easy") << "a group that always selects starts on its first";

        const core::rect2f thumb_before = music->GetGlyph(2)->GetRect();
        const core::rect2f pages_area = player.pages->GetActivePage()->GetWidgets().front()->GetRect();
        const core::rect2f hard = level->GetItems()[2].control->GetRect();
        const core::rect2f third_star = rating->GetItems()[2].control->GetRect();
        // The value 70 lies 70% along the track.
        const core::point2f at_70{music->GetTrackStart() + music->GetTrackLength() * 0.7f + 1.0f,
                                  Centre(thumb_before).y};

        Frame before, hint, typing, page_two, after;
        ScriptedDialog scene(dialog);
        // The indicators count up to their values first.
        scene.MoveTo({20, 20});
        scene.Wait(150);
        scene.Capture(before);
        // Resting on the play button shows its hint.
        scene.MoveTo(Centre(play->GetRect()));
        scene.Until([&dialog] { return dialog.GetHinter().GetCurrentHint() != nullptr; });
        scene.Wait(30);
        scene.Capture(hint);
        scene.Press(true);
        scene.Press(false);
        // Drag the thumb from the start of the track to 70.
        scene.MoveTo(Centre(thumb_before));
        scene.Press(true);
        scene.MoveTo({at_70.x - 60, at_70.y});
        scene.MoveTo(at_70);
        scene.Press(false);
        // A press on the sound slider's groove jumps it there.
        const auto sound = dialog.GetWidget<CGuiTrackBar>("sound");
        ASSERT_TRUE(sound);
        scene.Click({sound->GetTrackStart() + sound->GetTrackLength() * 0.8f + 1.0f, Centre(sound->GetRect()).y});
        // The box is the left end of the check box; its caption does not toggle it.
        scene.Click({fullscreen->GetRect().left + 10, Centre(fullscreen->GetRect()).y});
        scene.Click(Centre(name->GetRect()));
        scene.Type("Marva");
        scene.Type("nty");
        scene.Key(SDL_SCANCODE_BACKSPACE);
        scene.Type("a");
        // The cursor blinks after the text while the field has the focus.
        scene.CaptureWhen(typing, [&name] { return name->IsCursorVisible(); });
        scene.Key(SDL_SCANCODE_RETURN);
        scene.Click(Centre(hard));
        scene.Click(Centre(third_star));
        const auto remember = dialog.GetWidget<CGuiButton>("remember");
        scene.Click(Centre(remember->GetRect()));
        scene.Click(Centre(dialog.GetWidget("page_next")->GetRect()));
        scene.Wait(20);
        scene.Capture(page_two);
        scene.Click(Centre(dialog.GetWidget("page_next")->GetRect()));
        scene.MoveTo({20, 20});
        scene.Until([&player] { return player.score->GetShownNumber() == 1500.0f; });
        scene.Wait(30);
        scene.Capture(after);
        scene.Wait(1);
        engine_loop->Run(&scene);
        SaveFrame(before, VELMO_SCREENSHOT_DIR, "controls_dialog_before.png");
        SaveFrame(hint, VELMO_SCREENSHOT_DIR, "controls_dialog_hint.png");
        SaveFrame(typing, VELMO_SCREENSHOT_DIR, "controls_dialog_typing.png");
        SaveFrame(page_two, VELMO_SCREENSHOT_DIR, "controls_dialog_page_two.png");
        SaveFrame(after, VELMO_SCREENSHOT_DIR, "controls_dialog_after.png");
        ASSERT_EQ(after.width, 1024);
        ASSERT_EQ(before.width, 1024);

        // What the controls hold now.
        EXPECT_EQ(music->GetValue(), 70);
        EXPECT_TRUE(fullscreen->IsChecked());
        EXPECT_EQ(name->GetText(), "Marvanta");
        EXPECT_EQ(name->GetCommittedText(), "Marvanta");
        EXPECT_EQ(level->GetSelectedCaption(), "Hard");
        EXPECT_EQ(rating->GetSelectedIndex(), 2u);
        EXPECT_EQ(player.pages->GetActiveIndex(), 2u);
        EXPECT_TRUE(remember->IsLocked());
        EXPECT_EQ(sound->GetValue(), 8);
        EXPECT_EQ(player.sound[1]->GetValue(), 80.0f);
        EXPECT_EQ(player.progress->GetValue(), 70.0f);
        EXPECT_EQ(player.score->GetLabel().GetText(), "Score: 1500") << "wound up after the click on play";

        // What the receiver heard, in order.
        const auto heard = [&](const std::string& event) {
            return std::find(player.events.begin(), player.events.end(), event) != player.events.end();
        };
        for (const char* event : {"click play", "track music 70", "track sound 8", "check fullscreen on", "text Marvanty",
                                  "text Marvant", "text Marvanta", "done Marvanta", "select level Hard",
                                  "lock remember", "click page_next"})
            EXPECT_TRUE(heard(event)) << event << " in " << ::testing::PrintToString(player.events);
        EXPECT_EQ(std::count(player.events.begin(), player.events.end(), "click page_next"), 2);
        EXPECT_FALSE(heard("click locked")) << "a disabled button stays quiet";

        // What the player sees change.
        const core::rect2f thumb_after = music->GetGlyph(2)->GetRect();
        EXPECT_GT(thumb_after.left, thumb_before.left + 100);
        EXPECT_GT(ChangedIn(before, after, BoxOf(thumb_after)), 0) << "the thumb drawn where 70 is";
        EXPECT_GT(ChangedIn(before, after, BoxOf(fullscreen->GetRect())), 0) << "the tick";
        EXPECT_GT(LitIn(after, BoxOf(name->GetRect())), LitIn(before, BoxOf(name->GetRect()))) << "the name";
        name->GetCursorLabel().UpdateBoundRect();
        const Box cursor = BoxOf(name->GetCursorLabel().GetBoundRect());
        EXPECT_GT(cursor.right, cursor.left);
        EXPECT_GT(LitIn(typing, cursor), LitIn(after, cursor)) << "the cursor shown while typing, gone after Enter";
        EXPECT_GT(ChangedIn(before, after, BoxOf(hard)), 0) << "the hard tab selected";
        EXPECT_GT(ChangedIn(before, after, BoxOf(third_star)), 0) << "the third star lit";
        EXPECT_GT(ChangedIn(before, after, BoxOf(remember->GetRect())), 0) << "the choice stays pressed";
        EXPECT_GT(ChangedIn(before, after, BoxOf(pages_area)), 0) << "another page shown";
        const core::rect2f sparkles = player.pages->GetPage(1)->GetWidget("sparkles")->GetRect();
        const Box around{static_cast<int>(sparkles.left) - 40, static_cast<int>(sparkles.top) - 40,
                         static_cast<int>(sparkles.left) + 40, static_cast<int>(sparkles.top) + 40};
        EXPECT_GT(WhiteIn(page_two, around), WhiteIn(after, around)) << "the sparkles of the second page";
        // Where the layout puts the hint's panel, above the music track bar.
        const Box hint_panel{96, 170, 276, 194};
        EXPECT_GT(ChangedIn(before, hint, hint_panel), (180 * 24) / 2) << "the hint under the play button";
        EXPECT_EQ(ChangedIn(before, after, hint_panel), 0) << "the hint gone once the mouse left";
        const core::rect2f bar = player.progress->GetRect();
        const Box filled{static_cast<int>(bar.left) + 8, static_cast<int>(bar.top) + 4,
                         static_cast<int>(bar.left + (bar.right - bar.left) * 0.6f), static_cast<int>(bar.bottom) - 4};
        EXPECT_GT(ChangedIn(before, after, filled), (filled.right - filled.left) * (filled.bottom - filled.top) / 2)
            << "the progress bar filled to 70";
        // The upright bar fills from the bottom: its lowest tenth changes, its top one does not.
        const core::rect2f column = player.sound[1]->GetRect();
        const int tenth = static_cast<int>((column.bottom - column.top) / 10);
        const Box low{static_cast<int>(column.left) + 4, static_cast<int>(column.bottom) - 2 * tenth,
                      static_cast<int>(column.right) - 4, static_cast<int>(column.bottom) - tenth};
        const Box high{low.left, static_cast<int>(column.top) + 4, low.right, static_cast<int>(column.top) + tenth};
        EXPECT_GT(ChangedIn(before, after, low), 0) << "the upright bar filled from the bottom";
        EXPECT_EQ(ChangedIn(before, after, high), 0) << "and not to its top at 80";
        EXPECT_GT(ChangedIn(before, after, BoxOf(player.score->GetRect())), 0) << "the wound score";
        EXPECT_EQ(ChangedIn(before, after, BoxOf(dialog.GetWidget("locked")->GetRect())), 0)
            << "the disabled button did not change";
    }
    DestroyEngine();
}

} // namespace
} // namespace velmo::test
