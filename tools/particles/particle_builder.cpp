// The description is a list of blocks, one keyword and its values a line,
// '#' starting a comment:
//
//     picture <name>         a picture drawn by the tool
//         size <w> <h>
//         shape disc|star|puff|ring
//         softness <0..1>     how far the edge fades
//         file <path>         instead of a shape: a picture of the package
//                             (w x h, made by a content generator), read
//                             when the particles load
//     emitter <name>
//         folder <path>       "a/b"; the root when missing
//         loop 0|1   interpolation 0|1   position_mode 0|1   direction_mode 0|1
//         duration <ms>   step <ms>   warmup <ms>
//         layer               starts a layer of the emitter; then
//             image <name>   intense 0|1   delay <ms>   rate <per s>
//             burst <n>   max <n>   life <min> <max>   speed <min> <max>
//             direction <deg>   spread <deg>   gravity <x> <y>   radius <r>
//             size <birth> <middle> <death>   spin <min> <max>
//             color <rrggbb> <rrggbb> <rrggbb>   alpha <a> <a> <a>   drag <d>
#include "particle_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

namespace velmo::tools {

namespace {

// Used when a picture has no "file": the defaults give a disc whose edge fades over half its
// radius.
struct ImageRecipe {
    std::string shape = "disc";
    float softness = 0.5f;
};

float Clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// White pixels whose alpha carries the shape; particles take their colour
// from their vertices.  Drawn at 4x and averaged down for clean edges.
std::vector<std::uint8_t> DrawImage(const ImageRecipe& recipe, int width, int height)
{
    // Each pixel takes 4 x 4 = 16 samples; the alpha is their average.
    constexpr int over = 4;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    // The xorshift steps run from a fixed seed, so the 16 puff bumps, and so every drawn picture,
    // come out the same on every build.
    std::uint32_t noise = 0x9E3779B9u;
    std::vector<float> bumps(16);
    for (float& b : bumps) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // The top 24 bits divided by 2^24 give a value in [0, 1), so each bump lies in [0.8, 1.0).
        b = 0.8f + 0.2f * static_cast<float>(noise >> 8) / 16777216.0f;
    }
    // The floor keeps the divisions below from reaching zero when softness is 0 or negative.
    const float soft = std::max(0.02f, recipe.softness);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int sy = 0; sy < over; ++sy)
                for (int sx = 0; sx < over; ++sx) {
                    // This maps the sample centre into [-1, 1]; for width 64, x = 0, sx = 0: (0 +
                    // 0.125) / 64 * 2 - 1 = -0.996.
                    const float px = ((x + (sx + 0.5f) / over) / width) * 2.0f - 1.0f;
                    const float py = ((y + (sy + 0.5f) / over) / height) * 2.0f - 1.0f;
                    float r = std::sqrt(px * px + py * py);
                    const float a = std::atan2(py, px);
                    if (recipe.shape == "star")
                        r /= 0.25f + 0.75f * std::pow(std::fabs(std::cos(2.0f * a)), 8.0f);
                    else if (recipe.shape == "puff")
                        r /= bumps[static_cast<std::size_t>((a + 3.14159265f) / 6.2831853f * 15.999f)];
                    // This is full alpha inside radius 1 - soft, falling linearly to 0 at radius
                    // 1; with softness 0.5, r = 0.75 gives 0.5. A shape name other than star, puff
                    // or ring draws as this disc.
                    float v = Clamp01((1.0f - r) / soft);
                    if (recipe.shape == "ring")
                        v = Clamp01(1.0f - std::fabs(r - 0.7f) / (0.3f * soft + 0.01f));
                    sum += v;
                }
            // Only alpha is written; RGB keep the 255 they were filled with.
            rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(255.0f * sum / (over * over)));
        }
    return rgba;
}

class Parser {
public:
    Parser(particles::File& file, std::string& error) : file_(file), error_(error) {}

    // The innermost open block takes each key. Once a layer is open, emitter keys such as "loop"
    // fail as unknown layer keys, so emitter settings must come before the emitter's first layer.
    bool Line(int number, const std::string& text)
    {
        line_ = number;
        std::istringstream in(text.substr(0, text.find('#')));
        std::string key;
        if (!(in >> key))
            return true;
        if (key == "picture")
            return StartImage(in);
        if (key == "emitter")
            return StartEmitter(in);
        if (key == "layer") {
            if (emitter_ == nullptr)
                return Fail("a layer outside an emitter");
            emitter_->layers.emplace_back();
            layer_ = &emitter_->layers.back();
            return true;
        }
        if (layer_ != nullptr)
            return LayerKey(key, in);
        if (emitter_ != nullptr)
            return EmitterKey(key, in);
        if (image_ != nullptr)
            return ImageKey(key, in);
        return Fail("'" + key + "' outside a block");
    }

    // Names are resolved here, after the last line, so a layer may name a picture defined further
    // down the file. The last picture is drawn first, because no later block closed it.
    bool Finish()
    {
        FinishImage();
        for (particles::Emitter& e : file_.emitters) {
            if (e.layers.empty())
                return Fail("emitter " + e.name + " has no layer");
        }
        // Uses hold indices, not pointers, so they stay valid whatever happens to the lists.
        for (const auto& [emitter, layer, name] : image_uses_) {
            const auto found = image_index_.find(name);
            if (found == image_index_.end())
                return Fail("unknown picture " + name);
            file_.emitters[emitter].layers[layer].image = found->second;
        }
        return true;
    }

private:
    // It always returns false, so callers can write "return Fail(...)".
    bool Fail(const std::string& why)
    {
        error_ = "line " + std::to_string(line_) + ": " + why;
        return false;
    }

    // Values are read in order, and reading stops at the first bad one, which leaves the earlier
    // ones already stored. Extra words after the last value are ignored.
    template <class T>
    bool Values(std::istringstream& in, std::initializer_list<T*> out)
    {
        for (T* v : out)
            if (!(in >> *v))
                return Fail("missing or bad value");
        return true;
    }

    // A picture closes any open emitter and layer, so the keys that follow go to the picture.
    bool StartImage(std::istringstream& in)
    {
        FinishImage();
        emitter_ = nullptr;
        layer_ = nullptr;
        // A full list is refused rather than grown, because growing would move the elements that
        // image_, emitter_ and layer_ point to.
        if (file_.images.size() == file_.images.capacity())
            return Fail("too many pictures");
        file_.images.emplace_back();
        image_ = &file_.images.back();
        recipe_ = ImageRecipe();
        if (!(in >> image_->name))
            return Fail("an image needs a name");
        // A duplicate name overwrites the index, so later lookups find the later picture; both
        // stay in the file.
        image_index_[image_->name] = static_cast<std::uint32_t>(file_.images.size() - 1);
        return true;
    }

    void FinishImage()
    {
        // Only pictures that have no file and a nonzero size are drawn; a "file" picture keeps
        // empty data.
        if (image_ != nullptr && image_->file.empty() && image_->width > 0 && image_->height > 0)
            image_->data = DrawImage(recipe_, image_->width, image_->height);
        image_ = nullptr;
    }

    bool StartEmitter(std::istringstream& in)
    {
        // Closing the picture also clears image_, so the keys after this go to the emitter.
        FinishImage();
        if (file_.emitters.size() == file_.emitters.capacity())
            return Fail("too many emitters");
        file_.emitters.emplace_back();
        emitter_ = &file_.emitters.back();
        layer_ = nullptr;
        if (!(in >> emitter_->name))
            return Fail("an emitter needs a name");
        return true;
    }

    bool ImageKey(const std::string& key, std::istringstream& in)
    {
        if (key == "size") {
            int w = 0, h = 0;
            // The size must be from 1 to 4096 on each side, which fits the 16-bit fields.
            if (!Values<int>(in, {&w, &h}) || w <= 0 || h <= 0 || w > 4096 || h > 4096)
                return Fail("bad size");
            image_->width = static_cast<std::uint16_t>(w);
            image_->height = static_cast<std::uint16_t>(h);
            return true;
        }
        if (key == "shape")
            return static_cast<bool>(in >> recipe_.shape) || Fail("bad shape");
        if (key == "softness")
            return Values<float>(in, {&recipe_.softness});
        if (key == "file")
            return static_cast<bool>(in >> image_->file) || Fail("bad file");
        return Fail("unknown image key " + key);
    }

    bool Flag(std::istringstream& in, std::uint8_t bit)
    {
        int on = 0;
        if (!Values<int>(in, {&on}))
            return false;
        // A nonzero value sets the bit and zero clears it, so a later line overrides an earlier
        // one.
        emitter_->flags = static_cast<std::uint8_t>(on ? emitter_->flags | bit : emitter_->flags & ~bit);
        return true;
    }

    std::uint32_t FolderOf(const std::string& path)
    {
        std::uint32_t parent = particles::no_folder;
        std::istringstream parts(path);
        std::string part;
        // Each segment reuses a folder with the same parent and name, or else appends one; "a/b"
        // then "a/c" gives three folders, a, b and c, with b and c under a.
        while (std::getline(parts, part, '/')) {
            std::uint32_t found = particles::no_folder;
            for (std::uint32_t i = 0; i < file_.folders.size(); ++i)
                if (file_.folders[i].parent == parent && file_.folders[i].name == part)
                    found = i;
            if (found == particles::no_folder) {
                file_.folders.push_back({part, parent});
                found = static_cast<std::uint32_t>(file_.folders.size() - 1);
            }
            parent = found;
        }
        return parent;
    }

    bool EmitterKey(const std::string& key, std::istringstream& in)
    {
        if (key == "folder") {
            std::string path;
            if (!(in >> path))
                return Fail("bad folder");
            emitter_->folder = FolderOf(path);
            return true;
        }
        if (key == "loop")
            return Flag(in, particles::EMITTER_LOOP);
        if (key == "interpolation")
            return Flag(in, particles::EMITTER_INTERPOLATION);
        if (key == "position_mode")
            return Flag(in, particles::EMITTER_POSITION_MODE);
        if (key == "direction_mode")
            return Flag(in, particles::EMITTER_DIRECTION_MODE);
        if (key == "duration")
            return Values<float>(in, {&emitter_->duration});
        if (key == "step")
            return Values<float>(in, {&emitter_->step});
        if (key == "warmup")
            return Values<float>(in, {&emitter_->warmup});
        return Fail("unknown emitter key " + key);
    }

    bool LayerKey(const std::string& key, std::istringstream& in)
    {
        particles::Layer& l = *layer_;
        if (key == "image") {
            std::string name;
            if (!(in >> name))
                return Fail("bad image");
            // emitter_ and layer_ are always the last elements of their lists, so these sizes
            // minus one are their indices.
            image_uses_.push_back({file_.emitters.size() - 1, emitter_->layers.size() - 1, name});
            return true;
        }
        if (key == "intense") {
            int on = 0;
            if (!Values<int>(in, {&on}))
                return false;
            l.flags = on ? l.flags | particles::LAYER_INTENSE : l.flags & ~particles::LAYER_INTENSE;
            return true;
        }
        if (key == "color") {
            // The three colours are read as hex, so "ff8000" gives 0xFF8000.
            for (std::uint32_t& c : l.color)
                if (!(in >> std::hex >> c))
                    return Fail("bad colour");
            return true;
        }
        // Each key lists the float fields it fills in order; "life 500 900" sets life_min to 500
        // and life_max to 900.
        static const std::map<std::string, std::vector<float particles::Layer::*>> floats = {
            {"delay", {&particles::Layer::delay}},
            {"rate", {&particles::Layer::rate}},
            {"life", {&particles::Layer::life_min, &particles::Layer::life_max}},
            {"speed", {&particles::Layer::speed_min, &particles::Layer::speed_max}},
            {"direction", {&particles::Layer::direction}},
            {"spread", {&particles::Layer::spread}},
            {"gravity", {&particles::Layer::gravity_x, &particles::Layer::gravity_y}},
            {"radius", {&particles::Layer::radius}},
            {"spin", {&particles::Layer::spin_min, &particles::Layer::spin_max}},
            {"drag", {&particles::Layer::drag}},
        };
        if (const auto found = floats.find(key); found != floats.end()) {
            for (float particles::Layer::*field : found->second)
                if (!Values<float>(in, {&(l.*field)}))
                    return false;
            return true;
        }
        if (key == "size")
            return Values<float>(in, {&l.size[0], &l.size[1], &l.size[2]});
        if (key == "alpha")
            return Values<float>(in, {&l.alpha[0], &l.alpha[1], &l.alpha[2]});
        if (key == "burst")
            return Values<std::uint32_t>(in, {&l.burst});
        if (key == "max")
            return Values<std::uint32_t>(in, {&l.max_particles});
        return Fail("unknown layer key " + key);
    }

    struct ImageUse {
        std::size_t emitter, layer;
        std::string name;
    };

    particles::File& file_;
    std::string& error_;
    int line_ = 0;
    particles::Image* image_ = nullptr;
    ImageRecipe recipe_;
    particles::Emitter* emitter_ = nullptr;
    particles::Layer* layer_ = nullptr;
    std::map<std::string, std::uint32_t> image_index_;
    std::vector<ImageUse> image_uses_;
};

} // namespace

bool BuildParticleFile(const std::string& text, particles::File& file, std::string& error)
{
    // The file and error are reset, so a failure leaves only what was parsed up to the failing
    // line.
    file = particles::File();
    error.clear();
    // Blocks point into the lists while they grow: reserve so they never move.
    file.images.reserve(256);
    // The capacity after reserve is the limit that StartImage and StartEmitter enforce: at least
    // 256 of each.
    file.emitters.reserve(256);
    Parser parser(file, error);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Line numbers count from 1 and include blank and comment-only lines, so the "line N" in an
    // error matches the text.
    while (std::getline(lines, line))
        if (!parser.Line(++number, line))
            return false;
    if (!parser.Finish())
        return false;
    // The engine's reader is the judge of what the tool writes.
    const std::vector<std::uint8_t> bytes = particles::WriteFile(file);
    particles::File check;
    if (!particles::ReadFile(bytes.data(), bytes.size(), check, error)) {
        error = "the description gives an unreadable file: " + error;
        return false;
    }
    return true;
}

} // namespace velmo::tools
