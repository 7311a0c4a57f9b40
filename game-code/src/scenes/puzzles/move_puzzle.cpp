/*
 * Runs the grid-swapping puzzle. DoBuild cuts the description's picture into one sprite per cell,
 * shuffles the piece numbers so that no piece starts home, and covers each cell with a grating and
 * a wrong-place overlay. The mouse handlers pick two cells, and SwapPieces starts a transform
 * effect on both pieces and queues them in moving_. DoUpdate waits for those effects to stop, then
 * EndMovement commits the exchange to cells_. DoSolve sends every misplaced piece home at once,
 * and a whole board leads to CompleteBoard and the base widget's Finish.
 */
#include "scenes/puzzles/move_puzzle.h"

#include "controls/transparency_effect.h"
#include "core/handles.h"
#include "core/random.h"
#include "kernel/input.h"
#include "objects/animation.h"
#include "objects/sprite.h"
#include "objects/transform_effect.h"
#include "objects/xml.h"
#include "resources/sprite_cache.h"

#include <algorithm>
#include <cmath>

namespace {

// True while any effect slot of the sprite is still playing; DoUpdate uses it to tell when a batch
// of movements has ended.
bool IsEffectRunning(const velmo::CSprite& sprite)
{
    for (unsigned long slot = 0; slot < velmo::AGfxObject::effect_slots; ++slot)
        if (sprite.IsEffectPlaying(slot))
            return true;
    return false;
}

} // namespace

// Reads only the look of the puzzle: sprite tables, movement template, grating fade time and
// grid-line emitters. The grid itself comes later, from the description passed to DoBuild.
CMovePuzzleWidget::CMovePuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener)
    : APuzzleWidget(node, listener)
{
    const velmo::CXmlNode sprites = node.SelectNode("Sprites");
    ReadTable(sprites, "WrongPlace", wrong_place_sprites_);
    ReadTable(sprites, "Border", border_sprites_);
    ReadTable(sprites, "Hover", hover_sprites_);
    ReadTable(sprites, "Selected", selected_sprites_);
    const velmo::CXmlNode movement = node.SelectNode("Movement");
    // movement_ is only a template: NewMovement clones it for every move, so its own path is never
    // played.
    movement_ = std::make_shared<velmo::CTransformEffect>(movement);
    bend_ = movement.GetVector2f("offset", velmo::core::vector2f(0.0f, 0.0f));
    const velmo::CXmlNode solved = node.SelectNode("SolvedEffect");
    grating_time_ = solved.GetFloat("grating_disappear_time", 0.0f);
    // The Emitter child is looked up only when SolvedEffect exists; otherwise the reads below go
    // to the absent node itself.
    const velmo::CXmlNode emitter = solved.IsValid() ? solved.SelectNode("Emitter") : solved;
    vertical_emitter_ = emitter.GetString("vertical", "");
    vertical_offset_ = emitter.GetVector2f("ver_offset", velmo::core::vector2f(0.0f, 0.0f));
    horizontal_emitter_ = emitter.GetString("horizontal", "");
    horizontal_offset_ = emitter.GetVector2f("hor_offset", velmo::core::vector2f(0.0f, 0.0f));
}

CMovePuzzleWidget::~CMovePuzzleWidget() = default;

// Keys each Sprite by its "parts" size, with (0, 0) for one that gives none, which KindFor takes
// as the fallback. std::map::emplace keeps the first entry for a key, so a later duplicate is
// ignored.
void CMovePuzzleWidget::ReadTable(const velmo::CXmlNode& sprites, const char* name, SpriteTable& table)
{
    if (!sprites.IsValid())
        return;
    const velmo::CXmlNode group = sprites.SelectNode(name);
    if (!group.IsValid())
        return;
    const velmo::CXmlNodeList list = group.SelectNodes("Sprite");
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        const velmo::CXmlNode entry = list.GetNode(i);
        const velmo::core::size2i parts = entry.GetSize2i("parts", velmo::core::size2i(0, 0));
        table.emplace(std::make_pair(parts.width, parts.height), entry.GetString("sprite", ""));
    }
}

// Exact parts match first, then the (0, 0) entry, else an empty alias; e.g. with entries for 4x3
// and (0, 0), a 4x3 board gets the first and a 5x5 board the second.
std::string CMovePuzzleWidget::KindFor(const SpriteTable& table) const
{
    const velmo::core::size2i& parts = GetDescription().parts;
    auto found = table.find({parts.width, parts.height});
    if (found == table.end())
        found = table.find({0, 0});
    return found != table.end() ? found->second : std::string();
}

// Cells are row-major. With 4 columns, 100x80 cells and the widget at (10, 20), cell 6 is column
// 2, row 1, so its centre is (10 + 250, 20 + 120) = (260, 140).
velmo::core::point2f CMovePuzzleWidget::GetCellCentre(std::size_t cell) const
{
    const float c = static_cast<float>(cell % static_cast<std::size_t>(columns_));
    const float r = static_cast<float>(cell / static_cast<std::size_t>(columns_));
    return {GetLeft() + cell_width_ * (c + 0.5f), GetTop() + cell_height_ * (r + 0.5f)};
}

// A cell-sized frame with its hot spot at its middle, placed at the widget's corner; callers Move
// it to a cell centre.
std::shared_ptr<velmo::CSprite> CMovePuzzleWidget::FrameSprite(const std::string& alias) const
{
    auto sprite = MakePuzzleSprite(alias, GetLeft(), GetTop(), true);
    sprite->SetSize(cell_width_, cell_height_);
    return sprite;
}

void CMovePuzzleWidget::DoBuild(const PuzzleDesc& desc)
{
    // Selection and hover index the old grid, so they are cleared before it is replaced.
    selected_ = -1;
    hover_shown_ = false;
    // Negative parts count as zero, so the cell count cannot wrap when cast to size_t.
    columns_ = std::max(0, desc.parts.width);
    rows_ = std::max(0, desc.parts.height);
    const std::size_t n = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    cells_.assign(n, MovePuzzleCell());
    for (std::size_t i = 0; i < n; ++i)
        cells_[i].piece_number = i;
    // A board of one cell cannot be shuffled (such a description is refused
    // when it is read): it stays whole and completes in its first update.
    for (std::size_t i = 0; n >= 2 && i < n; ++i) {
        // Each cell still home swaps with a random other cell. It cannot receive its own piece,
        // because that piece is here, and the other cell receives this number, which is not its
        // own. So each swap leaves both cells wrong, no later swap brings a piece home, and after
        // the pass no piece is home.
        if (!IsHome(i))
            continue;
        // r takes one of n - 1 values and is shifted past i, so j covers every cell but i evenly;
        // e.g. n = 4, i = 2: r = 0, 1, 2 gives j = 0, 1, 3.
        const std::size_t r = static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(n) - 2));
        const std::size_t j = r >= i ? r + 1 : r;
        std::swap(cells_[i].piece_number, cells_[j].piece_number);
    }

    velmo::SpriteDesc picture = PuzzleSpriteKind(desc.sprite);
    // Only the rect of this copy changes per piece below.
    picture.frames.clear();
    const velmo::core::rect2f whole = picture.rect;
    const float w = whole.right - whole.left;
    const float h = whole.bottom - whole.top;
    // E.g. a 400x300 picture in 4x3 parts gives 100x100 cells.
    cell_width_ = columns_ > 0 ? w / static_cast<float>(columns_) : 0.0f;
    cell_height_ = rows_ > 0 ? h / static_cast<float>(rows_) : 0.0f;
    const std::string wrong_place = KindFor(wrong_place_sprites_);
    const std::string border = KindFor(border_sprites_);
    for (std::size_t i = 0; i < n; ++i) {
        MovePuzzleCell& cell = cells_[i];
        // The source rectangle follows the piece's number, not its cell: on a 4-column grid of
        // 100x100 cells, piece 6 is column 2, row 1, and shows (left+200, top+100)-(left+300,
        // top+200) wherever it lies.
        const float pc = static_cast<float>(cell.piece_number % static_cast<std::size_t>(columns_));
        const float pr = static_cast<float>(cell.piece_number / static_cast<std::size_t>(columns_));
        picture.rect = velmo::core::rect2f(whole.left + pc * cell_width_, whole.top + pr * cell_height_,
                                           whole.left + (pc + 1.0f) * cell_width_, whole.top + (pr + 1.0f) * cell_height_);
        const velmo::core::point2f centre = GetCellCentre(i);
        cell.piece = std::make_shared<velmo::CSprite>(picture, centre.x, centre.y);
        cell.piece->SetHotSpot(velmo::core::point2f(cell_width_ / 2.0f, cell_height_ / 2.0f));
        // Only misplaced pieces get a wrong-place overlay; the grating covers every cell until
        // CompleteBoard.
        if (!IsHome(i)) {
            cell.wrong_place = FrameSprite(wrong_place);
            cell.wrong_place->Move(centre.x, centre.y);
        }
        cell.grating = FrameSprite(border);
        cell.grating->Move(centre.x, centre.y);
    }
    selected_frame_ = FrameSprite(KindFor(selected_sprites_));
    hover_frame_ = FrameSprite(KindFor(hover_sprites_));
    SetSize(w, h);
}

// Rounds the widget's corner to whole pixels, then divides by the cell size; e.g. corner (10, 20),
// 100x80 cells and 4 columns put (255, 110) in column 2, row 1, cell 6. A board with no cell size
// has no cells.
long CMovePuzzleWidget::PointToCell(const velmo::core::point2f& p) const
{
    if (!(cell_width_ > 0.0f && cell_height_ > 0.0f))
        return -1;
    const float column = std::trunc((p.x - std::round(GetLeft())) / cell_width_);
    const float row = std::trunc((p.y - std::round(GetTop())) / cell_height_);
    if (column < 0.0f || row < 0.0f || column >= static_cast<float>(columns_) || row >= static_cast<float>(rows_))
        return -1;
    return static_cast<long>(column) + static_cast<long>(row) * columns_;
}

// Ignored while pieces travel. Clicking the selected cell or a home cell drops the selection, and
// clicking another misplaced cell while one is selected exchanges the two. Otherwise the cell
// becomes selected.
void CMovePuzzleWidget::DoPressMainButton()
{
    if (!velmo::kernel_mouse.is_available() || !moving_.empty())
        return;
    const long k = PointToCell(velmo::kernel_mouse->GetPos());
    if (k < 0)
        return;
    if (k == selected_ || IsHome(static_cast<std::size_t>(k))) {
        selected_ = -1;
    } else if (selected_ >= 0) {
        SwapPieces(static_cast<std::size_t>(k), static_cast<std::size_t>(selected_));
    } else {
        const velmo::core::point2f centre = GetCellCentre(static_cast<std::size_t>(k));
        selected_frame_->Move(centre.x, centre.y);
        selected_ = k;
        PlaySelectSound();
    }
}

// Completes a drag: releasing on a different misplaced cell than the one the press selected
// exchanges them. A plain click releases on the cell it just selected and keeps it. A press that
// already swapped left selected_ at -1 and pieces moving, so nothing repeats.
void CMovePuzzleWidget::DoReleaseMainButton()
{
    if (!velmo::kernel_mouse.is_available() || !moving_.empty())
        return;
    const long k = PointToCell(velmo::kernel_mouse->GetPos());
    if (k < 0 || IsHome(static_cast<std::size_t>(k)))
        return;
    if (selected_ >= 0 && selected_ != k)
        SwapPieces(static_cast<std::size_t>(k), static_cast<std::size_t>(selected_));
}

// After an auto-solve the hover frame is never shown; otherwise it appears only over misplaced
// cells.
void CMovePuzzleWidget::DoMoveMouse(const velmo::core::point2f& position, const velmo::core::vector2f&)
{
    if (IsAutoSolved())
        return;
    hover_shown_ = false;
    const long k = PointToCell(position);
    if (k < 0 || IsHome(static_cast<std::size_t>(k)))
        return;
    const velmo::core::point2f centre = GetCellCentre(static_cast<std::size_t>(k));
    hover_frame_->Move(centre.x, centre.y);
    hover_shown_ = true;
}

void CMovePuzzleWidget::RefreshHover()
{
    if (velmo::kernel_mouse.is_available())
        DoMoveMouse(velmo::kernel_mouse->GetPos(), velmo::core::vector2f(0.0f, 0.0f));
}

// The middle point of a move's path. A vertical move swings sideways by bend_.x and a horizontal
// one by bend_.y, with the sign set by direction, so the two pieces of an exchange pass on
// opposite sides. With bend_ (0, 12), (100, 50) to (300, 50) bends through (200, 38), and the
// reverse through (200, 62).
velmo::core::point2f CMovePuzzleWidget::GetBendPoint(const velmo::core::point2f& p, const velmo::core::point2f& q) const
{
    if (p.x == q.x)
        return {p.x + (p.y > q.y ? 1.0f : -1.0f) * bend_.x, (p.y + q.y) / 2.0f};
    if (p.y == q.y)
        return {(p.x + q.x) / 2.0f, p.y + (p.x > q.x ? 1.0f : -1.0f) * bend_.y};
    return {p.x, (p.y + q.y) / 2.0f};
}

// Clones the template onto a three-point absolute path (from, bend, to) and scales its duration by
// slowdown: 1 for exchanges, 1.3 for the auto-solve.
std::shared_ptr<velmo::CTransformEffect> CMovePuzzleWidget::NewMovement(const velmo::core::point2f& from,
                                                                         const velmo::core::point2f& to,
                                                                         float slowdown) const
{
    auto effect = std::static_pointer_cast<velmo::CTransformEffect>(movement_->Clone());
    effect->SetPath(velmo::CTransformEffect::mode_absolute, {from, GetBendPoint(from, to), to}, false);
    effect->SetDuration(effect->GetDuration() * slowdown);
    // A looping movement would never let the exchange end: it stops at the
    // end of its first pass.
    effect->RequestStop();
    return effect;
}

// Queues the piece and its overlay as a pair; DoUpdate reads moving_ two entries at a time, so the
// overlay is pushed even when it is null.
void CMovePuzzleWidget::StartMove(std::size_t cell, const std::shared_ptr<velmo::CTransformEffect>& effect)
{
    cells_[cell].piece->AttachEffect(effect);
    cells_[cell].piece->ForEachEffect(velmo::AGfxObject::all_slots, &velmo::AEffect::Play);
    moving_.push_back(cells_[cell].piece);
    moving_.push_back(cells_[cell].wrong_place);
}

// cells_ stays unchanged until EndMovement, which takes the pair from swap_.
void CMovePuzzleWidget::SwapPieces(std::size_t a, std::size_t b)
{
    const velmo::core::point2f pa = cells_[a].piece->GetPosition();
    const velmo::core::point2f pb = cells_[b].piece->GetPosition();
    StartMove(a, NewMovement(pa, pb, 1.0f));
    StartMove(b, NewMovement(pb, pa, 1.0f));
    swap_ = {a, b};
    selected_ = -1;
    RefreshHover();
    PlayMoveSound();
    // a and b are never home here. If every other cell is home, the two hold each other's pieces
    // and this swap ends the puzzle, so OnSolved runs at the start of the move, while
    // CompleteBoard waits for its end.
    bool completes = true;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        completes = completes && (i == a || i == b || IsHome(i));
    if (completes)
        OnSolved();
}

bool CMovePuzzleWidget::IsComplete() const
{
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (!IsHome(i))
            return false;
    return true;
}

// Removes the effects from every moving sprite and snaps pieces and overlays to the centres of the
// cells they now belong to.
void CMovePuzzleWidget::EndMovement()
{
    for (const auto& sprite : moving_)
        if (sprite)
            sprite->DetachAllEffects(false);
    if (IsAutoSolved()) {
        // Every piece has travelled to the cell of its number: the cells take
        // the pieces that arrived.
        std::vector<std::shared_ptr<velmo::CSprite>> arrived(cells_.size());
        // arrived is indexed by piece number: cell 0 holding piece 5 puts that sprite in
        // arrived[5], and it becomes cell 5's piece.
        for (MovePuzzleCell& cell : cells_)
            arrived[cell.piece_number] = cell.piece;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            cells_[i].piece = arrived[i];
            cells_[i].piece_number = i;
            cells_[i].wrong_place.reset();
            const velmo::core::point2f centre = GetCellCentre(i);
            cells_[i].piece->Move(centre.x, centre.y);
        }
        PlayItemSolvedSound();
        return;
    }
    // A player's exchange: the cells trade piece, overlay and number, and a cell that now holds
    // its own piece loses its overlay with one item-solved sound, so two sounds play when the
    // exchange ends the puzzle.
    const auto [a, b] = swap_;
    std::swap(cells_[a].piece, cells_[b].piece);
    std::swap(cells_[a].wrong_place, cells_[b].wrong_place);
    std::swap(cells_[a].piece_number, cells_[b].piece_number);
    for (const std::size_t cell : {a, b}) {
        const velmo::core::point2f centre = GetCellCentre(cell);
        cells_[cell].piece->Move(centre.x, centre.y);
        if (cells_[cell].wrong_place)
            cells_[cell].wrong_place->Move(centre.x, centre.y);
        if (IsHome(cell)) {
            cells_[cell].wrong_place.reset();
            PlayItemSolvedSound();
        }
    }
}

// With 4x3 parts the emitters below run along three vertical lines at cell_width_ steps and two
// horizontal ones; outer edges get none.
void CMovePuzzleWidget::CompleteBoard()
{
    for (MovePuzzleCell& cell : cells_) {
        cell.grating->AttachEffect(CTransparencyEffect::OneShot(grating_time_, 0.0f, 1.0f));
        // A looping grating animation would keep the puzzle finishing for
        // ever: it ends with its current pass.
        if (velmo::AAnimation<velmo::CSprite>* animation = cell.grating->GetAnimation())
            animation->RequestBreak();
    }
    for (int c = 1; c < columns_; ++c)
        AddEmitter(vertical_emitter_, GetLeft() + static_cast<float>(c) * cell_width_ + vertical_offset_.x,
                   GetTop() + vertical_offset_.y, 0.0f);
    for (int r = 1; r < rows_; ++r)
        AddEmitter(horizontal_emitter_, GetLeft() + horizontal_offset_.x,
                   GetTop() + static_cast<float>(r) * cell_height_ + horizontal_offset_.y, 0.0f);
    // After an auto-solve the state is not yet solved, so Finish calls OnSolved first.
    Finish();
    RefreshHover();
}

// Advances every sprite, then either checks an idle board for completion or drives the current
// movement to its end.
bool CMovePuzzleWidget::DoUpdate(float dt)
{
    for (MovePuzzleCell& cell : cells_) {
        cell.piece->Update(dt);
        if (cell.wrong_place)
            cell.wrong_place->Update(dt);
        cell.grating->Update(dt);
    }
    if (hover_shown_)
        hover_frame_->Update(dt);
    if (selected_ >= 0)
        selected_frame_->Update(dt);
    if (moving_.empty()) {
        // A board that starts whole (fewer than two cells) has nothing to move.
        const int state = GetState();
        // CompleteBoard leaves the state finishing, so it runs once.
        if ((state == PUZZLE_PLAYING || state == PUZZLE_SOLUTION_SHOWN) && IsComplete())
            CompleteBoard();
        return true;
    }
    // An overlay with no effect of its own follows its piece's position and scaled size through
    // the move.
    for (std::size_t i = 1; i < moving_.size(); i += 2) {
        const std::shared_ptr<velmo::CSprite>& piece = moving_[i - 1];
        const std::shared_ptr<velmo::CSprite>& overlay = moving_[i];
        if (!overlay || overlay->GetEffectCount() > 0)
            continue;
        overlay->Move(piece->GetPosition().x, piece->GetPosition().y);
        overlay->SetSize(piece->GetBaseSize().width * velmo::ScaleMultiplier(piece->GetScale().width),
                         piece->GetBaseSize().height * velmo::ScaleMultiplier(piece->GetScale().height));
    }
    // Only the first queued piece is checked; every movement of a batch comes from the same
    // template with the same slowdown.
    if (IsEffectRunning(*moving_.front()))
        return true;
    // EndMovement detaches effects from the sprites listed in moving_, so it must run before the
    // list is cleared.
    EndMovement();
    moving_.clear();
    if (IsComplete())
        CompleteBoard();
    else
        RefreshHover();
    return true;
}

// Sends each misplaced piece to where the piece in the cell of its number stands, which is that
// cell's centre while nothing moves. E.g. cell 0 holding piece 5 goes to cell 5's centre, and
// EndMovement then regroups cells_ by number.
void CMovePuzzleWidget::DoSolve()
{
    selected_ = -1;
    hover_shown_ = false;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (IsHome(i))
            continue;
        const velmo::core::point2f from = cells_[i].piece->GetPosition();
        const velmo::core::point2f to = cells_[cells_[i].piece_number].piece->GetPosition();
        StartMove(i, NewMovement(from, to, 1.3f));
    }
    PlayMoveSound();
}

void CMovePuzzleWidget::DoColorPictureAppear()
{
    for (MovePuzzleCell& cell : cells_)
        cell.piece->AttachEffect(CTransparencyEffect::OneShot(GetAppearDuration(), 0.0f, 1.0f));
}

// Judged by the first cell's grating alone, since CompleteBoard asked every grating animation to
// break after its pass; an empty board reports not finishing.
bool CMovePuzzleWidget::IsFinishing() const
{
    if (cells_.empty())
        return false;
    const velmo::AAnimation<velmo::CSprite>* animation = cells_.front().grating->GetAnimation();
    return animation != nullptr && animation->IsPlaying() && !animation->IsPaused();
}

// Pieces and overlays are drawn first, the colour picture over them, then the frames and gratings.
// Moving sprites are drawn again last, so travelling pieces pass over the gratings.
void CMovePuzzleWidget::DoRender()
{
    for (const MovePuzzleCell& cell : cells_) {
        cell.piece->Render();
        if (cell.wrong_place)
            cell.wrong_place->Render();
    }
    RenderColorPicture();
    if (hover_shown_)
        hover_frame_->Render();
    if (selected_ >= 0)
        selected_frame_->Render();
    for (const MovePuzzleCell& cell : cells_)
        cell.grating->Render();
    for (const auto& sprite : moving_)
        if (sprite)
            sprite->Render();
}
