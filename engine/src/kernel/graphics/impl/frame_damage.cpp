#include "kernel/graphics/impl/frame_damage.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmo::kernel_impl {

namespace {

// A product carries a bit only upwards: a change in a word's high bits alone
// (a vertex colour's alpha) would reach only the hash's high bits, where the
// same change in each of a quad's four vertices can cancel out.  Turning the
// mixed value first brings those bits down, for the product to carry them up
// through the whole hash.
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t Step(std::uint64_t hash, std::uint64_t word)
{
    const std::uint64_t mixed = hash ^ word;
    return ((mixed << 23) | (mixed >> 41)) * kPrime;
}

} // namespace

std::uint64_t MixBytes(std::uint64_t hash, const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (; size >= 8; size -= 8, p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        hash = Step(hash, word);
    }
    for (; size > 0; --size, ++p)
        hash = Step(hash, *p);
    return hash;
}

PixelBox Union(const PixelBox& a, const PixelBox& b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

PixelBox Clip(const PixelBox& box, const PixelBox& bounds)
{
    PixelBox out{std::max(box.left, bounds.left), std::max(box.top, bounds.top), std::min(box.right, bounds.right),
                 std::min(box.bottom, bounds.bottom)};
    return out.Empty() ? PixelBox{} : out;
}

namespace {

// The common head and tail of two runs, and the part of each between them.
struct Runs {
    std::size_t head = 0;
    std::size_t tail = 0;
};

Runs CommonRuns(const DrawnBatch* shown, std::size_t shown_size, const DrawnBatch* next, std::size_t next_size)
{
    // A pixel outside every differing batch is drawn by the same batches in
    // the same order in both frames: the common head, then the common tail.
    Runs runs;
    const std::size_t shorter = std::min(shown_size, next_size);
    while (runs.head < shorter && shown[runs.head] == next[runs.head])
        ++runs.head;
    while (runs.tail < shorter - runs.head &&
           shown[shown_size - 1 - runs.tail] == next[next_size - 1 - runs.tail])
        ++runs.tail;
    return runs;
}

// Adds where each of the items from..to lies.
void AddBoxes(DamageRegion& damage, const DrawnBatch* items, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        damage.Add(items[i].box);
}

// How far after `from` (before `end`, at most kLookAhead on) `item` comes
// in `items`; 0 when it does not.
constexpr std::size_t kLookAhead = 8;

std::size_t Ahead(const DrawnBatch& item, const DrawnBatch* items, std::size_t from, std::size_t end)
{
    for (std::size_t k = 1; k <= kLookAhead && from + k < end; ++k)
        if (items[from + k] == item)
            return k;
    return 0;
}

// Between the common runs of two lists of batches (or of parts): where as
// many are on each side, the pairs that differ (`pair` adds those).  Else
// the two lists are matched in order, item by equal item: what came in or
// went (up to kLookAhead in a row) adds where it lies, two that differ where
// neither came in nor went are a pair.  A pixel outside all these is drawn
// by the same matched items in the same order in both frames.
template <class Pair>
void AddDamage(DamageRegion& damage, const DrawnBatch* shown, std::size_t shown_size, const DrawnBatch* next,
               std::size_t next_size, Pair pair)
{
    const Runs runs = CommonRuns(shown, shown_size, next, next_size);
    const std::size_t shown_end = shown_size - runs.tail, next_end = next_size - runs.tail;
    if (shown_end - runs.head == next_end - runs.head) {
        for (std::size_t i = runs.head; i < shown_end; ++i)
            if (!(shown[i] == next[i]))
                pair(shown[i], next[i]);
        return;
    }
    std::size_t i = runs.head, j = runs.head;
    while (i < shown_end && j < next_end) {
        if (shown[i] == next[j]) {
            ++i;
            ++j;
            continue;
        }
        const std::size_t came = Ahead(shown[i], next, j, next_end);
        const std::size_t went = Ahead(next[j], shown, i, shown_end);
        if (came != 0 && (went == 0 || came <= went)) {
            AddBoxes(damage, next, j, j + came);
            j += came;
        } else if (went != 0) {
            AddBoxes(damage, shown, i, i + went);
            i += went;
        } else {
            pair(shown[i], next[j]);
            ++i;
            ++j;
        }
    }
    AddBoxes(damage, shown, i, shown_end);
    AddBoxes(damage, next, j, next_end);
}

} // namespace

namespace {

// The parts of `box` outside `hole`, as up to four boxes: the rows above and
// below it across the whole of `box`, and beside it in its rows.
void AddOutside(const PixelBox& box, const PixelBox& hole, std::vector<PixelBox>& out)
{
    const PixelBox inside = Clip(box, hole);
    if (inside.Empty()) {
        out.push_back(box);
        return;
    }
    const PixelBox pieces[] = {{box.left, box.top, box.right, inside.top},
                               {box.left, inside.bottom, box.right, box.bottom},
                               {box.left, inside.top, inside.left, inside.bottom},
                               {inside.right, inside.top, box.right, inside.bottom}};
    for (const PixelBox& piece : pieces)
        if (!piece.Empty())
            out.push_back(piece);
}

} // namespace

bool PairwiseDisjoint(const std::vector<PixelBox>& boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].Empty())
            return false;
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (!Clip(boxes[i], boxes[j]).Empty())
                return false;
    }
    return true;
}

void DamageRegion::Add(const PixelBox& box)
{
    if (box.Empty())
        return;
    // Merged with every box held that one box would cost less than two
    // with, until none is left to merge (a merged box may reach another).
    PixelBox adding = box;
    for (std::size_t i = 0; i < boxes_.size();) {
        const PixelBox& held = boxes_[i];
        const PixelBox both = Union(adding, held);
        if (both.Area() <= adding.Area() + held.Area() + kBoxCost) {
            adding = both;
            boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    // What still overlaps a box held (long boxes crossing far out) adds only
    // its pixels outside them, in pieces: a pixel drawn in two boxes would
    // be blended twice.
    std::vector<PixelBox> pieces{adding}, rest;
    for (const PixelBox& held : boxes_) {
        rest.clear();
        for (const PixelBox& piece : pieces)
            AddOutside(piece, held, rest);
        pieces.swap(rest);
    }
    boxes_.insert(boxes_.end(), pieces.begin(), pieces.end());
    if (boxes_.size() > limit_) {
        const PixelBox bounds = Bounds();
        boxes_.assign(1, bounds);
    }
    assert(PairwiseDisjoint(boxes_));
}

void DamageRegion::ClipTo(const PixelBox& bounds)
{
    // The parts of disjoint boxes are disjoint.
    std::vector<PixelBox> clipped;
    for (const PixelBox& box : boxes_) {
        const PixelBox inside = Clip(box, bounds);
        if (!inside.Empty())
            clipped.push_back(inside);
    }
    boxes_.swap(clipped);
}

PixelBox DamageRegion::Bounds() const
{
    PixelBox bounds;
    for (const PixelBox& box : boxes_)
        bounds = Union(bounds, box);
    return bounds;
}

long DamageRegion::Area() const
{
    long area = 0;
    for (const PixelBox& box : boxes_)
        area += box.Area();
    return area;
}

DamageRegion FrameDamage(const DrawnFrame& shown, const DrawnFrame& next, std::size_t limit)
{
    DamageRegion damage(limit);
    const auto part_pair = [&damage](const DrawnBatch& was, const DrawnBatch& is) {
        damage.Add(was.box);
        damage.Add(is.box);
    };
    const auto batch_pair = [&](const DrawnBatch& was, const DrawnBatch& is) {
        const bool parts_known = was.parts != 0 && is.parts != 0 &&
                                 was.first_part + was.parts <= shown.parts.size() &&
                                 is.first_part + is.parts <= next.parts.size();
        if (was.setting == is.setting && parts_known) {
            AddDamage(damage, shown.parts.data() + was.first_part, was.parts, next.parts.data() + is.first_part,
                      is.parts, part_pair);
        } else {
            damage.Add(was.box);
            damage.Add(is.box);
        }
    };
    AddDamage(damage, shown.batches.data(), shown.batches.size(), next.batches.data(), next.batches.size(),
              batch_pair);
    return damage;
}

} // namespace velmo::kernel_impl
