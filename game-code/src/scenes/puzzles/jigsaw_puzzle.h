// The jigsaw puzzle: the picture cut into pieces lying scattered; the player
// drags each onto its place, where it snaps in when close enough and
// upright.  With rotation, pieces start turned by a multiple of 90 degrees
// and turn by 90 on a short click, the other button or the space bar while
// held.  All positions are world positions measured from "dest_pos", where
// the description's faded picture, when it names one, lies under the pieces
// as the guide they are laid on.  No piece ever hides another: a loose
// piece dropped over the middle of another piece (loose or placed), or
// lying over the middle of a piece that snaps in under it, slides to the
// nearest spot of the drag area where every piece's middle shows.  No
// loose piece ever sits in another piece's place, where it would pass for a
// placed one: a piece dropped there (within a quarter of its size, or the
// snap offset when that is larger) goes back to where it was picked up, and
// a piece that makes way never stops there.
//
//     <JigsawPuzzle dest_pos="200, 100" match_offset="12" move_to_place_speed="400"
//                   selected_color="FFFFE080" rotation_time="0.1" info_page_rotate="ID_PAGE_ROTATE"/>
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include "core/timers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CJigsawPuzzleWidget : public APuzzleWidget {
public:
    CJigsawPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener);
    ~CJigsawPuzzleWidget() override;

    std::string GetInfoPage() const override;

    // For tests and hints: the pieces by description item.
    std::size_t GetPieceCount() const { return pieces_.size(); }
    const std::shared_ptr<velmo::CSprite>& GetPieceSprite(std::size_t item) const { return pieces_[item].sprite; }
    bool IsPiecePlaced(std::size_t item) const { return pieces_[item].placed; }
    velmo::core::point2f GetPieceDestination(std::size_t item) const { return pieces_[item].destination; }
    // The item of the held piece, or -1.
    long GetHeldItem() const { return dragging_ ? static_cast<long>(order_.back()) : -1; }
    // The items from the bottom up.
    const std::vector<std::size_t>& GetOrder() const { return order_; }
    const std::shared_ptr<velmo::CSprite>& GetOutline() const { return outline_; }
    // The faded picture under the pieces, or none.
    const std::shared_ptr<velmo::CSprite>& GetGuide() const { return guide_; }

protected:
    void DoBuild(const PuzzleDesc& desc) override;
    bool IsBusy() const override { return dragging_; }
    void DoColorPictureAppear() override {}
    bool IsFinishing() const override { return false; }
    void DoSolve() override;
    velmo::core::vector2f GetPictureOffset() const override;

    // The pieces lie around the picture, outside the layout's rectangle: the
    // puzzle takes the mouse over that rectangle, the drag area and every piece.
    bool DoContains(float x, float y) override;
    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoPressOtherButton() override { TurnHeld(); }
    void DoMoveMouse(const velmo::core::point2f& position, const velmo::core::vector2f& delta) override;
    void DoLoseLock() override { DoReleaseMainButton(); }
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    struct Piece {
        std::shared_ptr<velmo::CSprite> sprite;
        velmo::core::point2f destination;
        bool placed = false;
    };

    bool Snap(std::size_t item, bool upright, float tolerance);
    // The held piece let go: it snaps in, goes back where it was picked up
    // when it would sit in another piece's place, or stays.
    void Drop(std::size_t item);
    // Whether the item at `at` would sit in another piece's place.
    bool InOtherPlace(std::size_t item, const velmo::core::point2f& at) const;
    // Snaps a dropped piece in when close enough, then keeps every piece in sight.
    void PlaceIfClose(std::size_t item);
    // Slides the loose item to the nearest spot where it hides no piece's
    // middle and no piece above it hides its own.
    void KeepInSight(std::size_t item);
    // That spot: where the item lies when it hides nothing there.
    velmo::core::point2f SpotInSight(std::size_t item);
    void SlideTo(std::size_t item, const velmo::core::point2f& to);
    // Moves the item in the drawing order to just before the first unplaced piece.
    void MoveAmongPlaced(std::size_t item);
    void Drag(const velmo::core::point2f& pointer);
    void TurnHeld();
    void MakeOutline(const velmo::CSprite& piece);
    void ShowPlacedEffect(std::size_t item);

    velmo::core::point2f dest_pos_;
    velmo::core::rect2f drag_area_;
    // Where the held piece was picked up.
    velmo::core::point2f picked_from_;
    bool dragging_ = false;
    float match_offset_ = 0.0f;
    float move_to_place_speed_ = 0.0f;
    float rotation_time_ = 0.1f;
    velmo::core::vector2f drag_offset_{0.0f, 0.0f};
    std::uint32_t selected_color_ = 0;
    std::string info_page_rotate_;
    std::shared_ptr<velmo::CSprite> outline_;
    std::shared_ptr<velmo::CSprite> guide_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> order_;
    velmo::core::elapse_timer<velmo::core::loop_time> click_timer_;
    bool moved_ = false;
};
