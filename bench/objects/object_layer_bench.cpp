// 5000 small sprites per frame through the drawable-object layer (50
// containers of 100 sprites, each container moved every frame so every child
// is re-posted and its quad rebuilt), against the same quads written by hand
// and submitted straight to the graphics batch, in the same run.  Each frame
// is cleared, drawn and ended.  Needs a display: run under xvfb-run.  The
// last entry reports the ratio (direct time / object-layer time, 1 means the
// layer costs nothing) from interleaved rounds, robust on a busy machine.
#include "support/median.h"

#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window/window_manager.h"
#include "objects/object_container.h"
#include "objects/sprite.h"

#include <benchmark/benchmark.h>
#include <memory>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace velmo;

// The benchmarks draw kGroups × kPerGroup = 50 × 100 = 5000 sprites a frame, and Run's rate
// counter uses that same product.
constexpr int kGroups = 50;
constexpr int kPerGroup = 100;
// Each sprite is drawn 8 × 8 from the whole 16 × 16 texture, while offsets step by 12, so
// neighbouring sprites stay apart.
constexpr float kSize = 8.0f;

// One window, graphics service and texture are shared by both ways of drawing; the groups are
// built once and kept, while DirectFrame uses only offsets and GroupPlace.
struct Scene {
    core::static_interface<kernel_impl::IWindowManager> window;
    core::static_interface<kernel_impl::IGraphicsManager> graphics;
    core::dynamic_interface<ITexture> texture;
    std::vector<std::shared_ptr<CGfxObjectContainer>> groups;
    // Ten columns by ten rows, 12 units apart: sprite 37 sits at (7 × 12, 3 × 12) = (84, 36).
    std::vector<core::point2f> offsets; // each sprite's place inside its group
    int frame = 0;

    Scene()
    {
        kernel_impl::IWindowManager::Ini window_ini;
        window_ini.window_title = "object layer";
        // The window manager is made, and the kernel globals set, before the graphics manager;
        // everything later calls through kernel_graphics.
        window = kernel_impl::CreateWindowManager(window_ini);
        kernel_window = window->GetWindow();
        kernel_window_internal = window->GetWindowInternal();
        graphics = kernel_impl::CreateGraphicsManager(kernel_impl::IGraphicsManager::Ini());
        kernel_graphics = graphics->GetGraphics();
        texture = kernel_graphics->CreateTexture(16, 16);
        // On a null lock the texture is left unfilled but still used; on success all 256 pixels of
        // the 16 × 16 texture are written in order.
        if (std::uint32_t* pixels = texture->Lock(false, 0, 0, 0, 0)) {
            for (int i = 0; i < 256; ++i)
                pixels[i] = 0xC0000000u | static_cast<std::uint32_t>(i * 0x010203);
            texture->Unlock();
        }
        for (int i = 0; i < kPerGroup; ++i)
            offsets.emplace_back(static_cast<float>((i % 10) * 12), static_cast<float>((i / 10) * 12));
        for (int g = 0; g < kGroups; ++g) {
            auto group = std::make_shared<CGfxObjectContainer>();
            for (const core::point2f& o : offsets)
                group->AddObject(
                    std::make_shared<CSprite>(texture, core::rect2f(0, 0, 16, 16), o.x, o.y, kSize, kSize));
            groups.push_back(group);
        }
    }

    // Eight groups to a row, 125 apart in x and 120 in y; frame % 7 adds 0 to 6 to x, so each
    // group moves every frame. Group 10 at frame 9 is at (2 × 125 + 2, 120) = (252, 120).
    core::point2f GroupPlace(int g) const
    {
        return core::point2f(static_cast<float>((g % 8) * 125 + frame % 7), static_cast<float>((g / 8) * 120));
    }

    void Begin()
    {
        // Both frame kinds advance the same counter, so in BM_Ratio they draw the same sequence of
        // places.
        ++frame;
        kernel_graphics->BeginScene(core::dynamic_interface<ITarget>());
        kernel_graphics->Clear(0xFF202020, CLEAR_COLOR);
    }

    void ObjectFrame()
    {
        Begin();
        for (int g = 0; g < kGroups; ++g) {
            const core::point2f place = GroupPlace(g);
            // Each group is moved, updated and rendered before the next group is touched.
            groups[g]->Move(place.x, place.y);
            groups[g]->Update(0.016f);
            groups[g]->Render();
        }
        kernel_graphics->EndScene();
    }

    void DirectFrame()
    {
        Begin();
        // A single quad carries the texture and render state; only its four vertices are rewritten
        // for each sprite.
        Quad quad(texture, RS_DEFAULT);
        // Corners go clockwise from the top left, matching xs and ys, and map the full 0 to 1
        // range of the texture.
        static const float us[4] = {0, 1, 1, 0};
        static const float vs[4] = {0, 0, 1, 1};
        for (int g = 0; g < kGroups; ++g) {
            const core::point2f place = GroupPlace(g);
            for (const core::point2f& o : offsets) {
                const float x = place.x + o.x;
                const float y = place.y + o.y;
                const float xs[4] = {x, x + kSize, x + kSize, x};
                const float ys[4] = {y, y, y + kSize, y + kSize};
                for (int i = 0; i < 4; ++i)
                    quad.v[i] = Vertex{xs[i], ys[i], 0.5f, 0xFFFFFFFF, us[i], vs[i]};
                kernel_graphics->RenderQuad(quad);
            }
        }
        kernel_graphics->EndScene();
    }
};

// The scene is built by whichever benchmark asks first and lives until exit, shared by all three.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

template <class Frame>
void Run(benchmark::State& state, Frame frame)
{
    for (auto _ : state)
        frame();
    // kIsRate divides by the elapsed time, giving 5000 × iterations per second.
    state.counters["sprites_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kGroups * kPerGroup, benchmark::Counter::kIsRate);
}

void BM_ObjectLayer(benchmark::State& state)
{
    Run(state, [] { TheScene().ObjectFrame(); });
}
BENCHMARK(BM_ObjectLayer)->Unit(benchmark::kMillisecond);

void BM_DirectBatch(benchmark::State& state)
{
    Run(state, [] { TheScene().DirectFrame(); });
}
BENCHMARK(BM_DirectBatch)->Unit(benchmark::kMillisecond);

// Rounds of 20 frames of each, alternating; the median ratio of their times.
void BM_Ratio(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<double> ratios;
    for (auto _ : state) {
        // 15 rounds × 2 ways × 20 frames = 600 frames, all timed by wall clock.
        for (int round = 0; round < 15; ++round) {
            double seconds[2] = {0, 0};
            for (int which = 0; which < 2; ++which) {
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < 20; ++i)
                    which == 0 ? scene.DirectFrame() : scene.ObjectFrame();
                seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            // Direct time over object time: 0.02 s against 0.025 s gives 0.8, meaning the object
            // layer took 1.25 times as long.
            ratios.push_back(seconds[0] / seconds[1]);
        }
    }
    state.counters["direct_over_objects"] = bench::Median(ratios);
}
BENCHMARK(BM_Ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
