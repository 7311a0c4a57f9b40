/*
 * Reads and writes the binary particle file. Reader and Writer move little-endian integers, raw
 * float bits and strings with a 2-byte length; VisitLayer lists a layer's fields once, so both
 * directions use the same order. ReadFile checks the header, bounds the counts against the bytes
 * left, then reads folders, emitters with their layers, and images, checking values as it goes,
 * and ends by rejecting short or trailing data and bad image indexes. Every failure goes through
 * Fail, so the caller never sees a half-filled File.
 */
#include "systems/particles/particle_file.h"

#include <cmath>
#include <cstring>

namespace velmo::particles {

namespace {

constexpr char magic[4] = {'V', 'P', 'F', '1'};
constexpr std::uint16_t version = 1;
constexpr std::size_t layer_fields = 31;

// A cursor over the file's bytes: every read checks what is left first, and
// the first failed read keeps the reader failed.
class Reader {
public:
    Reader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), left_(size) {}

    bool ok() const { return ok_; }
    std::size_t left() const { return left_; }

    const std::uint8_t* Take(std::size_t n)
    {
        if (!ok_ || n > left_) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* at = data_;
        data_ += n;
        left_ -= n;
        return at;
    }
    // Assembles the value little-endian, so bytes 0x34 0x12 give 0x1234; a failed read gives 0.
    std::uint32_t U(std::size_t bytes)
    {
        const std::uint8_t* at = Take(bytes);
        std::uint32_t value = 0;
        for (std::size_t i = 0; at != nullptr && i < bytes; ++i)
            value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
        return value;
    }
    float F()
    {
        const std::uint32_t bits = U(4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Reads a 2-byte length and then that many bytes; a shortfall gives an empty string and leaves
    // the reader failed.
    std::string S()
    {
        const std::size_t n = U(2);
        const std::uint8_t* at = Take(n);
        return at != nullptr ? std::string(reinterpret_cast<const char*>(at), n) : std::string();
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
    bool ok_ = true;
};

class Writer {
public:
    void U(std::uint32_t value, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void F(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U(bits, 4);
    }
    void S(const std::string& text)
    {
        // Caps the text at 65535 bytes so its length fits the 2-byte field the reader expects.
        const std::size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
        U(static_cast<std::uint32_t>(n), 2);
        out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<std::uint8_t> out;
};

// The layer's fields in file order, for reading and writing alike.
template <class U32, class F32>
void VisitLayer(Layer& l, U32&& u32, F32&& f32)
{
    u32(l.image);
    u32(l.flags);
    f32(l.delay);
    f32(l.rate);
    u32(l.burst);
    u32(l.max_particles);
    f32(l.life_min);
    f32(l.life_max);
    f32(l.speed_min);
    f32(l.speed_max);
    f32(l.direction);
    f32(l.spread);
    f32(l.gravity_x);
    f32(l.gravity_y);
    f32(l.radius);
    for (float& s : l.size)
        f32(s);
    f32(l.spin_min);
    f32(l.spin_max);
    for (std::uint32_t& c : l.color)
        u32(c);
    for (float& a : l.alpha)
        f32(a);
    f32(l.drag);
}

bool Finite(const Layer& l)
{
    const float values[] = {l.delay, l.rate, l.life_min, l.life_max, l.speed_min, l.speed_max, l.direction,
                            l.spread, l.gravity_x, l.gravity_y, l.radius, l.size[0], l.size[1], l.size[2],
                            l.spin_min, l.spin_max, l.alpha[0], l.alpha[1], l.alpha[2], l.drag};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Limits that keep a damaged file from asking for absurd amounts of work.
constexpr std::uint32_t max_live = 65536;
constexpr float max_rate = 100000.0f;

// Empties the file as well as setting the reason, so a partial read never leaks out.
bool Fail(File& file, std::string& error, const char* why)
{
    file = File();
    error = why;
    return false;
}

} // namespace

bool ReadFile(const void* data, std::size_t size, File& file, std::string& error)
{
    file = File();
    error.clear();
    // A null pointer is refused only when size claims bytes; null with size 0 goes on and fails at
    // the magic check.
    if (data == nullptr && size != 0)
        return Fail(file, error, "no data");
    Reader in(data, size);
    const std::uint8_t* head = in.Take(4);
    if (head == nullptr || std::memcmp(head, magic, 4) != 0)
        return Fail(file, error, "not a particle file");
    if (in.U(2) != version)
        return Fail(file, error, "unknown version");
    // Two reserved bytes, skipped.
    in.U(2);
    const std::uint32_t folder_count = in.U(4);
    const std::uint32_t emitter_count = in.U(4);
    const std::uint32_t image_count = in.U(4);
    // Each folder, emitter and image takes at least a few bytes: counts that
    // the data cannot hold are refused before anything is reserved.
    const std::uint64_t least = std::uint64_t(folder_count) * 6 + std::uint64_t(emitter_count) * 26 +
                                std::uint64_t(image_count) * 14;
    // Each folder needs at least 6 bytes (a 2-byte name length and a 4-byte parent), so 1000
    // folders with only 4000 bytes left fail here, before resize allocates anything.
    if (!in.ok() || least > in.left())
        return Fail(file, error, "counts larger than the data");

    file.folders.resize(folder_count);
    for (std::uint32_t i = 0; i < folder_count; ++i) {
        Folder& f = file.folders[i];
        f.name = in.S();
        f.parent = in.U(4);
        // A parent must come earlier than its child, which rules out cycles and lets FolderPath
        // always end.
        if (f.parent != no_folder && f.parent >= i)
            return Fail(file, error, "folder parent out of order");
    }
    file.emitters.resize(emitter_count);
    for (Emitter& e : file.emitters) {
        e.name = in.S();
        e.folder = in.U(4);
        e.flags = static_cast<std::uint8_t>(in.U(1));
        in.U(3);
        e.duration = in.F();
        e.step = in.F();
        e.warmup = in.F();
        const std::uint32_t layers = in.U(4);
        // A short read breaks out of the loop; the image loop breaks the same way, and the ok
        // check below reports truncation.
        if (!in.ok())
            break;
        if (e.folder != no_folder && e.folder >= folder_count)
            return Fail(file, error, "emitter folder out of range");
        // One to max_layers layers, and no more than the bytes left can hold.
        if (layers == 0 || layers > max_layers || std::uint64_t(layers) * layer_fields * 4 > in.left())
            return Fail(file, error, "bad layer count");
        // Duration must be positive because Advance wraps looping time with fmod by it; step at
        // least 1 with warmup at most 60000 limits ToFirstInterval to 60000 calls to Advance.
        if (!(std::isfinite(e.duration) && e.duration > 0.0f && std::isfinite(e.step) && e.step >= 1.0f &&
              std::isfinite(e.warmup) && e.warmup >= 0.0f && e.warmup <= 60000.0f))
            return Fail(file, error, "bad emitter timing");
        e.layers.resize(layers);
        for (Layer& l : e.layers) {
            VisitLayer(l, [&](std::uint32_t& v) { v = in.U(4); }, [&](float& v) { v = in.F(); });
            // Life must be positive with min not above max, rate from 0 to max_rate, max_particles
            // from 1 to max_live, and burst at most max_live.
            if (!Finite(l) || l.life_min <= 0.0f || l.life_max < l.life_min || l.rate < 0.0f ||
                l.rate > max_rate || l.max_particles == 0 || l.max_particles > max_live || l.burst > max_live)
                return Fail(file, error, "bad layer values");
        }
    }
    file.images.resize(image_count);
    for (Image& m : file.images) {
        m.name = in.S();
        m.file = in.S();
        m.width = static_cast<std::uint16_t>(in.U(2));
        m.height = static_cast<std::uint16_t>(in.U(2));
        m.encoding = static_cast<std::uint8_t>(in.U(1));
        in.U(3);
        const std::uint32_t bytes = in.U(4);
        if (!in.ok())
            break;
        if (m.width == 0 || m.height == 0 || m.encoding > IMAGE_ENCODED)
            return Fail(file, error, "bad image header");
        // A raw image holds 4 bytes per pixel: 16 by 8 needs exactly 512 bytes; 0 bytes is also
        // accepted.
        if (m.encoding == IMAGE_RAW && bytes != 0 && bytes != std::uint32_t(m.width) * m.height * 4)
            return Fail(file, error, "raw image of the wrong size");
        const std::uint8_t* at = in.Take(bytes);
        if (at != nullptr)
            m.data.assign(at, at + bytes);
    }
    if (!in.ok())
        return Fail(file, error, "truncated");
    // The data must end exactly after the last image.
    if (in.left() != 0)
        return Fail(file, error, "bytes after the last image");
    for (const Emitter& e : file.emitters)
        for (const Layer& l : e.layers)
            if (l.image >= image_count)
                return Fail(file, error, "layer image out of range");
    return true;
}

// Writes the same layout ReadFile reads, with zeros in the reserved and padding bytes.
std::vector<std::uint8_t> WriteFile(const File& file)
{
    Writer out;
    for (char c : magic)
        out.U(static_cast<std::uint8_t>(c), 1);
    out.U(version, 2);
    out.U(0, 2);
    out.U(static_cast<std::uint32_t>(file.folders.size()), 4);
    out.U(static_cast<std::uint32_t>(file.emitters.size()), 4);
    out.U(static_cast<std::uint32_t>(file.images.size()), 4);
    for (const Folder& f : file.folders) {
        out.S(f.name);
        out.U(f.parent, 4);
    }
    for (const Emitter& e : file.emitters) {
        out.S(e.name);
        out.U(e.folder, 4);
        out.U(e.flags, 1);
        out.U(0, 3);
        out.F(e.duration);
        out.F(e.step);
        out.F(e.warmup);
        out.U(static_cast<std::uint32_t>(e.layers.size()), 4);
        // Each layer is copied because VisitLayer takes a non-const Layer; the writing lambdas
        // only read it.
        for (Layer l : e.layers)
            VisitLayer(l, [&](std::uint32_t& v) { out.U(v, 4); }, [&](float& v) { out.F(v); });
    }
    for (const Image& m : file.images) {
        out.S(m.name);
        out.S(m.file);
        out.U(m.width, 2);
        out.U(m.height, 2);
        out.U(m.encoding, 1);
        out.U(0, 3);
        out.U(static_cast<std::uint32_t>(m.data.size()), 4);
        out.out.insert(out.out.end(), m.data.begin(), m.data.end());
    }
    return std::move(out.out);
}

std::string FolderPath(const File& file, std::uint32_t folder)
{
    std::string path;
    // Parents come before their children, so the walk always ends.
    while (folder != no_folder && folder < file.folders.size()) {
        // Builds the path from the leaf upward by prepending each parent's name: with folder 0 "a"
        // and folder 1 "b" (parent 0), folder 1 gives "b", then "a/b". An index past the end stops
        // the walk.
        path = path.empty() ? file.folders[folder].name : file.folders[folder].name + "/" + path;
        folder = file.folders[folder].parent;
    }
    return path;
}

} // namespace velmo::particles
