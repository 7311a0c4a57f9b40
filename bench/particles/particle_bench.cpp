// 20,000 live particles: the update of one frame on one core as a share of a
// 60 Hz frame, and their quads drawn per second against the same number of
// plain batch quads at the same places (what a game would draw as sprites
// instead), in the same run.  One looping emitter of one layer keeps about
// 20,000 particles alive (10,000 a second living 2 s each, moving, spinning,
// fading).  Needs a display: run under xvfb-run.  The last entry alternates
// the two drawings in rounds and reports the median ratio, the robust figure
// on a busy machine.
#include "support/median.h"
#include "support/temp_folder.h"
#include "core/handles.h"
#include "kernel/file_system/file_system_manager.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/window/window_manager.h"
#include "resources/caches/impl/xml_cache_impl.h"
#include "systems/particles/impl/magic_system_impl.h"
#include "systems/particles/particle_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace velmo;

// 10,000 births a second (kLive / 2) each living 2 s keeps about 20,000 alive.
constexpr int kLive = 20000;
// The step passed to every Update, and the denominator of the update share.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kSize = 12.0f;

// Builds the particle file in memory: one looping emitter with one layer, plus one 16 × 16 image
// whose bytes are all 255.
particles::File Fountain()
{
    particles::File file;
    particles::Emitter e;
    e.name = "fountain";
    e.flags = particles::EMITTER_LOOP;
    e.duration = 1000.0f;
    particles::Layer layer;
    layer.rate = kLive / 2.0f;
    layer.max_particles = kLive;
    // A life of 2000 for both bounds is the fixed 2 s life behind the kLive / 2 rate.
    layer.life_min = layer.life_max = 2000.0f;
    layer.speed_min = 40.0f;
    layer.speed_max = 200.0f;
    layer.gravity_y = 60.0f;
    layer.radius = 300.0f;
    // All three size entries are equal, so a particle keeps size kSize all its life, matching the
    // plain quads' size.
    layer.size[0] = layer.size[1] = layer.size[2] = kSize;
    layer.spin_min = -90.0f;
    layer.spin_max = 90.0f;
    layer.color[0] = 0xFFE080;
    layer.color[2] = 0x80A0FF;
    e.layers.push_back(layer);
    file.emitters.push_back(e);
    particles::Image image;
    image.name = "dot";
    image.width = image.height = 16;
    image.data.assign(16 * 16 * 4, 255);
    file.images.push_back(image);
    return file;
}

// The window, graphics, file service over a temporary folder holding the
// particles script and file, and the particle system with one live emitter
// warmed up to about 20,000 particles.
struct Setup {
    // Members are destroyed in reverse order, so the emitter, particle system and services go
    // before the temporary folder they read from.
    test::TempFolder folder;
    core::static_interface<kernel_impl::IWindowManager> window;
    core::static_interface<kernel_impl::IGraphicsManager> graphics;
    core::static_interface<kernel_impl::IFileSystemManager> files;
    resources_impl::CXmlCache xml{false};
    std::unique_ptr<engine_impl::CMagicSystem> magic;
    std::unique_ptr<IMagicEmitter> emitter;

    Setup()
    {
        kernel_impl::IWindowManager::Ini window_ini;
        window_ini.window_title = "particles";
        window = kernel_impl::CreateWindowManager(window_ini);
        kernel_window = window->GetWindow();
        kernel_window_internal = window->GetWindowInternal();
        graphics = kernel_impl::CreateGraphicsManager(kernel_impl::IGraphicsManager::Ini());
        kernel_graphics = graphics->GetGraphics();

        // Both files are written into the folder before the working directory moves there and the
        // file service is made over it.
        const std::vector<std::uint8_t> bytes = particles::WriteFile(Fountain());
        std::ofstream(folder.Path() + "/fountain.vpf", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(folder.Path() + "/particles.xml")
            << "<?xml version=\"1.0\"?>\n<ResourceScript><Particles><Magic><Data file='fountain.vpf'/>"
               "</Magic></Particles></ResourceScript>\n";
        // This changes the process's working directory for the rest of the run, not only for this
        // setup.
        std::filesystem::current_path(folder.Path());
        kernel_impl::IFileSystemManager::Ini files_ini;
        files_ini.working_folder = 2;
        files = kernel_impl::CreateFileSystemManager(nullptr, files_ini);
        kernel_file_system = files->GetFileSystem();
        kernel_file_system_internal = files->GetFileSystemInternal();
        // The global cache points at the member xml, so Setup must outlive every use; being a
        // function-local static, it lives until exit.
        rm_xml_cache = core::static_interface<IXmlCache>(&xml);

        magic = std::make_unique<engine_impl::CMagicSystem>(engine_impl::IMagicProvider::Ini());
        magic->Load("particles.xml");
        // CreateEmitter's pointer is owned by the unique_ptr; on null, the constructor stops
        // before positioning and warm-up.
        emitter.reset(magic->CreateEmitter("fountain"));
        if (!emitter) {
            std::fprintf(stderr, "the fountain did not load\n");
            return;
        }
        emitter->SetPosition({512.0f, 384.0f}, 0);
        emitter->Play(false);
        // 180 steps of 1/60 s make 3 s, more than one 2 s life, so births and deaths have reached
        // balance near 20,000.
        for (int frame = 0; frame < 180; ++frame)
            emitter->Update(kFrame);
    }

    // Sums the particles of every layer; the downcast requires the emitter to be a
    // CMagicEmitterImpl.
    std::size_t Live() const
    {
        std::size_t live = 0;
        for (const auto& layer : static_cast<const engine_impl::CMagicEmitterImpl&>(*emitter).Effect()->Layers())
            live += layer.particles.size();
        return live;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// The same quads as plain batch quads, built each frame from the particles'
// places like a game's sprites.
struct PlainQuads {
    QuadArray quads;

    PlainQuads()
    {
        // Atlas page 0 and placement 0 (in Draw) give the same texture and coordinates that the
        // particles themselves use.
        quads.tex = TheSetup().magic->AtlasTexture(0);
        quads.state = RS_DEFAULT;
    }

    void Draw()
    {
        const auto& impl = static_cast<const engine_impl::CMagicEmitterImpl&>(*TheSetup().emitter);
        const auto* place = TheSetup().magic->PlacementOf(0);
        std::size_t count = 0;
        for (const auto& layer : impl.Effect()->Layers())
            count += layer.particles.size();
        // resize never shrinks the vector's capacity, so after the first frame it reallocates only
        // if the count grows.
        quads.vertices.resize(count * 4);
        Vertex* v = quads.vertices.data();
        const float half = kSize / 2;
        for (const auto& layer : impl.Effect()->Layers()) {
            for (const engine_impl::Particle& p : layer.particles) {
                // Axis-aligned squares centred on each particle with one fixed colour; the spin
                // and fade of the real particles are left out.
                v[0] = Vertex{p.x - half, p.y - half, 0.5f, 0xC0FFE080, place->u0, place->v0};
                v[1] = Vertex{p.x + half, p.y - half, 0.5f, 0xC0FFE080, place->u1, place->v0};
                v[2] = Vertex{p.x + half, p.y + half, 0.5f, 0xC0FFE080, place->u1, place->v1};
                v[3] = Vertex{p.x - half, p.y + half, 0.5f, 0xC0FFE080, place->u0, place->v1};
                v += 4;
            }
        }
        // The count is set only after every vertex is written, so the batch sees complete quads.
        quads.count = count;
        kernel_graphics->RenderQuads(quads);
    }
};

// Both drawings share this begin, clear and end framing, so their times differ only by the draw
// itself.
template <class Draw>
void Frame(Draw draw)
{
    kernel_graphics->BeginScene(core::dynamic_interface<ITarget>());
    kernel_graphics->Clear(0xFF202020, CLEAR_COLOR);
    draw();
    kernel_graphics->EndScene();
}

void ParticleFrame()
{
    Frame([] { TheSetup().emitter->Render(); });
}

// These globals carry results from the earlier benchmarks to BM_Ratios; each stays 0 if its
// benchmark did not run.
double g_update_share = 0;
double g_particle_rate = 0;
double g_plain_rate = 0;

// One frame's update of the live particles; the emitter stays near 20,000.
void BM_UpdateOneFrame(benchmark::State& state)
{
    Setup& setup = TheSetup();
    double seconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        setup.emitter->Update(kFrame);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // Mean seconds per update over one 60 Hz frame: 2 ms a step gives 0.002 / 0.01667 = 0.12.
    g_update_share = frames > 0 ? seconds / static_cast<double>(frames) / kFrame : 0;
    state.counters["live"] = static_cast<double>(setup.Live());
    state.counters["share_of_60Hz_frame"] = g_update_share;
}

template <class F>
double QuadsPerSecond(benchmark::State& state, F frame)
{
    // The count is taken once, before the timed frames.
    const double quads = static_cast<double>(TheSetup().Live());
    double seconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // Quads × frames / seconds: 20,000 × 600 frames in 2 s gives 6,000,000 a second.
    const double rate = seconds > 0 ? quads * static_cast<double>(frames) / seconds : 0;
    state.counters["quads_per_second"] = rate;
    return rate;
}

void BM_ParticleQuads(benchmark::State& state)
{
    g_particle_rate = QuadsPerSecond(state, ParticleFrame);
}

void BM_PlainBatchQuads(benchmark::State& state)
{
    // Made inside the benchmark, so TheSetup, and with it the atlas, exists before the constructor
    // reads it.
    PlainQuads plain;
    g_plain_rate = QuadsPerSecond(state, [&plain] { Frame([&plain] { plain.Draw(); }); });
}

// Rounds alternating the drawings (and the update): the median per-round
// ratio, so a machine whose load changes slows both alike.
void BM_InterleavedRatios(benchmark::State& state)
{
    constexpr int kRounds = 15;
    constexpr int kFramesPerRound = 4;
    Setup& setup = TheSetup();
    PlainQuads plain;
    std::vector<double> ratios, shares;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double particle = bench::Time(kFramesPerRound, ParticleFrame);
            const double batch = bench::Time(kFramesPerRound, [&plain] { Frame([&plain] { plain.Draw(); }); });
            // The same quads are drawn both ways, so batch time over particle time is the
            // particles' throughput relative to the plain quads: 8 ms against 10 ms gives 0.8.
            ratios.push_back(batch / particle);
            // The update runs after both drawings and advances the emitter, so the next round
            // draws a slightly different set.
            const double update = bench::Time(kFramesPerRound, [&setup] { setup.emitter->Update(kFrame); });
            // Divided by the frame count, then by 1/60 s, giving the mean share per step.
            shares.push_back(update / kFramesPerRound / kFrame);
        }
    }
    state.counters["particle_vs_plain"] = bench::Median(ratios);
    state.counters["update_share"] = bench::Median(shares);
    std::printf("interleaved medians (%zu live): update %.1f %% of a 60 Hz frame (goal < 15 %%), "
                "particle/plain quads %.3f (goal >= 0.8)\n",
                setup.Live(), 100 * bench::Median(shares), bench::Median(ratios));
}

void BM_Ratios(benchmark::State& state)
{
    // The empty loop only satisfies the framework; the figures come from the globals.
    for (auto _ : state) {
    }
    // With no plain rate measured, the ratio is reported as 0 rather than dividing by zero.
    const double ratio = g_plain_rate > 0 ? g_particle_rate / g_plain_rate : 0;
    state.counters["particle_vs_plain"] = ratio;
    std::printf("update %.1f %% of a 60 Hz frame (goal < 15 %%); quads/s: particles %.0f, plain batch %.0f, "
                "ratio %.3f (goal >= 0.8)\n",
                100 * g_update_share, g_particle_rate, g_plain_rate, ratio);
}

BENCHMARK(BM_UpdateOneFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ParticleQuads)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainBatchQuads)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Registered after the three benchmarks whose globals it reads, so that they have already run.
BENCHMARK(BM_Ratios)->Iterations(1);
BENCHMARK(BM_InterleavedRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
