#include "kernel/graphics/impl/frame_damage.h"

#include <algorithm>
#include <cstring>

namespace velmo::kernel_impl {

std::uint64_t MixBytes(std::uint64_t hash, const void* bytes, std::size_t size)
{
    constexpr std::uint64_t prime = 0x100000001b3ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (; size >= 8; size -= 8, p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * prime;
    }
    for (; size > 0; --size, ++p)
        hash = (hash ^ *p) * prime;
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

PixelBox Boxes(const DrawnBatch* items, std::size_t from, std::size_t to)
{
    PixelBox box;
    for (std::size_t i = from; i < to; ++i)
        box = Union(box, items[i].box);
    return box;
}

PixelBox Damage(const DrawnBatch* shown, std::size_t shown_size, const DrawnBatch* next, std::size_t next_size)
{
    const Runs runs = CommonRuns(shown, shown_size, next, next_size);
    return Union(Boxes(shown, runs.head, shown_size - runs.tail), Boxes(next, runs.head, next_size - runs.tail));
}

} // namespace

PixelBox FrameDamage(const DrawnFrame& shown, const DrawnFrame& next)
{
    const std::vector<DrawnBatch>& a = shown.batches;
    const std::vector<DrawnBatch>& b = next.batches;
    const Runs runs = CommonRuns(a.data(), a.size(), b.data(), b.size());
    const std::size_t a_end = a.size() - runs.tail, b_end = b.size() - runs.tail;
    if (a_end - runs.head != b_end - runs.head)
        return Union(Boxes(a.data(), runs.head, a_end), Boxes(b.data(), runs.head, b_end));
    // As many on each side: batch against batch.
    PixelBox damage;
    for (std::size_t i = runs.head; i < a_end; ++i) {
        const DrawnBatch& was = a[i];
        const DrawnBatch& is = b[i];
        if (was == is)
            continue;
        const bool parts_known = was.parts != 0 && is.parts != 0 &&
                                 was.first_part + was.parts <= shown.parts.size() &&
                                 is.first_part + is.parts <= next.parts.size();
        if (was.setting == is.setting && parts_known)
            damage = Union(damage, Damage(shown.parts.data() + was.first_part, was.parts,
                                          next.parts.data() + is.first_part, is.parts));
        else
            damage = Union(damage, Union(was.box, is.box));
    }
    return damage;
}

} // namespace velmo::kernel_impl
