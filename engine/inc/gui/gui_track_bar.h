// A slider for an integer value between a minimum and a maximum: a back (one
// stretched sprite or a row of tiles), two optional end glyphs that step the
// value down and up, and an optional thumb that shows the value and can be
// dragged; the glyphs have no receiver, the bar gives them their hover and
// pressed looks and sounds.  A press on the back jumps the value to the
// pressed place and starts a drag.  Every change of the value is reported as
// OnTrackBarChange.
// A range whose maximum equals its minimum holds that one value, and the
// thumb stays at the start of the track.
//
//     <Control type="TRACKBAR" id="music" kind="volume" left="100" top="200">
//         <Value min="0" max="100" step="5"/>
//     </Control>
#pragma once

#include "gui/gui_button.h"
#include "gui/gui_control.h"
#include "resources/gui_descs.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

class CSprite;

class CGuiTrackBar : public CGuiControl, public GuiControlCreator<CGuiTrackBar> {
public:
    CGuiTrackBar(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiTrackBar() override;

    void SetDesc(const GuiTrackBarDesc* kind, const CXmlNode& node);
    // Each reports OnTrackBarChange and moves the thumb when the stored
    // number changes.
    void SetValue(int value);
    void SetMin(int value);
    void SetMax(int value);
    void SetStep(int value);
    int GetValue() const { return value_; }
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }
    int GetStep() const { return step_; }

    float GetTrackStart() const { return track_start_; }
    float GetTrackLength() const { return track_length_; }
    const std::vector<std::shared_ptr<CSprite>>& GetBack() const { return back_; }
    // 0 the first end glyph, 1 the second, 2 the thumb; null when absent.
    CGuiGlyph* GetGlyph(int index) const;

    core::rect2f GetRect() const override;

protected:
    bool DoMove(float& x, float& y) override;
    bool DoContains(float x, float y) override;
    void DoEnable() override;
    void DoDisable() override;
    void DoEnterMouse() override;
    void DoLeaveMouse() override;
    void DoLoseLock() override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoMoveMouse(const core::point2f& position, const core::vector2f& delta) override;
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void BuildBack(const GuiTrackBarDesc& kind);
    // A glyph at (x, y); one whose kind gives no size takes its sprite's.
    static std::shared_ptr<CGuiGlyph> MakeGlyph(const GuiGlyphDesc& kind, float x, float y);
    void Changed();
    void PlaceThumb();
    // The value at a position along the bar's axis.
    int ValueAt(const core::point2f& position) const;
    void UpdateHover(const core::point2f& position);
    void Release();
    float Along(const core::point2f& p) const { return horizontal_ ? p.x : p.y; }

    std::vector<std::shared_ptr<CSprite>> back_;
    std::shared_ptr<CGuiGlyph> first_;
    std::shared_ptr<CGuiGlyph> second_;
    std::shared_ptr<CGuiGlyph> thumb_;
    CGuiGlyph* hovered_ = nullptr;
    bool dragging_ = false;
    CGuiGlyph* pressed_ = nullptr;
    bool horizontal_ = true;
    bool tiled_ = false;
    float track_length_ = 0.0f;
    float track_start_ = 0.0f;
    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t value_ = 0;
    std::int32_t step_ = 1;
};

} // namespace velmo
