/*
 * Runs the jigsaw: DoBuild places each piece at its description position measured from dest_pos
 * and snaps in those already upright and close to their place. Pieces are drawn in order_, bottom
 * up, with placed pieces kept below loose ones and the held piece always last. A press raises and
 * holds the topmost loose piece under the pointer, mouse moves drag it within the drag area, and a
 * release turns it (a short still click) or drops it. A drop snaps the piece in, sends it back, or
 * slides it clear through SpotInSight. DoUpdate runs the effects, re-checks pieces whose turn or
 * slide ended, and finishes once all pieces are placed and still and every emitter has died.
 */
#include "scenes/puzzles/jigsaw_puzzle.h"

#include "controls/offset_effect.h"
#include "scenes/puzzles/rotate_effect.h"

#include "core/handles.h"
#include "core/random.h"
#include "kernel/graphics.h"
#include "kernel/input.h"
#include "objects/sprite.h"
#include "objects/xml.h"

#include <algorithm>
#include <cmath>

namespace {

// A press released within this time, without moving the piece, is a click.
constexpr std::int64_t click_ms = 350;

// The grid step, in pixels, of the spots a piece may slide to when it hides another.
constexpr float sight_step = 4.0f;

// Edges count as inside, so a middle lying exactly on a bound counts as hidden.
bool IsInside(const velmo::core::rect2f& r, const velmo::core::point2f& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

velmo::core::point2f Middle(const velmo::core::rect2f& r)
{
    return {(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
}

// 0xAARRGGBB as the vertex colour 0xAABBGGRR.
std::uint32_t VertexColor(std::uint32_t argb)
{
    // Swaps the red and blue bytes and keeps alpha and green: 0xFFFFE080 becomes 0xFF80E0FF.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

} // namespace

CJigsawPuzzleWidget::CJigsawPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener)
    : APuzzleWidget(node, listener)
{
    // With move_to_place_speed left at 0, SlideTo jumps without animation and DoSolve places
    // pieces at once.
    dest_pos_ = node.GetPoint2f("dest_pos", velmo::core::point2f(0.0f, 0.0f));
    match_offset_ = node.GetFloat("match_offset", 0.0f);
    move_to_place_speed_ = node.GetFloat("move_to_place_speed", 0.0f);
    selected_color_ = node.GetHex("selected_color", 0);
    rotation_time_ = node.GetFloat("rotation_time", 0.1f);
    info_page_rotate_ = node.GetString("info_page_rotate", "");
}

CJigsawPuzzleWidget::~CJigsawPuzzleWidget() = default;

std::string CJigsawPuzzleWidget::GetInfoPage() const
{
    return GetDescription().rotation ? info_page_rotate_ : APuzzleWidget::GetInfoPage();
}

velmo::core::vector2f CJigsawPuzzleWidget::GetPictureOffset() const
{
    // dest_pos in the widget's own coordinates, measured from its top-left corner.
    return {dest_pos_.x - GetLeft(), dest_pos_.y - GetTop()};
}

void CJigsawPuzzleWidget::DoBuild(const PuzzleDesc& desc)
{
    // The player lays the pieces on the faded picture.
    guide_ = desc.sprite.empty() ? nullptr : MakePuzzleSprite(desc.sprite, dest_pos_.x, dest_pos_.y, false);
    pieces_.assign(desc.jigsaw_items.size(), Piece());
    order_.clear();
    for (std::size_t c = 0; c < pieces_.size(); ++c) {
        const PuzzleJigsawItemDesc& item = desc.jigsaw_items[c];
        Piece& piece = pieces_[c];
        piece.sprite = MakePuzzleSprite(item.sprite, 0.0f, 0.0f, false);
        const velmo::core::point2f hot = piece.sprite->GetHotSpot();
        // Sprite positions include the hot spot (ShowPlacedEffect subtracts it to find the
        // top-left), so description positions name a piece's top-left corner relative to dest_pos.
        piece.destination = {dest_pos_.x + item.dest_pos.x + hot.x, dest_pos_.y + item.dest_pos.y + hot.y};
        piece.sprite->Move(dest_pos_.x + item.initial_pos.x + hot.x, dest_pos_.y + item.initial_pos.y + hot.y);
        // The item must be in order_ before Snap, since MoveAmongPlaced erases it from there.
        order_.push_back(c);
        // A piece starting upright within match_offset of its place is placed from the start and
        // sent below the loose ones; only pieces that do not snap get a random turn of 0, 90, 180
        // or 270 degrees.
        if (Snap(c, true, match_offset_))
            MoveAmongPlaced(c);
        else if (desc.rotation)
            piece.sprite->SetRotation(static_cast<float>(velmo::core::random_int(0, 3) * 90));
    }
    dragging_ = false;
    outline_.reset();
    // The drag area is the assembled picture at dest_pos, grown by the margin.
    const velmo::core::size2f size = PuzzleKindSize(desc.solved_sprite);
    const velmo::core::vector2f& margin = desc.active_area_offset;
    // Example: dest_pos (200, 100), a 400×300 picture and margin (50, 20) give the area from (150,
    // 80) to (650, 420).
    drag_area_ = velmo::core::rect2f(dest_pos_.x - margin.x, dest_pos_.y - margin.y,
                                     dest_pos_.x + size.width + margin.x, dest_pos_.y + size.height + margin.y);
}

bool CJigsawPuzzleWidget::InOtherPlace(std::size_t item, const velmo::core::point2f& at) const
{
    const velmo::core::size2f size = pieces_[item].sprite->GetSize();
    // The seat is a square of half-side max(match_offset, a quarter of the shorter side): an 80×60
    // piece with match_offset 12 is seated within 15 pixels on both axes of another piece's
    // destination; its own never counts.
    const float seated = std::max(match_offset_, std::min(size.width, size.height) / 4.0f);
    for (std::size_t other = 0; other < pieces_.size(); ++other) {
        const velmo::core::point2f& place = pieces_[other].destination;
        if (other != item && std::fabs(at.x - place.x) <= seated && std::fabs(at.y - place.y) <= seated)
            return true;
    }
    return false;
}

void CJigsawPuzzleWidget::Drop(std::size_t item)
{
    velmo::CSprite& sprite = *pieces_[item].sprite;
    const velmo::core::point2f dropped = sprite.GetPosition();
    if (InOtherPlace(item, dropped)) {
        // Back to the spot it was taken from, or the nearest spot in sight
        // from there when another piece lies there now.
        sprite.DetachAllEffects(false);
        // SpotInSight reads the sprite's current bounds and position, so the piece is briefly put
        // back where it was picked up to search from there, then returned to the drop point so
        // SlideTo animates from where the player let go.
        sprite.Move(picked_from_.x, picked_from_.y);
        const velmo::core::point2f back = SpotInSight(item);
        sprite.Move(dropped.x, dropped.y);
        SlideTo(item, back);
        return;
    }
    PlaceIfClose(item);
}

bool CJigsawPuzzleWidget::Snap(std::size_t item, bool upright, float tolerance)
{
    Piece& piece = pieces_[item];
    // Upright means a rotation of exactly 0, which DoUpdate restores after a turn ends at 360.
    if (upright && piece.sprite->GetRotation() != 0.0f)
        return false;
    const velmo::core::point2f at = piece.sprite->GetPosition();
    // Effects are dropped even when the piece then turns out too far to snap; the tolerance is
    // tested per axis, a square rather than a circle.
    piece.sprite->DetachAllEffects(false);
    if (std::fabs(at.x - piece.destination.x) > tolerance || std::fabs(at.y - piece.destination.y) > tolerance)
        return false;
    piece.sprite->Move(piece.destination.x, piece.destination.y);
    piece.placed = true;
    return true;
}

void CJigsawPuzzleWidget::MoveAmongPlaced(std::size_t item)
{
    // Precondition: the item is in order_. It is reinserted before the first loose piece, or at
    // the end when all are placed.
    order_.erase(std::find(order_.begin(), order_.end(), item));
    const auto first_unplaced =
        std::find_if(order_.begin(), order_.end(), [this](std::size_t i) { return !pieces_[i].placed; });
    order_.insert(first_unplaced, item);
}

void CJigsawPuzzleWidget::PlaceIfClose(std::size_t item)
{
    Piece& piece = pieces_[item];
    // Taken before Snap moves the sprite, so the offset effect starts from where the piece lay and
    // glides to zero.
    const velmo::core::point2f at = piece.sprite->GetPosition();
    if (!Snap(item, true, match_offset_)) {
        KeepInSight(item);
        return;
    }
    piece.sprite->AttachEffect(std::make_shared<COffsetEffect>(
        velmo::core::point2f(at.x - piece.destination.x, at.y - piece.destination.y), velmo::core::point2f(0.0f, 0.0f),
        true, true, move_to_place_speed_));
    MoveAmongPlaced(item);
    PlayItemSolvedSound();
    // The loose pieces lying over the new piece's middle make way for it.
    const velmo::core::point2f middle = Middle(piece.sprite->UpdateBoundRect());
    const std::vector<std::size_t> order = order_;
    for (const std::size_t other : order)
        if (!pieces_[other].placed && IsInside(pieces_[other].sprite->UpdateBoundRect(), middle))
            KeepInSight(other);
    // OnSolved comes here, but Finish waits in DoUpdate until every slide and emitter has ended.
    if (std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.placed; }))
        OnSolved();
}

void CJigsawPuzzleWidget::KeepInSight(std::size_t item)
{
    if (pieces_[item].placed)
        return;
    const velmo::core::point2f spot = SpotInSight(item);
    if (spot != pieces_[item].sprite->GetPosition())
        SlideTo(item, spot);
}

velmo::core::point2f CJigsawPuzzleWidget::SpotInSight(std::size_t item)
{
    // The item's index in the drawing order: pieces before it lie below it, those after lie above.
    const std::size_t level = static_cast<std::size_t>(std::find(order_.begin(), order_.end(), item) - order_.begin());
    struct Other {
        velmo::core::rect2f bounds;
        velmo::core::point2f middle;
        bool below;
    };
    std::vector<Other> others;
    for (std::size_t k = 0; k < order_.size(); ++k) {
        if (k == level)
            continue;
        // The other pieces' bounds are taken once, at their present places; only the item moves
        // during the search.
        const velmo::core::rect2f& bounds = pieces_[order_[k]].sprite->UpdateBoundRect();
        others.push_back({bounds, Middle(bounds), k < level});
    }
    velmo::CSprite& sprite = *pieces_[item].sprite;
    const velmo::core::rect2f bounds = sprite.UpdateBoundRect();
    const velmo::core::point2f at = sprite.GetPosition();
    // How many pieces the item hides, or is hidden by, moved by (dx, dy); a
    // spot in another piece's place counts as one more (a loose piece there
    // would pass for a placed one).
    const auto hidden = [&](float dx, float dy) {
        const velmo::core::rect2f moved(bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy);
        const velmo::core::point2f middle = Middle(moved);
        const bool seated = InOtherPlace(item, {at.x + dx, at.y + dy});
        return (seated ? 1 : 0) + std::count_if(others.begin(), others.end(), [&](const Other& o) {
                   // A lower piece counts when its middle falls inside the moved item; a higher
                   // piece counts when it covers the moved item's middle.
                   return o.below ? IsInside(moved, o.middle) : IsInside(o.bounds, middle);
               });
    };
    auto best_hidden = hidden(0.0f, 0.0f);
    if (best_hidden == 0)
        return at;
    // The nearest spot that hides least, among the drag area's grid.
    velmo::core::point2f best = at;
    // best starts at the present spot with distance 0, so a grid spot must hide strictly fewer to
    // replace it, and after that equal counts go to the nearer spot. Trace: present spot hides 2;
    // spot A hides 1 at squared distance 100 and wins; B hides 1 at 64 and wins; C hides 1 at 81
    // and loses.
    float best_distance = 0.0f;
    // Grid points are candidate sprite positions inside the drag area; an 800×600 area gives
    // 201×151 spots, each tested against every other piece.
    for (float y = drag_area_.top; y <= drag_area_.bottom; y += sight_step) {
        for (float x = drag_area_.left; x <= drag_area_.right; x += sight_step) {
            const float distance = (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y);
            const auto count = hidden(x - at.x, y - at.y);
            if (count < best_hidden || (count == best_hidden && distance < best_distance)) {
                best = {x, y};
                best_hidden = count;
                best_distance = distance;
            }
        }
    }
    // When no grid spot hides fewer, the present spot comes back and KeepInSight leaves the piece
    // alone.
    return best;
}

void CJigsawPuzzleWidget::SlideTo(std::size_t item, const velmo::core::point2f& to)
{
    velmo::CSprite& sprite = *pieces_[item].sprite;
    const velmo::core::point2f at = sprite.GetPosition();
    sprite.DetachAllEffects(false);
    // The logical position jumps to the target at once; the offset effect, starting at the old
    // distance and running to zero, only draws the slide.
    sprite.Move(to.x, to.y);
    if (move_to_place_speed_ > 0.0f)
        sprite.AttachEffect(std::make_shared<COffsetEffect>(velmo::core::point2f(at.x - to.x, at.y - to.y),
                                                            velmo::core::point2f(0.0f, 0.0f), true, true,
                                                            move_to_place_speed_));
}

bool CJigsawPuzzleWidget::DoContains(float x, float y)
{
    // Pieces lie outside the widget's rectangle, so the drag area and every piece's bounds also
    // take the mouse.
    if (APuzzleWidget::DoContains(x, y))
        return true;
    if (x >= drag_area_.left && x <= drag_area_.right && y >= drag_area_.top && y <= drag_area_.bottom)
        return true;
    for (const Piece& piece : pieces_) {
        const velmo::core::rect2f& r = piece.sprite->UpdateBoundRect();
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return true;
    }
    return false;
}

void CJigsawPuzzleWidget::DoPressMainButton()
{
    if (!velmo::kernel_mouse.is_available())
        return;
    const velmo::core::point2f pointer = velmo::kernel_mouse->GetPos();
    // Tested from the top of the drawing order down; placed pieces never take a press.
    for (std::size_t k = order_.size(); k-- > 0;) {
        const std::size_t item = order_[k];
        Piece& piece = pieces_[item];
        if (piece.placed || !piece.sprite->HitTest(3, pointer.x, pointer.y))
            continue;
        dragging_ = true;
        // From here on Drag, TurnHeld, the release and DoUpdate find the held piece as
        // order_.back().
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(k));
        order_.push_back(item);
        picked_from_ = piece.sprite->GetPosition();
        // The piece follows the pointer at this fixed offset rather than jumping its hot spot onto
        // it.
        drag_offset_ = {piece.sprite->GetPosition().x - pointer.x, piece.sprite->GetPosition().y - pointer.y};
        MakeOutline(*piece.sprite);
        // Drag may pull a piece lying outside the drag area into it; moved_ is cleared afterwards
        // so that pull does not count as a move.
        Drag(pointer);
        click_timer_.restart();
        moved_ = false;
        PlaySelectSound();
        return;
    }
}

void CJigsawPuzzleWidget::MakeOutline(const velmo::CSprite& piece)
{
    outline_ = std::make_shared<velmo::CSprite>(piece);
    outline_->DetachAllEffects(false);
    const velmo::core::dynamic_interface<velmo::ITexture>& texture = piece.GetTexture();
    velmo::ITexture* source = texture.get();
    // Without a lockable texture the outline is the piece itself tinted with the selected colour.
    const std::uint32_t* pixels = source != nullptr ? source->Lock(true, 0, 0, 0, 0) : nullptr;
    if (pixels == nullptr) {
        outline_->SetColor(VertexColor(selected_color_));
        return;
    }
    const int width = static_cast<int>(source->GetWidth());
    const int height = static_cast<int>(source->GetHeight());
    velmo::core::dynamic_interface<velmo::ITexture> silhouette;
    if (velmo::kernel_graphics.is_available())
        silhouette = velmo::kernel_graphics->CreateTexture(width, height);
    std::uint32_t* out = silhouette ? silhouette->Lock(false, 0, 0, 0, 0) : nullptr;
    if (out == nullptr) {
        // The source stays locked until here, so this early return must unlock it.
        source->Unlock();
        outline_->SetColor(VertexColor(selected_color_));
        return;
    }
    // Rows are indexed by the silhouette's own width, which may differ from the source's.
    const int out_pitch = static_cast<int>(silhouette->GetWidth());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[y * out_pitch + x] = (pixels[y * width + x] >> 24) >= 3 ? selected_color_ : 0u;
    silhouette->Unlock();
    source->Unlock();
    // The rectangle is read before SetTexture and set again after, so the outline shows the same
    // region of the piece.
    const velmo::core::rect2f rect = outline_->GetTextureRect();
    outline_->SetTexture(silhouette);
    outline_->SetTextureRect(rect);
}

void CJigsawPuzzleWidget::Drag(const velmo::core::point2f& pointer)
{
    if (!dragging_)
        return;
    // The position is clamped to the drag area, so a piece cannot be dragged out of it.
    const velmo::core::point2f p(std::clamp(pointer.x + drag_offset_.x, drag_area_.left, drag_area_.right),
                                 std::clamp(pointer.y + drag_offset_.y, drag_area_.top, drag_area_.bottom));
    const velmo::CSprite& held = *pieces_[order_.back()].sprite;
    // A move that leaves the position unchanged, as at a clamped edge, does not set moved_.
    if (p == held.GetPosition())
        return;
    moved_ = true;
    pieces_[order_.back()].sprite->Move(p.x, p.y);
    outline_->Move(p.x, p.y);
}

void CJigsawPuzzleWidget::DoMoveMouse(const velmo::core::point2f& position, const velmo::core::vector2f&)
{
    Drag(position);
}

void CJigsawPuzzleWidget::TurnHeld()
{
    if (!GetDescription().rotation || !dragging_)
        return;
    // Set even when the turn is refused, so the release after a space-bar or other-button turn
    // drops the piece instead of turning it again.
    moved_ = true;
    velmo::CSprite& sprite = *pieces_[order_.back()].sprite;
    // A turn in progress blocks another, so turns never stack.
    if (sprite.GetEffectCount() > 0)
        return;
    sprite.AttachEffect(CRotateEffect::OneShot(rotation_time_, sprite.GetRotation(), sprite.GetRotation() + 90.0f));
}

void CJigsawPuzzleWidget::DoReleaseMainButton()
{
    if (!dragging_)
        return;
    // A click is a release within click_ms of the press, with no move and only with rotation; the
    // piece is turned and let go without Drop, and DoUpdate runs PlaceIfClose when the turn ends.
    if (click_timer_.is_running() && click_timer_.time() < click_ms && !moved_ && GetDescription().rotation) {
        TurnHeld();
        click_timer_.stop();
    } else {
        Drop(order_.back());
    }
    outline_.reset();
    dragging_ = false;
}

void CJigsawPuzzleWidget::ShowPlacedEffect(std::size_t item)
{
    const PuzzleJigsawItemDesc& desc = GetDescription().jigsaw_items[item];
    const velmo::CSprite& sprite = *pieces_[item].sprite;
    // The emitter sits at the piece's centre (position minus hot spot plus half the size), shifted
    // by the item's emitter offset.
    AddEmitter(desc.emitter,
               sprite.GetPosition().x - sprite.GetHotSpot().x + sprite.GetSize().width / 2.0f + desc.emitter_offset.x,
               sprite.GetPosition().y - sprite.GetHotSpot().y + sprite.GetSize().height / 2.0f + desc.emitter_offset.y,
               0.0f);
}

bool CJigsawPuzzleWidget::DoUpdate(float dt)
{
    if (velmo::kernel_keyboard.is_available() && velmo::kernel_keyboard->IsPressed(velmo::KEY_SPACE))
        TurnHeld();
    // The order may change while the pieces update: each updates once.
    const std::vector<std::size_t> order = order_;
    for (const std::size_t item : order) {
        Piece& piece = pieces_[item];
        const bool had_effects = piece.sprite->GetEffectCount() > 0;
        // A loose piece with effects is turning or sliding aside; a placed one is gliding into its
        // place.
        const bool turning = !piece.placed && had_effects;
        const bool sliding = piece.placed && had_effects;
        piece.sprite->Update(dt);
        const bool ended = had_effects && piece.sprite->GetEffectCount() == 0;
        // A turn that ended at 360 becomes 0, so Snap's upright test can pass.
        if (ended && piece.sprite->GetRotation() == 360.0f)
            piece.sprite->SetRotation(0.0f);
        // When a loose piece's turn or slide ends it is checked against its place again, unless it
        // is still held.
        if (turning && ended && !(dragging_ && order_.back() == item))
            PlaceIfClose(item);
        // The placed effect plays when the glide into place ends, not when the piece snaps.
        if (sliding && ended)
            ShowPlacedEffect(item);
    }
    // Finishing also waits for every emitter to die, so the last placed effect plays out.
    if (GetState() != PUZZLE_FINISHING && GetState() != PUZZLE_DONE &&
        std::all_of(pieces_.begin(), pieces_.end(),
                    [](const Piece& p) { return p.placed && p.sprite->GetEffectCount() == 0; }) &&
        !AnyEmitterAlive())
        Finish();
    if (dragging_ && outline_) {
        // The outline copies the held piece's rotation, including mid-turn.
        outline_->SetRotation(pieces_[order_.back()].sprite->GetRotation());
        outline_->Update(dt);
    }
    return true;
}

void CJigsawPuzzleWidget::DoSolve()
{
    // A held piece is let go without Drop and its outline discarded.
    dragging_ = false;
    outline_.reset();
    const auto distance = [this](std::size_t item) {
        const Piece& piece = pieces_[item];
        const velmo::core::point2f at = piece.sprite->GetPosition();
        // Example: an offset of (150.7, -40.2) truncates to (150, -40), giving 150.
        return std::max(std::fabs(std::trunc(at.x - piece.destination.x)),
                        std::fabs(std::trunc(at.y - piece.destination.y)));
    };
    float most = 0.0f;
    for (std::size_t item = 0; item < pieces_.size(); ++item)
        if (!pieces_[item].placed)
            most = std::max(most, distance(item));
    // Without a speed, or with every piece already within a pixel of its
    // place, the slides would last for ever or no time at all: the pieces are
    // placed at once.
    const bool at_once = !(move_to_place_speed_ > 0.0f) || most <= 0.0f;
    // Each piece moves at own / seconds, so all arrive together and the farthest moves at
    // move_to_place_speed: 150 pixels at 400 take 0.375 seconds.
    const float seconds = at_once ? 0.0f : most / move_to_place_speed_;
    for (const std::size_t item : order_) {
        Piece& piece = pieces_[item];
        if (piece.placed)
            continue;
        const velmo::core::point2f at = piece.sprite->GetPosition();
        const float own = distance(item);
        // The huge tolerance and no upright test place the piece whatever its distance or
        // rotation.
        Snap(item, false, 1000000.0f);
        if (at_once) {
            piece.sprite->SetRotation(0.0f);
            ShowPlacedEffect(item);
            continue;
        }
        piece.sprite->AttachEffect(std::make_shared<COffsetEffect>(
            velmo::core::point2f(at.x - piece.destination.x, at.y - piece.destination.y),
            velmo::core::point2f(0.0f, 0.0f), true, true, own / seconds));
        const float rotation = piece.sprite->GetRotation();
        // A turned piece turns on to 360 in 0.9 × seconds, ending before its slide; DoUpdate then
        // folds 360 to 0.
        if (rotation != 0.0f)
            piece.sprite->AttachEffect(CRotateEffect::OneShot(0.9f * seconds, rotation, 360.0f));
    }
    PlayItemSolvedSound();
}

void CJigsawPuzzleWidget::DoRender()
{
    if (guide_)
        guide_->Render();
    // Bottom up: placed pieces, then loose ones, the held piece last.
    for (const std::size_t item : order_)
        pieces_[item].sprite->Render();
    RenderColorPicture();
    // The outline is drawn over the colour picture and every piece.
    if (dragging_ && outline_)
        outline_->Render();
}
