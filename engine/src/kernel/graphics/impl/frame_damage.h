// What changed between two screen frames, from the batches each drew.
//
// Each batch of a screen frame is kept as a key (everything that decides its
// pixels: vertices, texture, state, transforms) and the window pixels it may
// touch.  Two frames that draw the same keys in the same order have the same
// pixels; where they differ, only the pixels under the batches that differ
// can change, so the next frame needs drawing there alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo::kernel_impl {

// Window pixels, top-left origin; right and bottom are exclusive.  Empty when
// right <= left or bottom <= top.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    long Area() const { return Empty() ? 0 : static_cast<long>(right - left) * (bottom - top); }
    bool operator==(const PixelBox& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// Mixes bytes into a running hash (FNV-style, a word at a time, turned
// before each product so that every bit reaches the whole hash: a frame's
// vertices are hashed each frame, so this must cost little beside drawing
// them).  Start from kHashStart.
constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;
std::uint64_t MixBytes(std::uint64_t hash, const void* bytes, std::size_t size);
template <class T>
std::uint64_t Mix(std::uint64_t hash, const T& value)
{
    return MixBytes(hash, &value, sizeof value);
}

// The smallest box holding both; an empty box adds nothing.
PixelBox Union(const PixelBox& a, const PixelBox& b);
// The part of `box` inside `bounds`.
PixelBox Clip(const PixelBox& box, const PixelBox& bounds);

// One batch, or one part of a batch (a quad).  A batch of parts also keeps
// the key of its settings alone (`setting`) and where its parts lie in its
// frame's part list: two batches with the same settings differ only where
// their parts do.
struct DrawnBatch {
    std::uint64_t key = 0;
    PixelBox box;
    std::uint64_t setting = 0;
    std::uint32_t first_part = 0;
    std::uint32_t parts = 0;

    bool operator==(const DrawnBatch& other) const { return key == other.key && box == other.box; }
};

// What a screen frame drew: its batches in order, and the parts of those
// batches that have them.
struct DrawnFrame {
    std::vector<DrawnBatch> batches;
    std::vector<DrawnBatch> parts;

    void Clear()
    {
        batches.clear();
        parts.clear();
    }
    bool operator==(const DrawnFrame& other) const { return batches == other.batches; }
};

// Whether no two of `boxes` share a pixel, and none is empty.
bool PairwiseDisjoint(const std::vector<PixelBox>& boxes);

// The pixels that may differ between two frames, as a few boxes: changes far
// apart stay apart, so each is drawn and shown on its own.  A box added that
// overlaps or lies close to one held is merged with it when one box would
// cost less than two: every box costs its pixels and `kBoxCost` more (its
// own scissored pass over the scene's draws and its own copy to the
// window).  What a box added still shares with the boxes held is left out
// of it: it adds its other pixels, split into as few boxes as that takes.
// Past `limit` boxes they fall back to their bounding box.
//
// The boxes held are pairwise disjoint, always (checked in debug builds): a
// patched frame draws each of its batches once in every box, so a pixel
// under two boxes would be drawn twice, and a translucent quad over it
// blended twice.
class DamageRegion {
public:
    static constexpr long kBoxCost = 8192;
    static constexpr std::size_t kDefaultLimit = 4;

    explicit DamageRegion(std::size_t limit = kDefaultLimit) : limit_(limit == 0 ? 1 : limit) {}

    // Adds the pixels of `box`; an empty box adds nothing.
    void Add(const PixelBox& box);
    // Keeps only the pixels inside `bounds`.
    void ClipTo(const PixelBox& bounds);

    bool Empty() const { return boxes_.empty(); }
    const std::vector<PixelBox>& Boxes() const { return boxes_; }
    // The smallest box holding them all.
    PixelBox Bounds() const;
    // The pixels of the boxes.
    long Area() const;

private:
    std::vector<PixelBox> boxes_;
    std::size_t limit_;
};

// The pixels that may differ between a frame that drew `shown` and one that
// draws `next`: the boxes of the batches between their common first and last
// runs (those draw the same pixels over the same ground in both).  Where the
// runs between hold as many batches on each side, only the pairs that differ
// count; else the batches between are matched in order, and those that came
// in or went count with the pairs that differ.  A pair with the same
// settings counts only its parts that differ, found the same way.  A batch
// or part that changed adds where it was and where it is.  Empty when the
// frames draw the same.  `limit`: the most boxes (see DamageRegion).
DamageRegion FrameDamage(const DrawnFrame& shown, const DrawnFrame& next,
                         std::size_t limit = DamageRegion::kDefaultLimit);

} // namespace velmo::kernel_impl
