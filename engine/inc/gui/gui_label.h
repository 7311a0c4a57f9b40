// Text controls.  CGuiLabel shows one localised string in a label style, at
// the control's position or in a fixed box, optionally rotated; its owner
// fills the text's parameters through GetLabel().  CGuiWinder shows a number
// in the first parameter of its string and winds it: a new value is reached
// over time, at least at the wind speed and in at most the wind max time.
//
//     <Control type="LABEL" id="title" string="STR_TITLE" style="big" left="10" top="20"/>
//     <Control type="WINDER" id="score" string="STR_SCORE" wind_speed="100" wind_max_time="1.5"/>
#pragma once

#include "core/param.h"
#include "gui/gui_control.h"
#include "objects/label.h"
#include "resources/gui_descs.h"

namespace velmo {

// What the label and the winder share: a label at the control's place,
// hit-tested with the mouse transparency and drawn by the control.
class AGuiLabelControl : public CGuiControl {
public:
    // The control part, then the label from "string", "style", "angle",
    // "width" and "height".
    AGuiLabelControl(const CXmlNode& node, IGuiEventReceiver* receiver);
    // From code: no receiver; the label of the record at (x, y), free size.
    AGuiLabelControl(const GuiLabelDesc& text, unsigned mouse_transparency, float x, float y);

    CLabel& GetLabel() { return label_; }
    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoRender() override;

    mutable CLabel label_;
};

class CGuiLabel : public AGuiLabelControl, public GuiControlCreator<CGuiLabel> {
public:
    CGuiLabel(const CXmlNode& node, IGuiEventReceiver* receiver) : AGuiLabelControl(node, receiver) {}

protected:
    bool DoUpdate(float dt) override;
};

class CGuiWinder : public AGuiLabelControl, public GuiControlCreator<CGuiWinder> {
public:
    CGuiWinder(const CXmlNode& node, IGuiEventReceiver* receiver);
    // A winder made from code (no receiver) at (x, y), free size.
    CGuiWinder(const GuiLabelDesc& text, unsigned mouse_transparency, float x, float y, float wind_speed,
               float wind_max_time);

    // A string value is ignored.  With `wind` (and a speed or a max time)
    // the shown number runs to the value; with `notify` a pending change is
    // written into the label at once.
    void SetValue(const core::param& value, bool wind, bool notify);
    // The target: a float param for a float value, else the target rounded
    // to the nearest int (halves to even).
    core::param GetValue() const;
    // The planned duration and signed speed of the current winding.
    void GetWinding(float& duration, float& speed) const
    {
        duration = duration_;
        speed = winding_speed_;
    }
    // Anything not above 0 stores 0; a winding under way is planned anew.
    void SetWindSpeed(float speed);
    void SetWindMaxTime(float seconds);
    float GetWindSpeed() const { return wind_speed_; }
    float GetWindMaxTime() const { return wind_max_time_; }

    float GetShownNumber() const { return current_; }
    bool IsFloatValue() const { return float_value_; }

protected:
    bool DoUpdate(float dt) override;
    // Writes the shown number into the label's first parameter: a float for
    // a float value, else rounded to the nearest int (halves to even).
    virtual void DoChangeValue();

private:
    void Replan();

    float wind_speed_ = 0.0f;
    float wind_max_time_ = 0.0f;
    bool float_value_ = false;
    float current_ = 0.0f;
    float target_ = 0.0f;
    float winding_speed_ = 0.0f;
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
    bool changed_ = true;
};

// The label style of an alias from the locale cache; the cache's default
// style for an empty alias, a plain style without a cache.
const LabelStyle& GuiLabelStyle(const std::string& alias);

} // namespace velmo
