/*
 * Runs a memory game of cards on a grid. DoBuild sizes the grid from the background sprite and the
 * description, Deal gives each face to pairs of cells, and each cell gets an under, a back and a
 * face sprite. A click appends the card under the pointer to selection_, which is read in
 * consecutive pairs. DoUpdate advances each card's two-half turn, turns a mismatched pair back
 * after it has shown for mismatch_show_time_, and fades a matched pair and drops it from the
 * selection. It calls Finish once every card is gone. A turn up plays the back's animation forward
 * and then the face's; a turn down plays the face's backward and then the back's.
 */
#include "scenes/puzzles/cards_puzzle.h"

#include "controls/transparency_effect.h"
#include "core/handles.h"
#include "core/random.h"
#include "gui/widget_container.h"
#include "kernel/input.h"
#include "objects/animation.h"
#include "objects/sprite.h"
#include "objects/xml.h"

#include <algorithm>
#include <cmath>

namespace {

// A paused animation counts as not running, both for UpdateHalf's end test and for DoRender's
// choice of sprite.
bool IsAnimationRunning(const velmo::CSprite& sprite)
{
    const velmo::AAnimation<velmo::CSprite>* animation = sprite.GetAnimation();
    return animation != nullptr && animation->IsPlaying() && !animation->IsPaused();
}

// Plays the sprite's frame animation forwards or backwards; false when the
// sprite has none to play.
bool PlayHalfTurn(velmo::CSprite& sprite, bool backward)
{
    velmo::AAnimation<velmo::CSprite>* animation = sprite.GetAnimation();
    if (animation == nullptr || !animation->IsPlayable())
        return false;
    const int mode = animation->GetMode();
    // Only the backward bit is changed; the animation's other mode bits are kept.
    animation->SetMode(backward ? mode | velmo::ani_backward : mode & ~velmo::ani_backward);
    animation->Play();
    // An animation that stops as soon as it is started returns false here, so the caller treats
    // that half as instant.
    return animation->IsPlaying();
}

// Updates the sprite; true when its animation ended in this update (or a
// half turn without animation was pending).
bool UpdateHalf(velmo::CSprite& sprite, bool& instant, float dt)
{
    const bool before = IsAnimationRunning(sprite);
    sprite.Update(dt);
    // An end is seen only as running before the update and not running after it, so a half that
    // never started does not end. `instant` reports a half without animation as ended on this
    // update and is cleared so that it fires once.
    const bool ended = (before && !IsAnimationRunning(sprite)) || instant;
    instant = false;
    return ended;
}

bool IsOut(int state)
{
    // Vanishing cards already count as out, so clicks, the solve check and DoSolve skip them while
    // they fade.
    return state == CCardsPuzzleWidget::CARD_VANISHING || state == CCardsPuzzleWidget::CARD_GONE;
}

bool IsTurning(int state)
{
    return state == CCardsPuzzleWidget::CARD_TURNING_UP || state == CCardsPuzzleWidget::CARD_TURNING_DOWN;
}

} // namespace

CCardsPuzzleWidget::CCardsPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener)
    : APuzzleWidget(node, listener)
{
    // At least one pair may be open at a time; selection_ holds up to twice this many cells.
    max_simultaneous_pairs_ = std::max(1, node.GetInt("max_simultaneous_pairs", 2));
    const velmo::CXmlNode sprites = node.SelectNode("Sprites");
    if (sprites.IsValid()) {
        under_card_ = sprites.SelectNode("UnderCard").GetString("sprite", "");
        back_card_ = sprites.SelectNode("BackCard").GetString("sprite", "");
        hover_card_ = sprites.SelectNode("HoverCard").GetString("sprite", "");
    }
    const velmo::CXmlNode match_effect = node.SelectNode("CardsMatchEffect");
    card_disappear_time_ = match_effect.GetFloat("card_disappear_time", 0.1f);
    // A negative show time is clamped to 0, so a mismatch may turn back as soon as both cards are
    // up.
    mismatch_show_time_ = std::max(0.0f, match_effect.GetFloat("mismatch_show_time", 1.0f));
}

velmo::core::point2f CCardsPuzzleWidget::GetCardCentre(std::size_t index) const
{
    const float column = static_cast<float>(index % static_cast<std::size_t>(columns_));
    const float row = static_cast<float>(index / static_cast<std::size_t>(columns_));
    // Cells are numbered row by row: with columns_ 4, index 6 is column 2, row 1, centred at
    // origin plus step times (2.5, 1.5). Every caller here passes an index of cards_, and cards_
    // is empty when columns_ is 0.
    return {GetLeft() + origin_.x + step_.width * (column + 0.5f), GetTop() + origin_.y + step_.height * (row + 0.5f)};
}

void CCardsPuzzleWidget::DoBuild(const PuzzleDesc& desc)
{
    background_ = MakePuzzleSprite(desc.sprite, GetLeft(), GetTop(), false);
    const float w = background_->GetSize().width;
    const float h = background_->GetSize().height;
    // A grid the game cannot deal (an odd count, no faces) is dealt empty:
    // such a description is refused when it is read.
    const bool playable = FindPuzzleFault(desc).empty() && desc.parts.width > 0 && desc.parts.height > 0;
    columns_ = playable ? desc.parts.width : 0;
    rows_ = playable ? desc.parts.height : 0;
    const float cw = columns_ > 0 ? w / static_cast<float>(columns_) : 0.0f;
    const float ch = rows_ > 0 ? h / static_cast<float>(rows_) : 0.0f;
    // Each cell is an even share of the background, and the modifiers adjust the pitch and the
    // sprite size from it. For example, a 400-wide background in 4 columns with a step modifier of
    // 2 gives a 102-pixel pitch.
    step_ = {cw + desc.cards.card_step_mod.x, ch + desc.cards.card_step_mod.y};
    card_size_ = {cw + desc.cards.card_size_mod.x, ch + desc.cards.card_size_mod.y};
    origin_ = desc.cards.card_offset;
    grid_ = MakePuzzleSprite(desc.cards.grid_sprite, GetLeft() + desc.cards.grid_offset.x,
                             GetTop() + desc.cards.grid_offset.y, false);

    selection_.clear();
    // Every card is reset before dealing, so no state or face index survives from an earlier
    // build.
    cards_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Card());
    // With an empty grid Deal draws nothing, so a zero face count is never used as a divisor.
    Deal(static_cast<std::size_t>(columns_), desc.cards.cards.size());

    const auto card_sprite = [this](const std::string& alias, const velmo::core::point2f& at) {
        auto sprite = MakePuzzleSprite(alias, at.x, at.y, true);
        // Sprites keep their own size when either card dimension works out to 0, as it does for an
        // empty grid.
        if (card_size_.width != 0.0f && card_size_.height != 0.0f)
            sprite->SetSize(card_size_.width, card_size_.height);
        return sprite;
    };
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const velmo::core::point2f centre = GetCardCentre(i);
        cards_[i].back = card_sprite(back_card_, centre);
        cards_[i].face = card_sprite(desc.cards.cards[cards_[i].face_index].sprite, centre);
        cards_[i].under = card_sprite(under_card_, centre);
    }
    // The hover sprite starts at the widget's corner; DoMoveMouse moves it onto the card under the
    // pointer.
    hover_ = card_sprite(hover_card_, velmo::core::point2f(GetLeft(), GetTop()));
    hover_shown_ = false;
    SetSize(w, h);
}

void CCardsPuzzleWidget::Deal(std::size_t columns, std::size_t faces)
{
    const std::size_t n = cards_.size();
    std::vector<std::size_t> pool(n);
    for (std::size_t i = 0; i < n; ++i)
        pool[i] = i;
    const auto draw = [&pool]() {
        return static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(pool.size()) - 1));
    };
    std::size_t pair = 0;
    bool avoid = false;
    // Cells are drawn at random from a pool of unassigned ones until fewer than two remain.
    while (pool.size() >= 2) {
        const std::size_t k = draw();
        const std::size_t first = pool[k];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
        // Pair p gets face p % faces, so a face repeats when there are more pairs than faces: 8
        // pairs over 6 faces give faces 0 and 1 twice.
        const std::size_t face = pair % faces;
        // Alternate pairs, starting at random with the first, avoid adjacency: the second cell is
        // redrawn up to 5 times while it is a horizontal or vertical neighbour of the first.
        avoid = pair == 0 ? velmo::core::random_int(0, 1) == 0 : !avoid;
        const auto is_neighbour = [&](std::size_t card) {
            return card + 1 == first || card == first + 1 || card + columns == first || card == first + columns;
        };
        std::size_t j = draw();
        for (int redraws = 0; avoid && redraws < 5 && is_neighbour(pool[j]); ++redraws)
            j = draw();
        cards_[first].face_index = face;
        cards_[pool[j]].face_index = face;
        // j indexes the pool after the first cell was erased from it, so it is erased second.
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(j));
        ++pair;
    }
}

void CCardsPuzzleWidget::Turn(Card& card)
{
    // The show time restarts with every turn, so a mismatch is timed from the moment the card is
    // fully up.
    card.face_up_time = 0.0f;
    if (card.state == CARD_FACE_DOWN) {
        // A back without a playable animation is flagged instant, and UpdateCard treats that half
        // as ended on the next update.
        card.back_instant = !PlayHalfTurn(*card.back, false);
        card.state = CARD_TURNING_UP;
    } else if (card.state == CARD_FACE_UP) {
        card.face_instant = !PlayHalfTurn(*card.face, true);
        card.state = CARD_TURNING_DOWN;
    }
}

void CCardsPuzzleWidget::UpdateCard(Card& card, float dt)
{
    card.under->Update(dt);
    const bool back_ended = UpdateHalf(*card.back, card.back_instant, dt);
    const bool face_ended = UpdateHalf(*card.face, card.face_instant, dt);
    if (card.state == CARD_TURNING_UP) {
        // When the back's half ends, the face's half starts forward; when the face's half then
        // ends, the card is up. Turning down runs the same steps in reverse.
        if (back_ended)
            card.face_instant = !PlayHalfTurn(*card.face, false);
        else if (face_ended)
            card.state = CARD_FACE_UP;
    } else if (card.state == CARD_TURNING_DOWN) {
        if (face_ended)
            card.back_instant = !PlayHalfTurn(*card.back, true);
        else if (back_ended)
            card.state = CARD_FACE_DOWN;
    } else if (card.state == CARD_FACE_UP) {
        card.face_up_time += dt;
    } else if (card.state == CARD_VANISHING && card.face->GetEffectCount() == 0) {
        card.state = CARD_GONE;
    }
}

long CCardsPuzzleWidget::CellAt(float px, float py) const
{
    // A zero or negative pitch, as in an empty grid, hits no cell.
    if (!(step_.width > 0.0f && step_.height > 0.0f))
        return -1;
    // Offsets are taken from the rounded origin. With origin x 10.4 and pitch 50, pointer x 60
    // gives 60 - 10 = 50, which is column 1.
    const float x = px - std::round(GetLeft() + origin_.x);
    const float y = py - std::round(GetTop() + origin_.y);
    if (x < 0.0f || y < 0.0f)
        return -1;
    const float column = std::trunc(x / step_.width);
    const float row = std::trunc(y / step_.height);
    if (column >= static_cast<float>(columns_) || row >= static_cast<float>(rows_))
        return -1;
    return static_cast<long>(column) + static_cast<long>(row) * columns_;
}

bool CCardsPuzzleWidget::InCompletePair(std::size_t index) const
{
    // Only the even-length prefix counts, so a trailing unpaired card is not treated as part of a
    // complete pair.
    const auto end = selection_.begin() + static_cast<std::ptrdiff_t>(selection_.size() / 2 * 2);
    return std::find(selection_.begin(), end, index) != end;
}

bool CCardsPuzzleWidget::IsSolvedBySelection() const
{
    // The puzzle counts as solved once the selection holds only matching pairs and every card that
    // is not out is in it.
    if (selection_.size() % 2 != 0)
        return false;
    for (std::size_t p = 0; p + 1 < selection_.size(); p += 2)
        if (cards_[selection_[p]].face_index != cards_[selection_[p + 1]].face_index)
            return false;
    for (std::size_t i = 0; i < cards_.size(); ++i)
        if (!IsOut(cards_[i].state) && std::find(selection_.begin(), selection_.end(), i) == selection_.end())
            return false;
    return true;
}

void CCardsPuzzleWidget::DoPressMainButton()
{
    if (!velmo::kernel_mouse.is_available())
        return;
    const velmo::core::point2f pointer = velmo::kernel_mouse->GetPos();
    const long cell = CellAt(pointer.x, pointer.y);
    if (cell < 0)
        return;
    const std::size_t index = static_cast<std::size_t>(cell);
    Card& card = cards_[index];
    // Clicks are ignored on cards that are turning, vanishing or gone, and on cards of a complete
    // open pair.
    if (IsTurning(card.state) || IsOut(card.state) || InCompletePair(index))
        return;
    // Clicks beyond the open-pair limit are dropped. With a limit of 2, a fifth card waits until
    // DoUpdate releases a pair.
    if (selection_.size() < static_cast<std::size_t>(2 * max_simultaneous_pairs_)) {
        selection_.push_back(index);
        Turn(card);
        PlaySelectSound();
        // The solve is detected at the click, before the last pair has finished turning.
        if (GetState() < PUZZLE_SOLVED && IsSolvedBySelection())
            OnSolved();
    }
    // The hover is hidden after any click on a cell; the DoMoveMouse call in DoUpdate shows it
    // again where it applies.
    hover_shown_ = false;
}

void CCardsPuzzleWidget::DoMoveMouse(const velmo::core::point2f& position, const velmo::core::vector2f&)
{
    const velmo::AWidget* parent = GetParent();
    if (parent != nullptr && (parent->GetOpenState() == OPENING || parent->GetOpenState() == CLOSING))
        return;
    // With the selection full or the puzzle auto-solved, the hover keeps whatever state it had.
    if (selection_.size() >= static_cast<std::size_t>(2 * max_simultaneous_pairs_) || IsAutoSolved())
        return;
    hover_shown_ = false;
    const long cell = CellAt(std::round(position.x), std::round(position.y));
    if (cell < 0)
        return;
    const Card& card = cards_[static_cast<std::size_t>(cell)];
    // Only resting cards get the hover, face-up ones included.
    if (card.state != CARD_FACE_DOWN && card.state != CARD_FACE_UP)
        return;
    const velmo::core::point2f centre = GetCardCentre(static_cast<std::size_t>(cell));
    hover_->Move(centre.x, centre.y);
    hover_shown_ = true;
}

void CCardsPuzzleWidget::Vanish(Card& card)
{
    card.state = CARD_VANISHING;
    // Face and under fade over card_disappear_time_. The back is left as it is, because DoRender
    // draws the face of any card that is not face down.
    card.face->AttachEffect(CTransparencyEffect::OneShot(card_disappear_time_, 0.0f, 1.0f));
    card.under->AttachEffect(CTransparencyEffect::OneShot(card_disappear_time_, 0.0f, 1.0f));
    card.face->Update(0.0f);
    const PuzzleCardsDesc& desc = GetDescription().cards;
    const velmo::core::point2f& at = card.face->GetPosition();
    // The match emitter starts at the face's position plus the description's offset.
    AddEmitter(desc.match_emitter, at.x + desc.match_emitter_offset.x, at.y + desc.match_emitter_offset.y,
               desc.match_emitter_scale);
}

bool CCardsPuzzleWidget::DoUpdate(float dt)
{
    for (Card& card : cards_)
        UpdateCard(card, dt);
    if (hover_shown_)
        hover_->Update(dt);
    // selection_ is rebuilt: fading pairs and pairs that are back face down are dropped, and the
    // others are kept in order.
    std::vector<std::size_t> kept;
    for (std::size_t p = 0; p + 1 < selection_.size(); p += 2) {
        Card& a = cards_[selection_[p]];
        Card& b = cards_[selection_[p + 1]];
        if (a.state == CARD_FACE_UP && b.state == CARD_FACE_UP) {
            // While the puzzle is auto-solved, a mismatched pair fades just as a match does.
            if (a.face_index != b.face_index && !IsAutoSolved()) {
                // Both stay readable for a while before they turn back.
                if (std::min(a.face_up_time, b.face_up_time) >= mismatch_show_time_) {
                    Turn(a);
                    Turn(b);
                    PlaySelectSound();
                }
            } else {
                Vanish(a);
                Vanish(b);
                PlayItemSolvedSound();
                continue;
            }
        } else if (a.state == CARD_FACE_DOWN && b.state == CARD_FACE_DOWN) {
            // A mismatched pair that has finished turning back leaves the selection here, which
            // frees room for clicks.
            continue;
        }
        kept.push_back(selection_[p]);
        kept.push_back(selection_[p + 1]);
    }
    // A trailing unpaired card stays selected.
    if (selection_.size() % 2 != 0)
        kept.push_back(selection_.back());
    selection_ = kept;
    // Finish is called when every card is gone, unless the puzzle is already finishing or done.
    if (GetState() != PUZZLE_FINISHING && GetState() != PUZZLE_DONE &&
        std::all_of(cards_.begin(), cards_.end(), [](const Card& card) { return card.state == CARD_GONE; }))
        Finish();
    if (velmo::kernel_mouse.is_available())
        DoMoveMouse(velmo::kernel_mouse->GetPos(), velmo::core::vector2f(0.0f, 0.0f));
    return true;
}

bool CCardsPuzzleWidget::IsBusy() const
{
    // Only selected cards are checked; a turn outside the selection does not make the widget busy.
    return std::any_of(selection_.begin(), selection_.end(),
                       [this](std::size_t i) { return IsTurning(cards_[i].state); });
}

void CCardsPuzzleWidget::DoSolve()
{
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // Every card that is not out and not selected is turned and appended. Pairs then follow
        // index order rather than faces, and DoUpdate fades mismatched pairs only while
        // IsAutoSolved.
        if (IsOut(cards_[i].state) || std::find(selection_.begin(), selection_.end(), i) != selection_.end())
            continue;
        Turn(cards_[i]);
        selection_.push_back(i);
    }
    PlaySelectSound();
    hover_shown_ = false;
}

void CCardsPuzzleWidget::DoRender()
{
    // Draw order: background, unders, grid, colour picture, then each card's back or face, and the
    // hover on top.
    background_->Render();
    for (const Card& card : cards_)
        if (card.state != CARD_GONE)
            card.under->Render();
    grid_->Render();
    RenderColorPicture();
    for (const Card& card : cards_) {
        if (card.state == CARD_GONE)
            continue;
        // The back is drawn while the card rests face down or while its back half is still
        // animating; otherwise the face is drawn, so a card turning up switches to its face once
        // the back's half stops.
        const bool back = card.state == CARD_FACE_DOWN || (IsTurning(card.state) && IsAnimationRunning(*card.back));
        (back ? card.back : card.face)->Render();
    }
    if (hover_shown_)
        hover_->Render();
}
