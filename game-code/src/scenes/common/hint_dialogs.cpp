/*
 * Two hint windows that share a page turner for their "ID_HINTS" page control: the plain one only
 * maps its OK click to a result. The arrow one also places itself beside a target. PlacePanel
 * tries four arrow anchors and keeps those that leave the panel inside the world. It moves the
 * whole dialog by the shift that puts the best anchor on its aim point, and opens only that arrow.
 */
#include "gui/gui_dialog_ex.h"
#include "scenes/common/hint_dialogs.h"

#include "core/handles.h"
#include "gui/gui_check_box.h"
#include "gui/gui_page_control.h"
#include "kernel/graphics.h"

#include <algorithm>

namespace {

// Only negative indices are filtered here; a dialog without an "ID_HINTS" page control ignores the
// call.
void TurnHints(velmo::AWidgetContainer& dialog, int index)
{
    if (const auto hints = dialog.GetWidget<velmo::CGuiPageControl>("ID_HINTS"))
        if (index >= 0)
            hints->SetActivePage(static_cast<unsigned long>(index));
}

} // namespace

CInfoHintDialog::CInfoHintDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CInfoHintDialog::SetPage(int index)
{
    TurnHints(*this, index);
}

void CInfoHintDialog::OnControlClick(velmo::CGuiControl* control)
{
    // Clicks on any other control leave the result unset.
    if (control->GetId() == "ID_OK")
        SetResult(RESULT_OK);
}

CArrowHintDialog::CArrowHintDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver)
    : CGuiDialogEx(node, receiver, CLOSED)
{
}

void CArrowHintDialog::SetPage(int index)
{
    TurnHints(*this, index);
}

// Worked example: anchor (100, 40, 100, 100), offset (5, -2), reach 10 gives height 60 and inset
// min(10, 30) = 10, so the result is (105, 48, 105, 88). A negative reach clamps to 0, and a reach
// past half the height pulls both tips to the middle.
velmo::core::rect2f ArrowTargetInside(const velmo::core::rect2f& anchor, velmo::core::point2f offset, float reach)
{
    const float height = anchor.bottom - anchor.top;
    const float inset = height > 0.0f ? std::min(std::max(reach, 0.0f), height / 2.0f) : 0.0f;
    return {anchor.left + offset.x, anchor.top + inset + offset.y, anchor.right + offset.x,
            anchor.bottom - inset + offset.y};
}

namespace {

// The area that two rectangles share.
float Overlap(const velmo::core::rect2f& a, const velmo::core::rect2f& b)
{
    const float width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const float height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Without the positive-size test, two negative extents of disjoint rectangles would multiply
    // into a positive area.
    return width > 0.0f && height > 0.0f ? width * height : 0.0f;
}

} // namespace

void CArrowHintDialog::PlacePanel(const velmo::core::rect2f& target, const velmo::core::rect2f& keep_clear)
{
    const auto panel = GetWidget("ID_PANEL");
    if (!panel)
        return;
    // The panel's current rectangle; each candidate below is this rectangle shifted by the same
    // amount as its anchor.
    const float left = panel->GetLeft(), top = panel->GetTop();
    const float right = left + panel->GetWidth(), bottom = top + panel->GetHeight();
    // Without graphics the world is 0 by 0, so no anchor fits and the centring fallback below is
    // used.
    const int world_width = velmo::kernel_graphics.is_available() ? velmo::kernel_graphics->GetWorldWidth() : 0;
    const int world_height = velmo::kernel_graphics.is_available() ? velmo::kernel_graphics->GetWorldHeight() : 0;

    struct Anchor {
        const char* id;
        bool lower;
    };
    static const Anchor anchors[] = {
        {"ID_ANCHOR_BL", true}, {"ID_ANCHOR_BR", true}, {"ID_ANCHOR_TL", false}, {"ID_ANCHOR_TR", false}};
    std::shared_ptr<velmo::CGuiControl> controls[4];
    // Every arrow is closed first, so that at most the chosen one is shown afterwards, and none
    // when the panel ends up centred.
    for (int i = 0; i < 4; ++i) {
        controls[i] = GetWidget<velmo::CGuiControl>(anchors[i].id);
        if (controls[i])
            controls[i]->Close();
    }
    int chosen = -1;
    float chosen_dx = 0.0f, chosen_dy = 0.0f, chosen_cover = 0.0f;
    for (int i = 0; i < 4; ++i) {
        if (!controls[i])
            continue;
        const float aim_x = anchors[i].lower ? target.left : target.right;
        const float aim_y = anchors[i].lower ? target.top : target.bottom;
        // The shift that brings the anchor control's top-left corner onto its aim point.
        const float dx = aim_x - controls[i]->GetLeft();
        const float dy = aim_y - controls[i]->GetTop();
        // The right and bottom edges must stay strictly below the world size, so a panel ending
        // exactly on the edge is rejected.
        if (!(left + dx >= 0.0f && right + dx < static_cast<float>(world_width) && top + dy >= 0.0f &&
              bottom + dy < static_cast<float>(world_height)))
            continue;
        const float cover = Overlap({left + dx, top + dy, right + dx, bottom + dy}, keep_clear);
        // The strict comparison keeps the earliest anchor on ties, in the order BL, BR, TL, TR;
        // with an empty keep_clear every cover is 0, so the first fitting anchor wins.
        if (chosen < 0 || cover < chosen_cover) {
            chosen = i;
            chosen_dx = dx;
            chosen_dy = dy;
            chosen_cover = cover;
        }
    }
    if (chosen >= 0) {
        controls[chosen]->Open();
        // The dialog itself moves, not the panel, so the panel and its arrows keep their places
        // relative to each other.
        Move(GetLeft() + chosen_dx, GetTop() + chosen_dy);
        return;
    }
    // Centres the panel in the world, with integer halving of the world size: a world 800 wide and
    // a panel at left 100 with width 300 give dx = 400 - 150 - 100 = 150.
    const float dx = static_cast<float>(world_width / 2) - (right - left) / 2.0f - left;
    const float dy = static_cast<float>(world_height / 2) - (bottom - top) / 2.0f - top;
    Move(GetLeft() + dx, GetTop() + dy);
}

void CArrowHintDialog::ResetSkip()
{
    if (const auto skip = GetWidget<velmo::CGuiCheckBox>("ID_SKIP"))
        skip->SetChecked(false);
}

void CArrowHintDialog::OnControlClick(velmo::CGuiControl* control)
{
    if (control->GetId() != "ID_CONTINUE")
        return;
    // Without a skip box the click always gives RESULT_CONTINUE.
    const auto skip = std::dynamic_pointer_cast<velmo::CGuiCheckBox>(FindWidget("ID_SKIP"));
    SetResult(skip && skip->IsChecked() ? RESULT_SKIP : RESULT_CONTINUE);
}
