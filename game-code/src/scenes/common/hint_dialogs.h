// The gameplay hints: one page of "ID_HINTS" per hint.  A plain hint window
// closes with "ID_OK" (result 2); the arrow hint stands beside a target,
// pointing at it with the first of its four arrows that keeps its panel
// inside the world (else it stands centred without an arrow), and closes
// with "ID_CONTINUE": result 2, or 3 while its "skip" box asks for no
// further hints.
#pragma once

#include "core/geometry.h"
#include "gui/gui_dialog_ex.h"

class CInfoHintDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_OK = 2 };

    // Built closed.
    CInfoHintDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    // An index out of range leaves the page as it is.
    void SetPage(int index);

    void OnControlClick(velmo::CGuiControl* control) override;
};

// The target of an arrow that points into a box of the board (a cell, or
// the two cells of a move) given as its anchor line (x, top, x, bottom),
// moved by `offset`: the tips land `reach` inside the box's top and bottom
// edges (at most half its height), so that an arrow's tip lies on the box
// and the panel beside the arrow stays off it.  A line of no height (a
// point) is only moved.
velmo::core::rect2f ArrowTargetInside(const velmo::core::rect2f& anchor, velmo::core::point2f offset, float reach);

class CArrowHintDialog : public velmo::CGuiDialogEx {
public:
    enum : int { RESULT_CONTINUE = 2, RESULT_SKIP = 3 };

    // Built closed.
    CArrowHintDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);

    void SetPage(int index);
    // `target`: left and top are the point the lower arrows aim at (the
    // target's top), right and bottom the point the upper arrows aim at (its
    // bottom).  Of the arrows that keep the panel inside, the first whose
    // panel covers least of `keep_clear` (the board, whose rows the hint
    // should leave in sight) is taken; an empty `keep_clear` takes the first.
    void PlacePanel(const velmo::core::rect2f& target, const velmo::core::rect2f& keep_clear = {});
    void ResetSkip();

    void OnControlClick(velmo::CGuiControl* control) override;
};
