// The sprite cache on a generated "graphics.xml" of 300 textures with 8 kinds
// each (grids, Frame elements, still pictures), against what one would write
// instead in the same run: a plain pugixml walk into a std::unordered_map.
//   BM_SpriteScriptLoad: parse the script and read every kind ("ratio" is
//     plain time / cache time).
//   BM_SpriteGetDesc: look up attached kinds by alias, 4096 look-ups per
//     round ("ratio" likewise).
#include "support/fake_resources.h"
#include "support/median.h"

#include "resources/caches/impl/sprite_cache_impl.h"
#include "utils/convert.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace velmo;
using Clock = std::chrono::steady_clock;

// Builds the script text once and hands back the same string to both benchmarks. It has 300
// textures with 8 sprites each, 2400 aliases in all. The kind's remainder by 4 picks the form: 0
// is an animated strip, 1 has Frame children, and 2 or 3 is a still picture. So each texture
// carries 2 animated, 2 framed and 4 still sprites.
const std::string& script()
{
    // A function-local static is built on the first call only, so building the text is never part
    // of a timed round.
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\"?>\n<ResourceScript>\n";
        for (int texture = 0; texture < 300; ++texture) {
            const std::string name = "tex_" + std::to_string(texture);
            t += "    <Texture alias=\"" + name + "\" file=\"Textures/" + name + ".png\">\n";
            for (int kind = 0; kind < 8; ++kind) {
                const std::string alias = name + "_sprite_" + std::to_string(kind);
                // Each kind moves 64 pixels to the right along the top row: kind 3 gives "192, 0,
                // 64, 64".
                const std::string rect = std::to_string(kind * 64) + ", 0, 64, 64";
                if (kind % 4 == 0) {
                    t += "        <Sprite alias=\"" + alias + "\" rect=\"" + rect +
                         "\" frames=\"16\" ticks_per_frame=\"4\" ani_mode=\"LOOP|AUTOSTART\" hot_spot=\"32, 32\"/>\n";
                } else if (kind % 4 == 1) {
                    t += "        <Sprite alias=\"" + alias + "\" rect=\"" + rect + "\" render_mode=\"add\">\n";
                    // Four frames at x = 0, 32, 64 and 96 on the row below the sprites, each 32
                    // pixels square.
                    for (int frame = 0; frame < 4; ++frame)
                        t += "            <Frame rect=\"" + std::to_string(frame * 32) +
                             ", 64, 32, 32\" offset=\"1, 2\" ticks=\"6\"/>\n";
                    t += "        </Sprite>\n";
                } else {
                    t += "        <Sprite alias=\"" + alias + "\" rect=\"" + rect +
                         "\" color=\"0xFFFFFFFF\" zorder=\"0.4\" bound=\"4, 0, 0, 64, 0, 64, 64, 0, 64\"/>\n";
                }
            }
            t += "    </Texture>\n";
        }
        t += "</ResourceScript>\n";
        return t;
    }();
    return text;
}

// Lists the aliases in the order the script writes them, so index texture * 8 + kind names a
// sprite: index 10 is tex_1_sprite_2.
std::vector<std::string> aliases()
{
    std::vector<std::string> all;
    for (int texture = 0; texture < 300; ++texture)
        for (int kind = 0; kind < 8; ++kind)
            all.push_back("tex_" + std::to_string(texture) + "_sprite_" + std::to_string(kind));
    return all;
}

// What one would write without the cache: the same attributes, straight
// from pugixml, into a hash map (no includes, no checks, no attaching).
std::unordered_map<std::string, SpriteDesc> plain_read(const std::string& text)
{
    std::unordered_map<std::string, SpriteDesc> kinds;
    pugi::xml_document document;
    // A load failure goes unchecked; an empty document simply yields an empty map.
    document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    // Only Texture elements directly under the ResourceScript root are read.
    for (const pugi::xpath_node& texture : document.select_nodes("//ResourceScript/Texture")) {
        for (const pugi::xml_node sprite : texture.node().children("Sprite")) {
            // operator[] creates the entry on first sight of an alias, so a repeated alias would
            // reuse the same SpriteDesc.
            SpriteDesc& desc = kinds[sprite.attribute("alias").as_string()];
            float r[4] = {0, 0, 0, 0};
            // sscanf leaves zeros in any value it could not read, so a missing or malformed rect
            // becomes an all-zero rectangle.
            std::sscanf(sprite.attribute("rect").as_string(), "%f, %f, %f, %f", &r[0], &r[1], &r[2], &r[3]);
            desc.rect = core::rect2f::from_xywh(r[0], r[1], r[2], r[3]);
            // The generated script has no loops attribute, so this is always 1 here.
            desc.loops = sprite.attribute("loops").as_int(1);
            for (const pugi::xml_node frame : sprite.children("Frame")) {
                float f[4] = {0, 0, 0, 0};
                std::sscanf(frame.attribute("rect").as_string(), "%f, %f, %f, %f", &f[0], &f[1], &f[2], &f[3]);
                // Ticks become seconds at 60 ticks a second: ticks="6" gives 0.1 s.
                desc.frames.push_back({core::rect2f::from_xywh(f[0], f[1], f[2], f[3]), {},
                                       frame.attribute("ticks").as_float(1) / 60.0f});
            }
        }
    }
    return kinds;
}

// The fake textures and render states are declared before any sprite cache that points at them, so
// they outlive it.
struct Caches {
    test::OnePictureTextures textures{512, 128};
    test::DefaultRenderStates states;
};

// The cache is built and destroyed inside the inner scope, so its teardown is timed. The plain
// read's map is a temporary, so its teardown is timed too.
void BM_SpriteScriptLoad(benchmark::State& state)
{
    const std::string& text = script();
    Caches caches;
    std::vector<double> cache_times;
    std::vector<double> plain_times;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            test::OneDocumentXml xml(core::dynamic_interface<CXmlFile>(new CXmlFile(text, true)));
            resources_impl::CSpriteCache sprites(core::static_interface<IXmlCache>(&xml),
                                                 core::static_interface<IRenderStateCache>(&caches.states),
                                                 core::static_interface<ITextureCache>(&caches.textures),
                                                 "graphics.xml", false, 60.0f);
            // Using a result of the cache keeps its construction from being dropped as unused.
            benchmark::DoNotOptimize(sprites.Has("tex_0_sprite_0"));
        }
        cache_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        benchmark::DoNotOptimize(plain_read(text).size());
        plain_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // 300 textures times 8 kinds.
    state.counters["kinds"] = 2400;
    state.counters["cache_ms"] = bench::Median(cache_times) * 1e3;
    state.counters["plain_ms"] = bench::Median(plain_times) * 1e3;
    // Above 1 means the cache is faster: a plain median of 12 ms against a cache median of 4 ms
    // gives 3.0.
    state.counters["ratio"] = bench::Median(plain_times) / bench::Median(cache_times);
}
BENCHMARK(BM_SpriteScriptLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SpriteGetDesc(benchmark::State& state)
{
    Caches caches;
    test::OneDocumentXml xml(core::dynamic_interface<CXmlFile>(new CXmlFile(script(), true)));
    resources_impl::CSpriteCache sprites(core::static_interface<IXmlCache>(&xml),
                                         core::static_interface<IRenderStateCache>(&caches.states),
                                         core::static_interface<ITextureCache>(&caches.textures), "graphics.xml",
                                         true, 60.0f);
    const std::unordered_map<std::string, SpriteDesc> plain = plain_read(script());
    const std::vector<std::string> all = aliases();
    // A fixed seed makes every run ask for the same 4096 aliases in the same order.
    std::mt19937 random(7);
    std::vector<const char*> asked;
    for (int i = 0; i < 4096; ++i)
        asked.push_back(all[random() % all.size()].c_str());

    std::vector<double> cache_times;
    std::vector<double> plain_times;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const char* alias : asked)
            benchmark::DoNotOptimize(sprites.GetDesc(alias).rect.left);
        cache_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        for (const char* alias : asked)
            benchmark::DoNotOptimize(plain.find(alias)->second.rect.left);
        plain_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Median seconds a round over 4096 look-ups: 0.0002 s gives about 48.8 ns.
    state.counters["cache_ns_per_lookup"] = bench::Median(cache_times) / 4096 * 1e9;
    state.counters["plain_ns_per_lookup"] = bench::Median(plain_times) / 4096 * 1e9;
    state.counters["ratio"] = bench::Median(plain_times) / bench::Median(cache_times);
}
// Rounds repeat for at least 2 s, so the medians rest on many rounds.
BENCHMARK(BM_SpriteGetDesc)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
