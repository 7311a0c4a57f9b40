// The move puzzle: the construction's picture cut into a grid whose pieces
// start shuffled so that none lies in its cell, under a grating, each
// misplaced piece under a wrong-place overlay.  The player exchanges two
// pieces (click one then the other, or press on one and release on the
// other); they travel to each other's cell along bent paths.  A piece in
// its cell loses its overlay and stays.  When all are home the grating
// fades and effects run along the inner grid lines.
//
//     <MovePuzzle left="..." top="...">
//         <Sprites>
//             <WrongPlace><Sprite parts="4, 3" sprite="wrong_4x3"/><Sprite sprite="wrong"/></WrongPlace>
//             <Border>...</Border> <Hover>...</Hover> <Selected>...</Selected>
//         </Sprites>
//         <Movement duration="0.4" offset="0, 12"> ... a transform effect ... </Movement>
//         <SolvedEffect grating_disappear_time="0.5">
//             <Emitter vertical="sparks_v" ver_offset="0, 0" horizontal="sparks_h" hor_offset="0, 0"/>
//         </SolvedEffect>
//     </MovePuzzle>
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace velmo {
class CTransformEffect;
}

struct MovePuzzleCell {
    std::shared_ptr<velmo::CSprite> piece;
    // Empty once the cell holds its own piece.
    std::shared_ptr<velmo::CSprite> wrong_place;
    std::shared_ptr<velmo::CSprite> grating;
    std::size_t piece_number = 0;
};

class CMovePuzzleWidget : public APuzzleWidget {
public:
    CMovePuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener);
    ~CMovePuzzleWidget() override;

    // For tests and hints.
    const std::vector<MovePuzzleCell>& GetCells() const { return cells_; }
    std::int64_t GetSelectedCell() const { return selected_; }
    bool IsHoverShown() const { return hover_shown_; }
    bool IsMoving() const { return !moving_.empty(); }
    // The world position of a cell's centre.
    velmo::core::point2f GetCellCentre(std::size_t cell) const;

protected:
    void DoBuild(const PuzzleDesc& desc) override;
    bool IsBusy() const override { return !moving_.empty(); }
    void DoColorPictureAppear() override;
    bool IsFinishing() const override;
    void DoSolve() override;

    void DoPressMainButton() override;
    void DoReleaseMainButton() override;
    void DoPressOtherButton() override { selected_ = -1; }
    void DoMoveMouse(const velmo::core::point2f& position, const velmo::core::vector2f& delta) override;
    void DoLeaveMouse() override { hover_shown_ = false; }
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    using SpriteTable = std::map<std::pair<int, int>, std::string>;

    static void ReadTable(const velmo::CXmlNode& sprites, const char* name, SpriteTable& table);
    std::string KindFor(const SpriteTable& table) const;
    // The cell under a world point, or -1.
    long PointToCell(const velmo::core::point2f& p) const;
    void SwapPieces(std::size_t a, std::size_t b);
    void StartMove(std::size_t cell, const std::shared_ptr<velmo::CTransformEffect>& effect);
    velmo::core::point2f GetBendPoint(const velmo::core::point2f& p, const velmo::core::point2f& q) const;
    std::shared_ptr<velmo::CTransformEffect> NewMovement(const velmo::core::point2f& from,
                                                         const velmo::core::point2f& to, float slowdown) const;
    void RefreshHover();
    bool IsHome(std::size_t cell) const { return cells_[cell].piece_number == cell; }
    bool IsComplete() const;
    void EndMovement();
    void CompleteBoard();
    std::shared_ptr<velmo::CSprite> FrameSprite(const std::string& alias) const;

    float grating_time_ = 0.0f;
    std::string vertical_emitter_;
    velmo::core::vector2f vertical_offset_{0.0f, 0.0f};
    std::string horizontal_emitter_;
    velmo::core::vector2f horizontal_offset_{0.0f, 0.0f};
    SpriteTable wrong_place_sprites_;
    SpriteTable border_sprites_;
    SpriteTable selected_sprites_;
    SpriteTable hover_sprites_;
    std::shared_ptr<velmo::CSprite> selected_frame_;
    std::shared_ptr<velmo::CSprite> hover_frame_;
    velmo::core::vector2f bend_{0.0f, 0.0f};
    std::shared_ptr<velmo::CTransformEffect> movement_;
    std::vector<std::shared_ptr<velmo::CSprite>> moving_;
    std::pair<std::size_t, std::size_t> swap_{0, 0};
    std::vector<MovePuzzleCell> cells_;
    float cell_width_ = 0.0f;
    float cell_height_ = 0.0f;
    std::int64_t selected_ = -1;
    bool hover_shown_ = false;
    int columns_ = 0;
    int rows_ = 0;
};
