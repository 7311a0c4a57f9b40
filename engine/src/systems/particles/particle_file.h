// The particle file: folders of named emitters and their images, as the
// particle layer reads them and tools/particles writes them.  The byte layout
// is described in particle_file.txt beside this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo::particles {

constexpr std::uint32_t no_folder = 0xFFFFFFFFu;
constexpr std::uint32_t max_layers = 16;

enum EmitterFlags : std::uint8_t {
    EMITTER_LOOP = 1,
    EMITTER_INTERPOLATION = 2,
    EMITTER_POSITION_MODE = 4,
    EMITTER_DIRECTION_MODE = 8,
};

enum LayerFlags : std::uint32_t { LAYER_INTENSE = 1 };

// One stream of particles: one image and one blending.
struct Layer {
    std::uint32_t image = 0;
    std::uint32_t flags = 0;
    float delay = 0.0f;
    float rate = 0.0f;
    std::uint32_t burst = 0;
    std::uint32_t max_particles = 256;
    float life_min = 1000.0f, life_max = 1000.0f;
    float speed_min = 0.0f, speed_max = 0.0f;
    float direction = 0.0f, spread = 360.0f;
    float gravity_x = 0.0f, gravity_y = 0.0f;
    float radius = 0.0f;
    float size[3] = {16.0f, 16.0f, 16.0f};
    float spin_min = 0.0f, spin_max = 0.0f;
    std::uint32_t color[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    float alpha[3] = {1.0f, 1.0f, 0.0f};
    float drag = 0.0f;
};

struct Emitter {
    std::string name;
    std::uint32_t folder = no_folder;
    std::uint8_t flags = EMITTER_LOOP;
    float duration = 1000.0f;
    float step = 1000.0f / 60.0f;
    float warmup = 0.0f;
    std::vector<Layer> layers;
};

struct Folder {
    std::string name;
    std::uint32_t parent = no_folder;
};

enum ImageEncoding : std::uint8_t { IMAGE_RAW = 0, IMAGE_ENCODED = 1 };

struct Image {
    std::string name;
    std::string file;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t encoding = IMAGE_RAW;
    std::vector<std::uint8_t> data;
};

struct File {
    std::vector<Folder> folders;
    std::vector<Emitter> emitters;
    std::vector<Image> images;
};

// Reads a whole file.  False (with `file` emptied and `error` telling why)
// when any count, index, length or size does not fit the data.
bool ReadFile(const void* data, std::size_t size, File& file, std::string& error);

// The bytes of `file`; every reader of them gets `file` back.
std::vector<std::uint8_t> WriteFile(const File& file);

// The folder path of an emitter ("a/b"), empty for the root.
std::string FolderPath(const File& file, std::uint32_t folder);

} // namespace velmo::particles
