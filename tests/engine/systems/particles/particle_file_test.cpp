// The particle file's reader against what the writer makes, and against
// damaged copies of it.
#include "particles_fixture.h"

#include <cstring>

namespace velmo::test {
namespace {

// Builds two emitters over two folders. The first sits in "small", whose parent is "effects". The
// second is in no folder, loops, has the position-mode flag and gets a second, intense layer with
// its own third colour. A second image names an outside file instead of carrying pixels.
particles::File Sample()
{
    particles::File file = OneEmitter("burst", 5);
    file.folders.push_back({"effects", particles::no_folder});
    file.folders.push_back({"small", 0});
    file.emitters[0].folder = 1;
    particles::Emitter second = file.emitters[0];
    second.name = "trail";
    second.folder = particles::no_folder;
    second.flags = particles::EMITTER_LOOP | particles::EMITTER_POSITION_MODE;
    second.layers.push_back(second.layers[0]);
    second.layers[1].flags = particles::LAYER_INTENSE;
    second.layers[1].color[2] = 0x123456;
    file.emitters.push_back(second);
    particles::Image named;
    named.name = "outside";
    named.file = "pictures/dot.png";
    named.width = named.height = 8;
    named.encoding = particles::IMAGE_ENCODED;
    file.images.push_back(named);
    return file;
}

// Checks a field of each kind that Sample sets, folder paths included, then that writing what was
// read gives back the very bytes, so no field is lost or reordered between reader and writer.
TEST(ParticleFile, WhatTheWriterMakesReadsBack)
{
    const particles::File written = Sample();
    const std::string bytes = Bytes(written);
    particles::File read;
    std::string error;
    ASSERT_TRUE(particles::ReadFile(bytes.data(), bytes.size(), read, error)) << error;
    ASSERT_EQ(read.emitters.size(), 2u);
    EXPECT_EQ(read.emitters[1].layers[1].color[2], 0x123456u);
    EXPECT_EQ(read.emitters[1].layers[1].flags, particles::LAYER_INTENSE);
    EXPECT_EQ(read.emitters[1].flags, particles::EMITTER_LOOP | particles::EMITTER_POSITION_MODE);
    EXPECT_EQ(particles::FolderPath(read, read.emitters[0].folder), "effects/small");
    EXPECT_EQ(read.images[1].file, "pictures/dot.png");
    // The first image comes from OneEmitter: 4 x 4 pixels of 4 bytes each, so 64 bytes.
    EXPECT_EQ(read.images[0].data.size(), 64u);
    EXPECT_EQ(Bytes(read), bytes) << "read and written again: the same bytes";
}

TEST(ParticleFile, EveryTruncationIsRefused)
{
    const std::string bytes = Bytes(Sample());
    // Tries each proper prefix, down to the empty one. Each must fail, leave the File without
    // emitters or images, and put a reason in error.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        particles::File read;
        std::string error;
        EXPECT_FALSE(particles::ReadFile(bytes.data(), size, read, error)) << "cut at " << size;
        EXPECT_TRUE(read.emitters.empty() && read.images.empty()) << "cut at " << size;
        EXPECT_FALSE(error.empty());
    }
}

// A damage: a byte offset in the sample's bytes and the value written there.
struct Damage {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

TEST(ParticleFile, DamagedFieldsAreRefused)
{
    const std::string good = Bytes(Sample());
    // Offsets follow the layout: header 20, folder "effects" 2+7+4 = 13,
    // folder "small" 2+5+4 = 11, then the first emitter's name (2+5).
    const std::size_t emitter = 20 + 13 + 11;
    // Worked: emitter = 20 + 13 + 11 = 44. After its 7-byte name come folder, flags and three
    // floats, so fields = 44 + 7 + 4 + 4 + 12 = 71 is where the layer count sits, and layer = 75
    // starts the first layer.
    const std::size_t fields = emitter + 7 + 4 + 4 + 12; // after flags, duration, step, warm-up
    const std::size_t layer = fields + 4;
    // Counts and indices are little-endian 4-byte values, so {9, 0, 0, 0} is 9. "parent after its
    // child" sets the parent of "effects", 9 bytes into its entry, to folder 1. "negative
    // duration" writes the highest byte of the duration float, which holds its sign bit. Four 0xFF
    // bytes make a NaN float, and 0xFFFF as a 2-byte length runs past the end of the data.
    const Damage damages[] = {
        {"magic", 0, {'X'}},
        {"version", 4, {2}},
        {"folder count beyond the data", 8, {0xFF, 0xFF, 0xFF, 0x0F}},
        {"emitter count beyond the data", 12, {0xFF, 0xFF, 0, 0}},
        {"parent after its child", 20 + 9, {1, 0, 0, 0}},
        {"emitter folder out of range", emitter + 7, {9, 0, 0, 0}},
        {"no layers", fields, {0, 0, 0, 0}},
        {"too many layers", fields, {17, 0, 0, 0}},
        {"negative duration", emitter + 7 + 8 + 3, {0xBF}},
        {"image out of range", layer, {7, 0, 0, 0}},
        {"life of zero", layer + 6 * 4, {0, 0, 0, 0}},
        {"not a number", layer + 3 * 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"string longer than the data", emitter, {0xFF, 0xFF}},
    };
    for (const Damage& d : damages) {
        std::string bad = good;
        // Guards the table itself: a damage past the end would write outside the copy.
        ASSERT_LE(d.offset + d.bytes.size(), bad.size()) << d.what;
        std::memcpy(&bad[d.offset], d.bytes.data(), d.bytes.size());
        particles::File read;
        std::string error;
        EXPECT_FALSE(particles::ReadFile(bad.data(), bad.size(), read, error)) << d.what;
        EXPECT_TRUE(read.emitters.empty()) << d.what;
    }
    particles::File read;
    std::string error;
    // One byte more than the writer makes must also be refused, so the data has to end right after
    // the last image.
    const std::string longer = good + '\0';
    EXPECT_FALSE(particles::ReadFile(longer.data(), longer.size(), read, error)) << "a byte after the last image";
}

} // namespace
} // namespace velmo::test
