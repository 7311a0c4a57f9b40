/*
 * Runs the search puzzle as a small state machine. The constructor reads sounds, emitters, timings
 * and layouts from the kind's element, and DoBuild makes the picture and lays out the first stage.
 * LayOutStage draws a layout and a pair item not yet used as a pair. It puts the pair at current_
 * indices 0 and 1, then fills the free places with the other items. Clicks pick two items, and
 * after the matching delay Judge accepts only indices 0 and 1. Found items move to disappearing_
 * to fade while the next stage fades in; after the last stage, or with no pair to lay out,
 * OnSolved runs, and Finish follows once the fades end.
 */
#include "scenes/puzzles/search_puzzle.h"

#include "controls/transparency_effect.h"
#include "core/assert.h"
#include "core/text.h"
#include "core/handles.h"
#include "core/random.h"
#include "kernel/input.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "objects/xml.h"
#include "systems/media.h"
#include "systems/particles.h"

#include <algorithm>
#include <cmath>

namespace {

const velmo::core::vector2f no_offset(0.0f, 0.0f);

std::int64_t Milliseconds(float seconds)
{
    // Zero or negative seconds give 0, and the rest truncates: 0.4 s gives 400 ms, 0.0015 s gives
    // 1 ms.
    return seconds > 0.0f ? static_cast<std::int64_t>(seconds * 1000.0f) : 0;
}

// Draws an index into a list of `count` entries (count > 0).
std::size_t DrawIndex(std::size_t count)
{
    return static_cast<std::size_t>(velmo::core::random_int(0, static_cast<int>(count) - 1));
}

// Removes and returns a random entry.
std::size_t TakeRandom(std::vector<std::size_t>& list)
{
    // Callers check that the list is not empty first. Erasing keeps the order of the rest: from
    // {3, 7, 9} with k = 1 it returns 7 and leaves {3, 9}.
    const std::size_t k = DrawIndex(list.size());
    const std::size_t value = list[k];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    return value;
}

std::shared_ptr<velmo::AEmitter> NewEmitter(const std::string& alias, float x, float y)
{
    // A null emitter is a normal answer here, and every user of an emitter tests it before
    // updating, rendering or stopping it.
    if (alias.empty() || !velmo::engine_particles.is_available())
        return nullptr;
    return velmo::engine_particles->CreateEmitter(alias, x, y, true);
}

void Queue(const std::string& alias)
{
    // An empty alias or a missing media service does nothing, so an unset sound in the element is
    // silent.
    if (!alias.empty() && velmo::engine_media.is_available())
        velmo::engine_media->RegisterSample(alias);
}

} // namespace

CSearchPuzzleWidget::CSearchPuzzleWidget(const velmo::CXmlNode& node, IPuzzleListener* listener)
    : APuzzleWidget(node, listener)
{
    // Absent attributes leave empty aliases, zero offsets and zero durations. The item_select_
    // read below is the selection emitter's alias; the select sound itself is played through
    // PlaySelectSound.
    const velmo::CXmlNode sounds = node.SelectNode("Sounds");
    layout_disappearing_ = sounds.GetString("layout_disappearing", "");
    item_mismatch_ = sounds.GetString("item_mismatch", "");
    const velmo::CXmlNode emitters = node.SelectNode("Emitters");
    item_select_ = emitters.GetString("item_select", "");
    item_select_offset_ = emitters.GetVector2f("item_select_offset", no_offset);
    item_appear_ = emitters.GetString("item_appear", "");
    item_appear_offset_ = emitters.GetVector2f("item_appear_offset", no_offset);
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    item_appear_delay_ = settings.GetFloat("item_appear_delay", 0.0f);
    item_appear_duration_ = settings.GetFloat("item_appear_duration", 0.0f);
    item_matching_duration_ = settings.GetFloat("item_matching_duration", 0.0f);
    item_disappear_duration_ = settings.GetFloat("item_disappear_duration", 0.0f);
    const velmo::CXmlNode layouts = node.SelectNode("Layouts");
    // Without Layouts, layouts_ stays empty: LayOutStage then fails and the puzzle ends without a
    // pair once it is opened.
    if (!layouts.IsValid())
        return;
    const velmo::CXmlNodeList list = layouts.SelectNodes("Layout");
    // Layouts are reported counting from 1 in element order. Refused ones are skipped, so layouts_
    // indices need not match that order.
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        const velmo::CXmlNode element = list.GetNode(i);
        SearchLayout layout;
        layout.pos_deviation = element.GetVector2f("pos_deviation", no_offset);
        layout.min_pair_x_diff = element.GetFloat("min_pair_x_diff", 0.0f);
        layout.min_pair_y_diff = element.GetFloat("min_pair_y_diff", 0.0f);
        layout.min_pair_distance = element.GetFloat("min_pair_distance", 0.0f);
        const velmo::CXmlNodeList places = element.SelectNodes("Place");
        for (unsigned p = 0; p < places.GetCount(); ++p)
            layout.places.push_back(places.GetNode(p).GetPoint2f("pos", velmo::core::point2f(0.0f, 0.0f)));
        // The pair takes two places and its fallback two more: a layout of
        // fewer than four places cannot always be laid out.
        if (layout.places.size() < min_layout_places) {
            VELMO_REPORT(warning, velmo::core::format_string(
                                      "Search puzzle: layout %u has %u places, fewer than %u; it is not used.", i + 1,
                                      static_cast<unsigned>(layout.places.size()), static_cast<unsigned>(min_layout_places)));
            continue;
        }
        layouts_.push_back(layout);
    }
}

CSearchPuzzleWidget::~CSearchPuzzleWidget() = default;

void CSearchPuzzleWidget::DoBuild(const PuzzleDesc& desc)
{
    // A stage count of zero or less means no layout at all, so the puzzle solves itself as soon as
    // it is opened.
    stage_count_ = desc.stages > 0 ? static_cast<std::uint64_t>(desc.stages) : 0;
    // The picture stands at the widget's top-left corner, and the widget takes the picture's size.
    picture_ = MakePuzzleSprite(desc.sprite, GetLeft(), GetTop(), false);
    SetSize(picture_->GetSize().width, picture_->GetSize().height);
    // Everything from an earlier Init is dropped, used pairs included, so a restart may reuse
    // pairs from the previous play.
    current_.clear();
    current_kinds_.clear();
    disappearing_.clear();
    used_pair_items_.clear();
    first_select_emitter_.reset();
    second_select_emitter_.reset();
    match_timer_.stop();
    appear_timer_.stop();
    first_selection_ = second_selection_ = -1;
    if (stage_count_ > 0)
        LayOutStage();
    // stage_ counts the pairs found so far. It is set after the layout because LayOutStage does
    // not read it.
    stage_ = 0;
    // Clicks are ignored until DoUpdate sees the widget opened.
    search_state_ = SEARCH_BUILT;
}

velmo::core::point2f CSearchPuzzleWidget::Deviated(const velmo::core::point2f& place,
                                                   const velmo::core::vector2f& deviation) const
{
    // Each axis moves by up to its deviation either way: place (100, 50), deviation (6, 6), rx = 2
    // and ry = 10 give (104, 46).
    const float ry = velmo::core::random_float(0.0f, 2.0f * deviation.y);
    const float rx = velmo::core::random_float(0.0f, 2.0f * deviation.x);
    return {place.x + deviation.x - rx, place.y + deviation.y - ry};
}

void CSearchPuzzleWidget::AddCurrent(std::size_t item, std::shared_ptr<velmo::CSprite> sprite)
{
    // current_ and current_kinds_ always grow together, so index i in both names the same item; a
    // new item has no emitter until StartAppearing.
    current_.push_back({std::move(sprite), nullptr});
    current_kinds_.push_back(item);
}

bool CSearchPuzzleWidget::PlaceItem(std::size_t item, const velmo::core::point2f& place,
                                    const velmo::core::vector2f& deviation)
{
    const PuzzleSearchItemDesc& desc = GetDescription().search_items[item];
    const velmo::core::point2f origin(place.x + desc.offset.x + picture_->GetPosition().x,
                                      place.y + desc.offset.y + picture_->GetPosition().y);
    velmo::core::point2f at = Deviated(origin, deviation);
    auto sprite = MakePuzzleSprite(desc.sprite, at.x, at.y, false);
    const velmo::core::rect2f bounds = picture_->UpdateBoundRect();
    // Five spots are tested: the first one and four redrawn ones. A spot fits when the sprite's
    // bounds lie inside the picture's and overlap no item already in current_; fading items are
    // not checked. If none fits, the sprite is dropped.
    for (int check = 0; check < 5; ++check) {
        const velmo::core::rect2f& rect = sprite->UpdateBoundRect();
        bool fits = rect.left >= bounds.left && rect.top >= bounds.top && rect.right <= bounds.right &&
                    rect.bottom <= bounds.bottom;
        for (std::size_t i = 0; fits && i < current_.size(); ++i)
            fits = !rect.intersects(current_[i].sprite->UpdateBoundRect());
        if (fits) {
            AddCurrent(item, std::move(sprite));
            return true;
        }
        at = Deviated(origin, deviation);
        sprite->Move(at.x, at.y);
    }
    return false;
}

bool CSearchPuzzleWidget::LayOutStage()
{
    // The lists are emptied even when false is returned, so a failed stage shows nothing, which
    // EndWithoutPair relies on.
    current_.clear();
    current_kinds_.clear();
    const PuzzleDesc& desc = GetDescription();
    if (layouts_.empty())
        return false;
    // A layout is drawn anew for each stage, so the same one can repeat.
    layout_ = DrawIndex(layouts_.size());
    const SearchLayout& layout = layouts_[layout_];
    std::vector<std::size_t> free_places(layout.places.size());
    for (std::size_t i = 0; i < free_places.size(); ++i)
        free_places[i] = i;
    std::vector<std::size_t> free_items;
    std::vector<std::size_t> candidates;
    // free_items holds every description item, while candidates holds only those not yet a pair
    // since DoBuild. With three items and pairs {0, 2} already used, the only candidate is 1; the
    // stage after that has none.
    for (std::size_t i = 0; i < desc.search_items.size(); ++i) {
        free_items.push_back(i);
        if (used_pair_items_.count(i) == 0)
            candidates.push_back(i);
    }
    // The pair is drawn among the items not used as a pair yet; when none is
    // left, or the layout has fewer than two places, there is no pair.
    if (candidates.empty() || free_places.size() < 2)
        return false;
    const std::size_t pair = candidates[DrawIndex(candidates.size())];
    // The pair counts as used as soon as it is drawn, even if its placement falls back below.
    used_pair_items_.insert(pair);
    free_items.erase(std::find(free_items.begin(), free_items.end(), pair));

    const auto place_of = [&](std::size_t index) {
        return layout.places[index];
    };
    // Ten tries each draw two places independently and skip equal draws. The two places must
    // differ by at least the minimum on each axis and by the minimum straight distance. Example:
    // (40, 60) and (140, 60) give dx = 100 and dy = 0, so with x 80, y 0 and distance 120 they
    // fail because 100 < 120.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::size_t i = free_places[DrawIndex(free_places.size())];
        const std::size_t j = free_places[DrawIndex(free_places.size())];
        if (i == j)
            continue;
        const float dx = std::fabs(place_of(i).x - place_of(j).x);
        const float dy = std::fabs(place_of(i).y - place_of(j).y);
        if (dx < layout.min_pair_x_diff || dy < layout.min_pair_y_diff ||
            std::sqrt(dx * dx + dy * dy) < layout.min_pair_distance)
            continue;
        // If only the first of the two placements succeeds, its sprite stays in current_; the size
        // and kind check below catches those stray entries.
        if (!PlaceItem(pair, place_of(i), layout.pos_deviation) || !PlaceItem(pair, place_of(j), layout.pos_deviation))
            continue;
        // The places are freed only on success, so the fallback still has at least two free
        // places.
        free_places.erase(std::find(free_places.begin(), free_places.end(), i));
        free_places.erase(std::find(free_places.begin(), free_places.end(), j));
        break;
    }
    // The fallback puts the pair at two random free places with the deviation only, without the
    // distance, bounds or overlap checks.
    if (current_.size() != 2 || current_kinds_[0] != pair || current_kinds_[1] != pair) {
        current_.clear();
        current_kinds_.clear();
        for (int k = 0; k < 2; ++k) {
            const PuzzleSearchItemDesc& item = desc.search_items[pair];
            const velmo::core::point2f place = place_of(TakeRandom(free_places));
            const velmo::core::point2f at = Deviated(
                velmo::core::point2f(place.x + item.offset.x + picture_->GetPosition().x,
                                     place.y + item.offset.y + picture_->GetPosition().y),
                layout.pos_deviation);
            AddCurrent(pair, MakePuzzleSprite(item.sprite, at.x, at.y, false));
        }
    }
    // Items come in random order, and each one uses up random places until one fits. Places that
    // fail are lost, so some items may not show; no item shows more than once.
    while (!free_items.empty() && !free_places.empty()) {
        const std::size_t item = TakeRandom(free_items);
        while (!free_places.empty() && !PlaceItem(item, place_of(TakeRandom(free_places)), layout.pos_deviation)) {
        }
    }
    // true guarantees the pair at current_[0] and current_[1].
    return true;
}

void CSearchPuzzleWidget::Select(std::shared_ptr<velmo::AEmitter>& emitter, std::size_t item)
{
    const velmo::core::point2f& at = current_[item].sprite->GetPosition();
    const float x = at.x + item_select_offset_.x;
    const float y = at.y + item_select_offset_.y;
    // One emitter per selection slot is reused: it is moved to the item plus the offset and
    // replayed. It is made only when absent and may stay null.
    if (emitter) {
        emitter->Offset(x, y, false);
        emitter->Play(false);
    } else {
        emitter = NewEmitter(item_select_, x, y);
    }
    PlaySelectSound();
}

void CSearchPuzzleWidget::DoPressMainButton()
{
    // Only in SEARCH_WAITING, so no click counts during matching, stage changes or the end.
    if (search_state_ != SEARCH_WAITING || !velmo::kernel_mouse.is_available())
        return;
    const velmo::core::point2f pointer = velmo::kernel_mouse->GetPos();
    std::int64_t hit = -1;
    // Overlapping items resolve to the lowest index, which puts the pair ahead of the other items.
    for (std::size_t i = 0; i < current_.size() && hit < 0; ++i)
        if (current_[i].sprite->HitTest(0, pointer.x, pointer.y))
            hit = static_cast<std::int64_t>(i);
    if (hit < 0)
        return;
    if (first_selection_ < 0) {
        Select(first_select_emitter_, static_cast<std::size_t>(hit));
        first_selection_ = hit;
    } else if (hit == first_selection_) {
        if (first_select_emitter_)
            first_select_emitter_->Stop();
        first_selection_ = -1;
    } else {
        Select(second_select_emitter_, static_cast<std::size_t>(hit));
        second_selection_ = hit;
        match_ms_ = Milliseconds(item_matching_duration_);
        match_timer_.restart();
        search_state_ = SEARCH_MATCHING;
    }
}

void CSearchPuzzleWidget::StartDisappearing()
{
    // The found layout leaves the current list at once, so that each item
    // is updated, and fades, once per frame.
    disappearing_ = current_;
    current_.clear();
    current_kinds_.clear();
    const std::vector<PuzzleDisappearDesc>& disappears = GetDescription().disappears;
    for (SearchItem& item : disappearing_) {
        // Transparency goes from 0 to 1 to fade the items out, the reverse of StartAppearing. Each
        // item drops its old emitter and, when the description lists disappear effects, gets one
        // drawn at random.
        item.sprite->SetTransparency(0.0f);
        item.sprite->AttachEffect(CTransparencyEffect::OneShot(item_disappear_duration_, 0.0f, 1.0f));
        item.emitter.reset();
        if (disappears.empty())
            continue;
        const PuzzleDisappearDesc& effect = disappears[DrawIndex(disappears.size())];
        const velmo::core::point2f& at = item.sprite->GetPosition();
        item.emitter = NewEmitter(effect.emitter, at.x + effect.offset.x, at.y + effect.offset.y);
    }
}

void CSearchPuzzleWidget::StartAppearing()
{
    for (SearchItem& item : current_) {
        item.sprite->SetTransparency(1.0f);
        // New items start fully transparent and fade in, each with the appear emitter at its
        // position plus the offset.
        item.sprite->AttachEffect(CTransparencyEffect::OneShot(item_appear_duration_, 1.0f, 0.0f));
        const velmo::core::point2f& at = item.sprite->GetPosition();
        item.emitter = NewEmitter(item_appear_, at.x + item_appear_offset_.x, at.y + item_appear_offset_.y);
    }
}

void CSearchPuzzleWidget::Judge()
{
    // The pair sits at indices 0 and 1, so the two choices match only when they are exactly those,
    // in either order.
    const bool found = (first_selection_ == 0 && second_selection_ == 1) ||
                       (first_selection_ == 1 && second_selection_ == 0);
    first_selection_ = second_selection_ = -1;
    if (!found) {
        Queue(item_mismatch_);
        search_state_ = SEARCH_WAITING;
        return;
    }
    PlayItemSolvedSound();
    StartDisappearing();
    Queue(layout_disappearing_);
    // With stage_count_ 3, the first find gives stage_ 1 < 3 and a new stage; the third gives 3
    // and the last fade.
    ++stage_;
    if (static_cast<std::uint64_t>(stage_) < stage_count_) {
        // The new layout comes after item_appear_delay_, while the found items are still fading.
        appear_ms_ = Milliseconds(item_appear_delay_);
        appear_timer_.restart();
        search_state_ = SEARCH_NEXT_STAGE;
        return;
    }
    search_state_ = SEARCH_LAST_FADE;
    // OnSolved is called only while the base has not reached PUZZLE_SOLVED.
    if (GetState() < PUZZLE_SOLVED)
        OnSolved();
}

void CSearchPuzzleWidget::EndWithoutPair()
{
    // No items fade here; the last fade only waits for whatever disappearing_ still holds before
    // Finish.
    current_.clear();
    current_kinds_.clear();
    search_state_ = SEARCH_LAST_FADE;
    if (GetState() < PUZZLE_SOLVED)
        OnSolved();
}

bool CSearchPuzzleWidget::IsItemBusy(const SearchItem& item)
{
    // An item is busy while its sprite has a running effect or its emitter is alive.
    return item.sprite->IsAnyPlaying() || (item.emitter && item.emitter->IsAlive());
}

bool CSearchPuzzleWidget::DoUpdate(float dt)
{
    picture_->Update(dt);
    // Every list and emitter updates each frame, whatever the state, so fades and particles keep
    // running during matching and stage changes.
    for (std::vector<SearchItem>* list : {&current_, &disappearing_})
        for (SearchItem& item : *list) {
            item.sprite->Update(dt);
            if (item.emitter)
                item.emitter->Update(dt);
        }
    for (const auto& emitter : {first_select_emitter_, second_select_emitter_})
        if (emitter)
            emitter->Update(dt);

    switch (search_state_) {
    case SEARCH_BUILT:
        if (GetOpenState() == OPENED) {
            search_state_ = SEARCH_WAITING;
            // Fewer than two items means no stages or no pair could be laid out, so the puzzle
            // ends at once.
            if (current_.size() < 2)
                EndWithoutPair();
        }
        break;
    case SEARCH_MATCHING:
        if (match_timer_.time() >= match_ms_) {
            match_timer_.stop();
            for (const auto& emitter : {first_select_emitter_, second_select_emitter_})
                if (emitter)
                    emitter->Stop();
            Judge();
        }
        break;
    case SEARCH_NEXT_STAGE:
        // SEARCH_NEXT_STAGE has two phases. While the appear timer runs, it waits for the delay
        // and then lays out the next stage. Once the timer has stopped, it waits until every item
        // is idle, drops the faded ones and accepts clicks again.
        if (!appear_timer_.is_stopped() && appear_timer_.time() >= appear_ms_) {
            appear_timer_.stop();
            if (LayOutStage())
                StartAppearing();
            else
                EndWithoutPair();
        } else if (appear_timer_.is_stopped() && std::none_of(current_.begin(), current_.end(), IsItemBusy) &&
                   std::none_of(disappearing_.begin(), disappearing_.end(), IsItemBusy)) {
            disappearing_.clear();
            search_state_ = SEARCH_WAITING;
        }
        break;
    case SEARCH_LAST_FADE:
        // After the fades, the selection emitters are released and Finish tells the base the
        // closing is over; SEARCH_ENDED then does nothing.
        if (std::none_of(disappearing_.begin(), disappearing_.end(), IsItemBusy)) {
            disappearing_.clear();
            first_select_emitter_.reset();
            second_select_emitter_.reset();
            Finish();
            search_state_ = SEARCH_ENDED;
        }
        break;
    default:
        break;
    }
    // The widget always stays alive; its end is signalled through Finish and the listener.
    return true;
}

std::int64_t CSearchPuzzleWidget::GetRoundsLeft() const
{
    if (search_state_ == SEARCH_LAST_FADE || search_state_ == SEARCH_ENDED)
        return 0;
    // A stage_ below zero, as before the first build, counts as zero found: stage_count_ 3 with
    // stage_ 1 gives 2.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(stage_count_) - std::max<std::int64_t>(stage_, 0));
}

void CSearchPuzzleWidget::DoSolve()
{
    // Without a pair on show there is nothing to solve, so the call does nothing.
    if (current_.size() < 2)
        return;
    // This makes Judge's increment reach stage_count_ and end the puzzle: with 3 stages stage_
    // becomes 2, then Judge makes it 3.
    stage_ = static_cast<std::int64_t>(stage_count_) - 1;
    // The pair is selected as if clicked, replacing any choices the player has made, and goes
    // through the same matching delay.
    Select(first_select_emitter_, 0);
    Select(second_select_emitter_, 1);
    first_selection_ = 0;
    second_selection_ = 1;
    match_ms_ = Milliseconds(item_matching_duration_);
    match_timer_.restart();
    search_state_ = SEARCH_MATCHING;
}

void CSearchPuzzleWidget::DoRender()
{
    // Drawn bottom to top: picture, colour picture, current items, then fading items, with the
    // selection emitters over everything.
    picture_->Render();
    RenderColorPicture();
    for (const std::vector<SearchItem>* list : {&current_, &disappearing_})
        for (const SearchItem& item : *list) {
            item.sprite->Render();
            if (item.emitter)
                item.emitter->Render();
        }
    for (const auto& emitter : {first_select_emitter_, second_select_emitter_})
        if (emitter)
            emitter->Render();
}
