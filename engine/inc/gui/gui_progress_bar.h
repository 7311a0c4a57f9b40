// A bar that shows a float value between a minimum and a maximum, in the
// look of a progress-bar kind: a LINEAR bar crops one fill sprite to the
// filled part (from the left, or from the bottom when vertical), a
// MULTI_IMAGE bar shows one of n images chosen by the value.  A crest sprite
// or emitter rides on the filled end and may change size by stages; the fill
// may change colour by stages.  With a fill speed the shown value travels
// towards a new value instead of jumping.  The bar takes no input.
//
//     <Control type="PROGRESSBAR" id="energy" kind="green" left="10" top="20"/>
#pragma once

#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <map>
#include <memory>
#include <vector>

namespace velmo {

class AEmitter;
class CSprite;

class CGuiProgressBar : public CGuiControl, public GuiControlCreator<CGuiProgressBar> {
public:
    CGuiProgressBar(const CXmlNode& node, IGuiEventReceiver* receiver);
    // A bar made from code (no receiver) at (x, y) of that size.
    CGuiProgressBar(const GuiProgressBarDesc* kind, unsigned mouse_transparency, float x, float y, float width,
                    float height);
    ~CGuiProgressBar() override;

    // Copies the kind and makes the crest; null logs and leaves the bar empty.
    void SetDesc(const GuiProgressBarDesc* kind);
    void SetRange(float minimum, float maximum);
    void SetMin(float minimum);
    void SetMax(float maximum);
    // The value clamped into the range; with a fill speed and `smooth` the
    // shown value travels to it, else it jumps.  A value equal to the shown
    // one is ignored.
    void SetValue(float value, bool smooth);
    // The shown value jumps to the target at the next update.
    void Complete();

    // Value points per second of the smooth fill, first the kind's; a
    // negative speed is 0 (the bar jumps).
    float GetFillSpeed() const { return kind_.fill_speed; }
    void SetFillSpeed(float speed) { kind_.fill_speed = speed > 0.0f ? speed : 0.0f; }

    float GetMin() const { return minimum_; }
    float GetMax() const { return maximum_; }
    float GetValue() const { return target_; }
    float GetShownValue() const { return current_; }
    // The middle of the filled end: where a crest sits.
    core::point2f GetCrestPosition() const;

    const std::vector<std::shared_ptr<CSprite>>& GetFillSprites() const { return fill_; }
    const std::shared_ptr<CSprite>& GetCrestSprite() const { return crest_sprite_; }
    const std::shared_ptr<AEmitter>& GetCrestEmitter() const { return crest_emitter_; }
    std::uint32_t GetColor() const { return color_; }
    unsigned GetImageIndex() const { return image_index_; }

    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float, float) override { return false; }
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    enum : int { dirty_value = 1, dirty_range = 2 };

    // The filled fraction of the shown value, 0 for an empty range.
    float Percent() const;
    void FillLinear();
    void ChooseImage();
    void ApplyColor();
    void PlaceCrest(float dt);
    void UpdateFill(float dt);

    bool has_kind_ = false;
    GuiProgressBarDesc kind_;
    std::vector<std::shared_ptr<CSprite>> fill_;
    std::shared_ptr<CSprite> crest_sprite_;
    std::shared_ptr<AEmitter> crest_emitter_;
    bool horizontal_ = true;
    int dirty_ = 0;
    float minimum_ = 0.0f;
    float maximum_ = 100.0f;
    float current_ = 0.0f;
    float target_ = 0.0f;
    int crest_key_ = 0;
    std::map<int, core::size2f>::const_iterator crest_stage_;
    std::map<int, core::size2f>::const_iterator previous_crest_stage_;
    int color_key_ = 0;
    std::uint32_t color_ = 0;
    core::rect2f full_rect_;
    float full_width_ = 0.0f;
    float full_height_ = 0.0f;
    long last_frame_ = -1;
    unsigned image_index_ = 0;
};

} // namespace velmo
