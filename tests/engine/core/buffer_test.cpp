// The reference-counted byte block.
#include "core/buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using velmo::core::buffer;

TEST(Buffer, ConstructionReserves)
{
    // The second argument is the capacity, which may exceed the size.
    buffer b(4, 16);
    EXPECT_EQ(b.size(), 4u);
    EXPECT_EQ(b.capacity(), 16u);
    buffer none;
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.capacity(), 0u);
    EXPECT_EQ(none.data(), nullptr);
}

TEST(Buffer, GrowKeepsContentAndShrinkKeepsCapacity)
{
    buffer b(4);
    const unsigned char start[] = {1, 2, 3, 4};
    std::memcpy(b.data(), start, 4);

    // Passing true keeps the existing bytes, and growing past the capacity makes the capacity
    // exactly the new size.
    b.resize(10, true);
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(b.capacity(), 10u);
    EXPECT_EQ(std::memcmp(b.data(), start, 4), 0) << "first four bytes kept";

    const unsigned char* before = b.data();
    // Shrinking leaves the capacity and the block in place, so growing back up to 10 needs no
    // move.
    b.resize(2, true);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b.capacity(), 10u);
    EXPECT_EQ(b.data(), before) << "nothing moves within the capacity";
    EXPECT_EQ(b.data()[1], 2);

    b.resize(10, true);
    EXPECT_EQ(b.data(), before);
    EXPECT_EQ(b.size(), 10u);
}

TEST(Buffer, GrowthAsAWriterUsesIt)
{
    // A writer grows to position + length before each copy.
    buffer b;
    std::size_t position = 0;
    for (int i = 0; i < 100; ++i) {
        const unsigned char chunk[3] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i + 1),
                                        static_cast<unsigned char>(i + 2)};
        // resize returns the data pointer, possibly moved, so the copy lands at position within
        // the current block.
        std::memcpy(b.resize(position + 3, true) + position, chunk, 3);
        position += 3;
    }
    ASSERT_EQ(b.size(), 300u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(b.data()[3 * i + 2], static_cast<unsigned char>(i + 2)) << "chunk " << i;
}

TEST(Buffer, GrowWithoutKeep)
{
    buffer b(4);
    b.resize(10, false);
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(b.capacity(), 10u);
    // A zero size keeps the storage, and only clear releases it.
    b.resize(0, false);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.capacity(), 10u);
    b.clear();
    EXPECT_EQ(b.capacity(), 0u);
    EXPECT_EQ(b.data(), nullptr);
}

TEST(Buffer, ReferenceCountDeletes)
{
    static bool destroyed = false;
    struct watched : buffer {
        // This override only compiles if buffer's destructor is virtual, and it records that the
        // object was deleted.
        ~watched() override { destroyed = true; }
    };
    destroyed = false;
    {
        velmo::core::dynamic_interface<watched> first(new watched);
        // Copying the holder adds a reference; after reset, the count of 1 keeps the object alive
        // until second leaves the scope.
        velmo::core::dynamic_interface<watched> second = first;
        EXPECT_EQ(first->ref_count(), 2u);
        first.reset();
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);

    destroyed = false;
    auto* never_referenced = new watched;
    // Release on an object never referenced returns 0 and deletes it.
    EXPECT_EQ(never_referenced->Release(), 0u);
    EXPECT_TRUE(destroyed) << "a release at count 0 deletes";
}

} // namespace
