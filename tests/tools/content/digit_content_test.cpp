// The numbers that rise from the board, as the packed particle file draws
// them: each digit emitter's layers composed the way the particles draw
// them (the last layer first, each picture scaled to its size in the middle
// of its life and tinted), then measured.  A digit's bright core stands
// inside a dark ring all round, so whatever lies under it never touches the
// core; core and ring contrast strongly under every tint the emitter runs
// through; the pictures are not cut at their edges; and no two digits look
// alike.  The generator of the pictures gives the same bytes every run.
#include "package_fixture.h"
#include "generator_run.h"

#include "libbitmapio/BitmapIO.h"
#include "systems/particles/particle_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

// Premultiplied red, green, blue, alpha, 0..1.
using Pixel = std::array<float, 4>;

struct Picture {
    int width = 0, height = 0;
    std::vector<Pixel> pixels; // premultiplied
    Pixel At(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// WCAG relative luminance of a straight colour, 0..1 channels.
float Luminance(float r, float g, float b)
{
    const auto linear = [](float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b);
}

constexpr int canvas = 80;

class DigitContentTest : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        if (HasFatalFailure())
            return;
        core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile("Particles/board.vpf");
        ASSERT_TRUE(stream);
        const bytes data = stream_bytes(*stream);
        std::string error;
        ASSERT_TRUE(particles::ReadFile(data.data(), data.size(), file_, error)) << error;
    }

    // The picture of an image of the particle file, as the particles load
    // it: its own pixels or the package's file, at the item's size.
    Picture Load(const particles::Image& image)
    {
        Picture out;
        bytes data = image.data;
        const bool raw = !data.empty() && image.encoding == particles::IMAGE_RAW;
        if (data.empty()) {
            core::dynamic_interface<IReadData> stream = kernel_file_system->ReadFile(image.file.c_str());
            if (!stream) {
                ADD_FAILURE() << image.name << ": " << image.file << " is not in the package";
                return out;
            }
            data = stream_bytes(*stream);
        }
        out.width = image.width;
        out.height = image.height;
        out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
        CBitmapIO decoded;
        if (!raw) {
            if (!decoded.LoadFromMemory(data.data(), long(data.size()))) {
                ADD_FAILURE() << image.name << ": " << image.file << " cannot be read";
                return Picture();
            }
            EXPECT_TRUE(decoded.GetWidth() == image.width && decoded.GetHeight() == image.height)
                << image.file << " is not the item's size";
            if (decoded.GetWidth() != image.width || decoded.GetHeight() != image.height)
                return Picture();
        }
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const std::uint8_t* p = raw ? &data[(std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 4]
                                            : decoded.GetPixels() + std::size_t(y) * decoded.GetStride() + std::size_t(x) * 4;
                const float a = p[3] / 255.0f;
                const int red = raw ? 0 : decoded.RedIndex();
                const int blue = raw ? 2 : decoded.BlueIndex();
                out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = {p[red] / 255.0f * a, p[1] / 255.0f * a,
                                                                                      p[blue] / 255.0f * a, a};
            }
        return out;
    }

    // The emitter's digit at the middle of its life, centred on a canvas,
    // under the tints of colour stop `stop` (0 birth, 1 middle, 2 death).
    Picture Compose(const particles::Emitter& emitter, int stop)
    {
        Picture out;
        out.width = out.height = canvas;
        out.pixels.assign(std::size_t(canvas) * canvas, Pixel{0, 0, 0, 0});
        for (std::size_t n = emitter.layers.size(); n-- > 0;) {
            const particles::Layer& layer = emitter.layers[n];
            const Picture picture = Load(file_.images.at(layer.image));
            if (picture.pixels.empty())
                return Picture();
            const float size = layer.size[1];
            const float alpha = std::clamp(layer.alpha[1], 0.0f, 1.0f);
            const std::uint32_t c = layer.color[stop];
            const float tint[3] = {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f};
            for (int y = 0; y < canvas; ++y)
                for (int x = 0; x < canvas; ++x) {
                    // Bilinear, as the atlas is filtered.
                    const float u = ((x + 0.5f) - (canvas - size) / 2.0f) / size * picture.width - 0.5f;
                    const float v = ((y + 0.5f) - (canvas - size) / 2.0f) / size * picture.height - 0.5f;
                    if (u < -0.5f || v < -0.5f || u > picture.width - 0.5f || v > picture.height - 0.5f)
                        continue;
                    const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
                    const float fu = u - u0, fv = v - v0;
                    Pixel s{};
                    for (int k = 0; k < 4; ++k)
                        s[k] = (picture.At(u0, v0)[k] * (1 - fu) + picture.At(u0 + 1, v0)[k] * fu) * (1 - fv) +
                               (picture.At(u0, v0 + 1)[k] * (1 - fu) + picture.At(u0 + 1, v0 + 1)[k] * fu) * fv;
                    Pixel& d = out.pixels[std::size_t(y) * canvas + std::size_t(x)];
                    const float a = s[3] * alpha;
                    for (int k = 0; k < 3; ++k)
                        d[k] = s[k] * tint[k] * alpha + d[k] * (1 - a);
                    d[3] = a + d[3] * (1 - a);
                }
        }
        return out;
    }

    std::vector<const particles::Emitter*> DigitEmitters() const
    {
        std::vector<const particles::Emitter*> out;
        for (const char* prefix : {"digit_", "label_digit_"})
            for (char d = '0'; d <= '9'; ++d) {
                const std::string name = prefix + std::string(1, d);
                const auto found = std::find_if(file_.emitters.begin(), file_.emitters.end(),
                                                [&name](const particles::Emitter& e) { return e.name == name; });
                EXPECT_NE(found, file_.emitters.end()) << "no emitter " << name;
                if (found != file_.emitters.end())
                    out.push_back(&*found);
            }
        return out;
    }

    particles::File file_;
};

struct Reading {
    std::vector<bool> core;
    int core_count = 0;
    int exposed = 0;     // core pixels with something not (nearly) opaque beside them
    float contrast = 0;  // the core's median luminance against the ring's
};

// The core: opaque pixels at least half as bright as the brightest; the
// ring: opaque pixels two pixels from the core (past the blend of the two
// at the core's edge).
Reading Read(const Picture& p)
{
    Reading r;
    const auto luminance = [&p](std::size_t i) {
        const Pixel& q = p.pixels[i];
        return q[3] > 0 ? Luminance(q[0] / q[3], q[1] / q[3], q[2] / q[3]) : 0.0f;
    };
    float brightest = 0;
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        if (p.pixels[i][3] > 0.95f)
            brightest = std::max(brightest, luminance(i));
    r.core.assign(p.pixels.size(), false);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        r.core[i] = p.pixels[i][3] > 0.95f && luminance(i) >= brightest / 2;
    std::vector<float> core, ring;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(p.width) + std::size_t(x);
            bool beside_core = false, near_core = false, open = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height)
                        continue;
                    const std::size_t j = std::size_t(ny) * std::size_t(p.width) + std::size_t(nx);
                    const bool beside = std::abs(dx) <= 1 && std::abs(dy) <= 1;
                    beside_core = beside_core || (beside && r.core[j]);
                    near_core = near_core || r.core[j];
                    open = open || (beside && p.pixels[j][3] < 0.9f);
                }
            if (r.core[i]) {
                ++r.core_count;
                r.exposed += open ? 1 : 0;
                core.push_back(luminance(i));
            } else if (near_core && !beside_core && p.pixels[i][3] > 0.95f) {
                ring.push_back(luminance(i));
            }
        }
    if (core.empty() || ring.empty())
        return r;
    std::nth_element(core.begin(), core.begin() + core.size() / 2, core.end());
    std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
    r.contrast = (core[core.size() / 2] + 0.05f) / (ring[ring.size() / 2] + 0.05f);
    return r;
}

TEST_F(DigitContentTest, EachDigitIsABrightCoreInADarkRing)
{
    for (const particles::Emitter* emitter : DigitEmitters()) {
        SCOPED_TRACE(emitter->name);
        for (int stop = 0; stop < 3; ++stop) {
            const Picture picture = Compose(*emitter, stop);
            ASSERT_FALSE(picture.pixels.empty());
            const Reading r = Read(picture);
            EXPECT_GT(r.core_count, 40) << "the digit has a core";
            EXPECT_EQ(r.exposed, 0) << "core pixels touch what lies under the number (tint " << stop << ")";
            // What the usual legibility guidelines ask of large text at
            // their strictest.
            EXPECT_GE(r.contrast, 4.5f) << "core against ring (tint " << stop << ")";
        }
    }
}

TEST_F(DigitContentTest, PicturesAreWholeAndTheDigitsDiffer)
{
    std::vector<const particles::Emitter*> emitters = DigitEmitters();
    ASSERT_EQ(emitters.size(), 20u);
    for (const particles::Emitter* emitter : emitters)
        for (const particles::Layer& layer : emitter->layers) {
            const Picture picture = Load(file_.images.at(layer.image));
            float edge = 0;
            for (int i = 0; i < picture.width; ++i)
                edge = std::max({edge, picture.At(i, 0)[3], picture.At(i, picture.height - 1)[3]});
            for (int i = 0; i < picture.height; ++i)
                edge = std::max({edge, picture.At(0, i)[3], picture.At(picture.width - 1, i)[3]});
            EXPECT_LT(edge, 0.1f) << emitter->name << ": the picture is cut at its edge";
        }
    // Within each set, any two digits' cores differ in a fifth of their union.
    for (std::size_t set = 0; set < 2; ++set)
        for (std::size_t a = 0; a < 10; ++a)
            for (std::size_t b = a + 1; b < 10; ++b) {
                const Reading first = Read(Compose(*emitters[set * 10 + a], 1));
                const Reading second = Read(Compose(*emitters[set * 10 + b], 1));
                int both = 0, either = 0;
                for (std::size_t i = 0; i < first.core.size() && i < second.core.size(); ++i) {
                    both += first.core[i] && second.core[i] ? 1 : 0;
                    either += first.core[i] || second.core[i] ? 1 : 0;
                }
                EXPECT_LT(float(both), 0.8f * float(either))
                    << emitters[set * 10 + a]->name << " and " << emitters[set * 10 + b]->name << " look alike";
            }
}

TEST(DigitsGenerator, SameBytesEveryRunAndAsTheBuild)
{
    const auto tree = SameBytesEveryRun("make_digits.py", "digits");
    EXPECT_EQ(tree.size(), 20u) << "ten digits in two sizes";
}

// Without the bold face in the fonts' recipe the run stops, names the face
// and leaves no stamp, so the build tries again.
TEST(DigitsGenerator, AMissingFaceStopsTheRun)
{
    std::string recipe = ReadWholeFile(VELMO_CONTENT_DIR "/Recipes/fonts.xml");
    const std::string face = R"(<Face name="sans_bold" file="DejaVuSans-Bold.ttf"/>)";
    const std::size_t at = recipe.find(face);
    ASSERT_NE(at, std::string::npos);
    recipe.erase(at, face.size());
    TempFolder content;
    fs::create_directories(content / "Recipes");
    std::ofstream(content / "Recipes/fonts.xml") << recipe;
    const RunResult run = run_generator("make_digits.py", content.Path(), content / "out");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("sans_bold"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(content / "out.stamp"));
}

} // namespace
} // namespace velmo::test
