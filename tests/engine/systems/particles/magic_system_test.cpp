// The particle system without drawing: loading in portions, prototypes and
// the name index, binding by name, the instance states and the end of a
// finite emitter.
#include "particles_fixture.h"

#include "recording_graphics.h"
#include "core/handles.h"

namespace velmo::test {
namespace {

// Helpers for tests that run the magic particle system without drawing.
class MagicSystem : public ParticlesFixture {
protected:
    // Files f1.vpf .. f<count>.vpf, each with the emitter "e<n>".
    void WriteFiles(int count)
    {
        // The names are collected in order so the script lists the files as f1 through f<count>.
        std::vector<std::string> names;
        for (int n = 1; n <= count; ++n) {
            names.push_back("f" + std::to_string(n) + ".vpf");
            Write(names.back(), Bytes(OneEmitter("e" + std::to_string(n))));
        }
        WriteScript(names, " signature='vx' atlas_size='64,32'");
    }

    // Takes ownership of what CreateEmitter returns, so the instance is deleted at the end of its
    // scope.
    static std::unique_ptr<IMagicEmitter> Make(IMagic& magic, const char* name)
    {
        return std::unique_ptr<IMagicEmitter>(magic.CreateEmitter(name));
    }

    // Runs frames of `ms` until the emitter is not alive; the frames it took.
    static int FramesUntilEnd(IMagicEmitter& e, double ms, int limit = 1000)
    {
        int frames = 0;
        // The limit caps emitters that never end, in which case the result equals the limit.
        while (e.IsAlive() && frames < limit) {
            // Update takes seconds, so the frame length in milliseconds is divided by 1000.
            e.Update(ms / 1000.0);
            ++frames;
        }
        return frames;
    }
};

// With 16 files, each step of 2 is one eighth of the load. LoadFiles(upto) loads cumulatively up
// to that count. The name index exists only after the last portion, so HasEmitter("e1") is false
// until upto reaches 16.
TEST_F(MagicSystem, FilesLoadInEighthsAndOnlyTheLastPortionIndexes)
{
    WriteFiles(16);
    engine_impl::CMagicSystem& magic = MakeSystem();
    ASSERT_EQ(magic.ReadScript("particles.xml"), 16u);
    // The script's signature 'vx' gives 'v'.
    EXPECT_EQ(magic.GetSignature(), 'v');
    for (unsigned upto = 2; upto <= 16; upto += 2) {
        magic.LoadFiles(upto);
        EXPECT_EQ(magic.LoadedFileCount(), upto);
        EXPECT_EQ(magic.HasEmitter("e1"), upto == 16) << "after " << upto;
    }
    EXPECT_EQ(magic.Prototypes().size(), 16u);
    EXPECT_TRUE(magic.HasEmitter(std::string("e16")));
    magic.LoadFiles(16);
    EXPECT_EQ(magic.LoadedFileCount(), 16u) << "a further call does nothing until the next script";
    EXPECT_EQ(Errors(), 0);
}

// Passing a count beyond the number of files, here 16 + 84, loads all of them in one call.
TEST_F(MagicSystem, OneCallBeyondTheCountLoadsEverything)
{
    WriteFiles(16);
    engine_impl::CMagicSystem& magic = MakeSystem();
    magic.LoadFiles(magic.ReadScript("particles.xml") + 84);
    EXPECT_EQ(magic.LoadedFileCount(), 16u);
    EXPECT_TRUE(magic.HasEmitter("e16"));
}

// A script with no file entries yields 0 files and signature 0, and LoadFiles has nothing to do. A
// missing script returns 0 and logs exactly one error line.
TEST_F(MagicSystem, ScriptsWithoutFilesOrMagic)
{
    Write("empty.xml", Script("<Particles/>"));
    engine_impl::CMagicSystem& magic = MakeSystem();
    EXPECT_EQ(magic.ReadScript("empty.xml"), 0u);
    EXPECT_EQ(magic.GetSignature(), 0);
    magic.LoadFiles(8);
    EXPECT_EQ(magic.LoadedFileCount(), 0u);
    EXPECT_EQ(magic.ReadScript("missing.xml"), 0u);
    EXPECT_EQ(Errors("Particles (velmo): can't open resource script missing.xml"), 1);
}

// Both files are kept as prototypes, but the name resolves to the one loaded first. After 0.02 s
// its burst of 3 particles is live, not the 7 from b.vpf.
TEST_F(MagicSystem, TheFirstLoadedOfTwoNamesakesWins)
{
    Write("a.vpf", Bytes(OneEmitter("twin", 3)));
    Write("b.vpf", Bytes(OneEmitter("twin", 7)));
    WriteScript({"a.vpf", "b.vpf"});
    engine_impl::CMagicSystem& magic = MakeSystem();
    magic.Load("particles.xml");
    ASSERT_EQ(magic.Prototypes().size(), 2u) << "one prototype per emitter found";
    auto e = Make(magic, "twin");
    e->Play(false);
    e->Update(0.02);
    EXPECT_EQ(Impl(e).Effect()->LiveParticles(), 3u) << "the burst of the file loaded first";
}

TEST_F(MagicSystem, DamagedAndMissingFilesAreOneLineEachAndTheRestLoads)
{
    std::string damaged = Bytes(OneEmitter("broken"));
    // Dropping the last byte makes the file damaged.
    damaged.resize(damaged.size() - 1);
    Write("bad.vpf", damaged);
    Write("good.vpf", Bytes(OneEmitter("good")));
    WriteScript({"bad.vpf", "gone.vpf", "good.vpf"});
    engine_impl::CMagicSystem& magic = MakeSystem();
    magic.Load("particles.xml");
    // Exactly two lines start with "Particles": one for the damaged file and one for the missing
    // file. good.vpf still loads.
    EXPECT_EQ(Errors("Particles"), 2);
    EXPECT_EQ(Errors("Particles (velmo): file bad.vpf not loaded."), 1);
    EXPECT_EQ(Errors("Particles (velmo): can't open file gone.vpf"), 1);
    EXPECT_FALSE(magic.HasEmitter("broken"));
    EXPECT_TRUE(magic.HasEmitter("good"));
}

// An instance created before any load is unbound but accepts every call. It binds when the last
// portion loads, keeping the position and play state it was given earlier. A name with no emitter
// stays unbound.
TEST_F(MagicSystem, InstancesMadeBeforeTheLoadBindWhenItCompletes)
{
    WriteFiles(2);
    engine_impl::CMagicSystem& magic = MakeSystem();
    auto early = Make(magic, "e2");
    auto never = Make(magic, "nobody");
    ASSERT_TRUE(early && never);
    early->SetPosition({10.0f, 20.0f}, 0);
    early->Play(false);
    EXPECT_FALSE(early->IsAlive()) << "unbound: accepts calls, is not alive";
    early->Update(0.1);
    early->Render();
    EXPECT_EQ(early->GetName(), "e2");

    magic.ReadScript("particles.xml");
    // After 1 of the 2 files, the name index doesn't exist yet, so the instance stays unbound.
    magic.LoadFiles(1);
    EXPECT_FALSE(Impl(early).IsBound());
    magic.LoadFiles(2);
    ASSERT_TRUE(Impl(early).IsBound());
    EXPECT_TRUE(early->IsAlive()) << "keeps the playing state it was given";
    EXPECT_EQ(Impl(early).Effect()->GetX(), 10.0f);
    EXPECT_EQ(Impl(early).Effect()->GetY(), 20.0f);
    EXPECT_FALSE(Impl(never).IsBound());

    // Unload unbinds every instance but keeps the name, so a later load can bind it again.
    system_->Unload();
    EXPECT_FALSE(Impl(early).IsBound()) << "an unload unbinds";
    EXPECT_EQ(early->GetName(), "e2") << "and keeps the name to bind again";
}

// A state change from each state: the state reached.
struct StateCase {
    const char* what;
    int from; // reached by the calls below from a new instance
    void (*call)(IMagicEmitter&);
    int to;
};

// Brings a new instance to the given state: Play for 1 or 2, followed by Finish for 2.
void ToState(IMagicEmitter& e, int state)
{
    if (state >= 1)
        e.Play(false);
    if (state == 2)
        e.Finish();
}

TEST_F(MagicSystem, StoppedPlayingAndFinishing)
{
    WriteFiles(1);
    MakeSystem().Load("particles.xml");
    const StateCase cases[] = {
        {"stopped, Finish", 0, [](IMagicEmitter& e) { e.Finish(); }, 0},
        {"stopped, Stop", 0, [](IMagicEmitter& e) { e.Stop(); }, 0},
        {"stopped, Play", 0, [](IMagicEmitter& e) { e.Play(false); }, 1},
        {"playing, Play(true)", 1, [](IMagicEmitter& e) { e.Play(true); }, 1},
        {"playing, Finish", 1, [](IMagicEmitter& e) { e.Finish(); }, 2},
        {"playing, Stop", 1, [](IMagicEmitter& e) { e.Stop(); }, 0},
        {"finishing, Stop", 2, [](IMagicEmitter& e) { e.Stop(); }, 0},
        {"finishing, Play", 2, [](IMagicEmitter& e) { e.Play(false); }, 1},
    };
    // Each case starts from a new instance of e1.
    for (const StateCase& c : cases) {
        auto e = Make(*system_, "e1");
        ToState(*e, c.from);
        c.call(*e);
        EXPECT_EQ(Impl(e).GetState(), c.to) << c.what;
        EXPECT_EQ(e->IsAlive(), c.to != 0) << c.what;
        // Only the finishing state sets the effect's interrupt flag, and only the stopped state is
        // not alive.
        EXPECT_EQ(Impl(e).Effect()->IsInterrupt(), c.to == 2) << c.what;
    }
}

TEST_F(MagicSystem, FiniteEmittersAndFinishedLoopsEnd)
{
    Write("a.vpf", Bytes(OneEmitter("once", 4, false)));
    Write("b.vpf", Bytes(OneEmitter("looped", 4, true)));
    WriteScript({"a.vpf", "b.vpf"});
    MakeSystem().Load("particles.xml");

    auto once = Make(*system_, "once");
    once->Play(false);
    // A burst in the first 16.7 ms step, particles living 200 ms, one step
    // per frame: over after 13 steps.
    const int frames = FramesUntilEnd(*once, 17.0);
    // The bounds allow one frame either way around the expected 13 steps.
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 14);
    EXPECT_FALSE(once->IsAlive());
    EXPECT_EQ(Impl(once).Effect()->LiveParticles(), 0u);
    // Playing again restarts the emitter. The second run must take the same number of frames,
    // which shows the run is deterministic.
    once->Play(false);
    EXPECT_TRUE(once->IsAlive()) << "plays again from the start";
    EXPECT_EQ(FramesUntilEnd(*once, 17.0), frames) << "the same run again";

    auto looped = Make(*system_, "looped");
    looped->Play(false);
    // The loop is still alive when the 200-frame limit is reached, so FramesUntilEnd returns
    // exactly 200.
    EXPECT_EQ(FramesUntilEnd(*looped, 17.0, 200), 200) << "a loop never ends by itself";
    looped->Finish();
    EXPECT_LE(FramesUntilEnd(*looped, 17.0), 14) << "finished: ends once its last particle is gone";
}

// The emitter has a fixed 33 ms step and emits one particle per step. Particles live 10 s and the
// cap is 1000, so none die or are cut off within the test; the particle count therefore counts the
// steps taken.
TEST_F(MagicSystem, FixedStepEmittersAdvanceAtMostOneStepPerFrame)
{
    particles::File file = OneEmitter("steps", 0, true);
    file.emitters[0].step = 33.0f;
    file.emitters[0].layers[0].rate = 1000.0f / 33.0f; // one particle per step
    file.emitters[0].layers[0].life_min = file.emitters[0].layers[0].life_max = 10000.0f;
    file.emitters[0].layers[0].max_particles = 1000;
    Write("steps.vpf", Bytes(file));
    WriteScript({"steps.vpf"});
    MakeSystem().Load("particles.xml");
    auto e = Make(*system_, "steps");
    e->Play(false);
    std::size_t last = 0;
    int steps = 0;
    // Each 16 ms frame may add at most one particle, meaning at most one step.
    for (int frame = 1; frame <= 60; ++frame) {
        e->Update(0.016);
        const std::size_t live = Impl(e).Effect()->LiveParticles();
        EXPECT_LE(live - last, 1u) << "frame " << frame;
        steps += live != last ? 1 : 0;
        last = live;
    }
    // 60 frames × 16 ms = 960 ms, and 960 / 33 is 29 in integer division; a margin of 1 is
    // allowed.
    EXPECT_NEAR(steps, 60 * 16 / 33, 1);
    // A 1 s frame spans about 30 steps of 33 ms, yet it must add exactly one particle.
    e->Update(1.0);
    EXPECT_EQ(Impl(e).Effect()->LiveParticles() - last, 1u) << "a long frame is still one step";
}

// Two instances of one prototype, given the same updates, must produce identical particles,
// compared field by field.
TEST_F(MagicSystem, TheSameRunGivesTheSameParticles)
{
    Write("a.vpf", Bytes(OneEmitter("p", 20, true)));
    WriteScript({"a.vpf"});
    MakeSystem().Load("particles.xml");
    auto first = Make(*system_, "p");
    auto second = Make(*system_, "p");
    for (auto* e : {first.get(), second.get()}) {
        e->Play(false);
        for (int i = 0; i < 10; ++i)
            e->Update(0.017);
    }
    const auto& a = Impl(first).Effect()->Layers()[0].particles;
    const auto& b = Impl(second).Effect()->Layers()[0].particles;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].x == b[i].x && a[i].vy == b[i].vy && a[i].life == b[i].life) << i;
}

TEST_F(MagicSystem, TheFrontRefusesUnknownNamesAndPyroIsEmpty)
{
    Write("a.vpf", Bytes(OneEmitter("known")));
    WriteScript({"a.vpf"});
    engine_impl::CMagicSystem& magic = MakeSystem();
    magic.Load("particles.xml");
    // The front IParticles reaches the magic system through this global handle, which is cleared
    // at the end of the test.
    particles_magic = core::static_interface<IMagic>(&magic);
    auto front = engine_impl::CreateParticlesSystem(0);
    auto pyro = engine_impl::CreateEmptyPyroSystem("pyro.xml");
    IParticles& particles = *front->GetParticlesSystem();

    // Empty and null names are refused without any log line.
    EXPECT_FALSE(particles.CreateEmitter("", 0, 0, true));
    EXPECT_FALSE(particles.CreateEmitter(static_cast<const char*>(nullptr), 0, 0, true));
    EXPECT_EQ(Errors(), 0) << "empty names are refused silently";
    // A name the magic system doesn't know is refused with one error line.
    EXPECT_FALSE(particles.CreateEmitter(std::string("pyro_only"), 1, 2, true));
    EXPECT_EQ(Errors("Particles: fail to create emitter pyro_only"), 1);

    std::string made;
    // The maker replaces how magic emitters are built, so the test can see the name, position and
    // play flag passed by the front. Returning an empty pointer makes nothing.
    engine_impl::SetMagicEmitterMaker([&](const char* name, float x, float y, bool play) {
        made = std::string(name) + " " + std::to_string(static_cast<int>(x)) + " " +
               std::to_string(static_cast<int>(y)) + (play ? " play" : "");
        return std::shared_ptr<AEmitter>();
    });
    particles.CreateEmitter("known", 3, 4, true);
    EXPECT_EQ(made, "known 3 4 play");
    // Passing nullptr drops the lambda, which refers to the local made.
    engine_impl::SetMagicEmitterMaker(nullptr);

    // The empty pyro system knows no emitters, creates nothing and has signature 0.
    IPyro& empty = *pyro->GetPyroSystem();
    EXPECT_FALSE(empty.HasEmitter("known"));
    EXPECT_EQ(empty.CreateEmitter("known"), nullptr);
    EXPECT_EQ(empty.GetSignature(), 0);

    front->Destroy();
    pyro->Destroy();
    particles_magic = {};
}

// Graphics whose atlases stay locked from the start: every lock the particle
// system asks for is refused.
class LockRefusingGraphics : public CRecordingGraphics {
public:
    // Each texture is locked as soon as it is made and is never unlocked here.
    core::dynamic_interface<ITexture> CreateTexture(int width, int height) override
    {
        core::dynamic_interface<ITexture> texture = CRecordingGraphics::CreateTexture(width, height);
        texture->Lock(false, 0, 0, 0, 0);
        return texture;
    }
};

// The file holds two images, the default "white" and a copy named "second"; each failed lock is
// expected to log one line.
TEST_F(MagicSystem, ImagesWhoseAtlasCannotBeLockedAreSkippedWithOneLineEach)
{
    LockRefusingGraphics graphics;
    const core::static_interface<IGraphics> previous = kernel_graphics;
    kernel_graphics = core::static_interface<IGraphics>(&graphics);
    particles::File file = OneEmitter("dot", 1);
    particles::Image second = file.images[0];
    second.name = "second";
    file.images.push_back(second);
    Write("dot.vpf", Bytes(file));
    WriteScript({"dot.vpf"}, " atlas_size='64,64'");
    MakeSystem().Load("particles.xml");
    // The atlas count is read before system_ is destroyed. The system is destroyed while the local
    // graphics object is still installed, and only then is the previous graphics restored.
    const std::size_t atlases = system_->AtlasCount();
    system_.reset();
    kernel_graphics = previous;

    // One texture request and one atlas: a single 64×64 atlas is expected to hold both images.
    EXPECT_EQ(graphics.texture_requests.size(), 1u);
    EXPECT_EQ(atlases, 1u);
    EXPECT_EQ(Errors("Particles (velmo): can't lock the atlas for image white, skipped."), 1);
    EXPECT_EQ(Errors("Particles (velmo): can't lock the atlas for image second, skipped."), 1);
    EXPECT_EQ(Errors(), 2);
}

// Graphics that keep the alpha of every particle quad drawn.
class AlphaRecordingGraphics : public CRecordingGraphics {
public:
    // Each quad has four vertices. The alpha is taken from the top byte of the first vertex's
    // colour.
    void RenderQuads(const QuadArray& array) override
    {
        for (std::size_t k = 0; k < array.count; ++k)
            alphas.push_back(array.vertices[k * 4].color >> 24);
    }
    std::vector<unsigned> alphas;
};

TEST_F(MagicSystem, DrawnAlphaIsRoundedToTheNearestStep)
{
    struct Case {
        float layer_alpha;
        float transparency;
        unsigned drawn;
    };
    // Drawn alpha is layer alpha × 255, rounded to the nearest step, then scaled by 1 −
    // transparency and rounded again. For example, 0.5 and 0.75 give 128 × 0.25 = 32.
    const Case cases[] = {
        {1.0f, 0.0f, 255},
        {0.5f, 0.0f, 128},  // 127.5 from the layer
        {0.25f, 0.0f, 64},  // 63.75 from the layer
        {1.0f, 0.5f, 128},  // 127.5 from the transparency
        {1.0f, 0.75f, 64},  // 63.75 from the transparency
        {0.5f, 0.75f, 32},  // a quarter of the layer's 128
    };
    AlphaRecordingGraphics graphics;
    const core::static_interface<IGraphics> previous = kernel_graphics;
    kernel_graphics = core::static_interface<IGraphics>(&graphics);
    // Each case writes its own file and builds a new system, so no prototype carries over between
    // cases.
    for (const Case& c : cases) {
        particles::File file = OneEmitter("dot", 1);
        for (float& alpha : file.emitters[0].layers[0].alpha)
            alpha = c.layer_alpha;
        Write("dot.vpf", Bytes(file));
        WriteScript({"dot.vpf"});
        MakeSystem().Load("particles.xml");
        std::unique_ptr<IMagicEmitter> e(system_->CreateEmitter("dot"));
        e->Play(false);
        // The 0.02 s update releases the one-particle burst, so exactly one quad is drawn.
        e->Update(0.02);
        e->SetAlpha(c.transparency);
        graphics.alphas.clear();
        e->Render();
        EXPECT_EQ(graphics.alphas, std::vector<unsigned>{c.drawn}) << c.layer_alpha << ", " << c.transparency;
        // The emitter is destroyed before the system that made it.
        e.reset();
        system_.reset();
    }
    kernel_graphics = previous;
}

} // namespace
} // namespace velmo::test
