// The board's opening and closing with the 3D scroll, without a window: a
// recording graphics service that makes render targets (or refuses them),
// the engine's Irrlicht device over it, and the scroll's meshes of the
// built content as loose files.  The choice between the scroll and the
// plain growing, the order and timing of the sub-states, and the fall-back
// to the plain growing when a mesh file is missing or damaged.
#include "../play/play_fixture.h"

#include "capture_log.h"
#include "recording_graphics.h"
#include "timed_particles.h"
#include "objects/irrlicht.h"
#include "objects/object3d.h"
#include "scenes/game/gamefield/field_object.h"
#include "scenes/game/gamefield/field_view.h"
#include "scenes/game/gamefield/tiles_field.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

// The four scroll files go under these relative paths: SetUp copies them from the generated
// content into the working directory, and Desc points the field's settings at them. The
// damaged-mesh test renames and rewrites them in place.
const char kOpenMesh[] = "Meshes/board_scroll_open.md3";
const char kCloseMesh[] = "Meshes/board_scroll_close.md3";
const char kPlane[] = "Meshes/board_scroll_plane.obj";
const char kBounds[] = "Meshes/board_scroll_bounds.obj";

// A render target backed by a MemoryTexture of the requested size. It has no OpenGL texture behind
// it, so GetOglTexture reports 0.
class MemoryTarget final : public core::referrable_of<ITarget> {
public:
    MemoryTarget(int width, int height) : texture_(new MemoryTexture(width, height, 0u)) {}
    core::dynamic_interface<ITexture> GetTexture() override { return texture_; }
    unsigned GetOglTexture() const override { return 0; }

private:
    core::dynamic_interface<ITexture> texture_;
};

// Makes render targets unless told to refuse the n-th one (0 the first);
// counts the scenes drawn into targets.
class TargetGraphics final : public CRecordingGraphics {
public:
    // The depth flag is recorded before the refusal check, so depths lists every request, refused
    // ones included. With refuse = 1, the second request gets an empty interface while depths
    // still grows by one entry.
    core::dynamic_interface<ITarget> CreateTarget(int width, int height, bool depth, bool) override
    {
        const int n = static_cast<int>(depths.size());
        depths.push_back(depth);
        if (n == refuse)
            return {};
        return core::dynamic_interface<ITarget>(new MemoryTarget(width, height));
    }
    // Only scenes begun on a real target are counted. A scene begun with an empty target interface
    // leaves target_scenes unchanged.
    void BeginScene(const core::dynamic_interface<ITarget>& target) override
    {
        if (target)
            ++target_scenes;
    }

    // -1 matches no request index, because the first request has index 0, so by default every
    // target is made.
    int refuse = -1;
    int target_scenes = 0;
    // One entry per target asked for: with a depth buffer.
    std::vector<bool> depths;
};

// Hands the engine the one Irrlicht device made in SetUp. Update succeeds only while that device
// pointer is non-null.
class OneDevice final : public IGraphics3d {
public:
    explicit OneDevice(irr::IrrlichtDevice* device) : device_(device) {}
    irr::IrrlichtDevice* GetDevice() override { return device_; }
    bool Update() override { return device_ != nullptr; }

private:
    irr::IrrlichtDevice* device_;
};

// For example, kOpenMesh maps to VELMO_CONTENT_GEN_DIR/meshes/Meshes/board_scroll_open.md3,
// because the relative name keeps its own folder.
fs::path MeshSource(const std::string& name) { return fs::path(VELMO_CONTENT_GEN_DIR) / "meshes" / name; }

class AppearTest : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        // Drops any field left by the base set-up, so each test builds its own with Make() after
        // the settings and graphics below are in place.
        field.reset();
        for (const char* name : {kOpenMesh, kCloseMesh, kPlane, kBounds}) {
            fs::create_directories(fs::path(name).parent_path());
            // The "Meshes" folder is created first, because copy_file does not create parents.
            // overwrite_existing replaces copies from an earlier run.
            fs::copy_file(MeshSource(name), name, fs::copy_options::overwrite_existing);
        }
        GameFieldSettings& s = CGameField::GetSettings();
        // Opening fades the wound-up scroll in over 0.3 s and closing fades it out over 0.2 s. The
        // timing tests expect these values, e.g. 0.3 plus the open mesh's loop time.
        s.appear = Desc(kOpenMesh, 0.3f);
        s.disappear = Desc(kCloseMesh, 0.2f);
        // The kernel's services are saved here so TearDown can put them back for later tests.
        previous_graphics_ = kernel_graphics;
        previous_graphics3d_ = kernel_graphics3d;
        kernel_graphics = core::static_interface<IGraphics>(&graphics_);
        // The device is built over graphics_, so its drawing reaches the recording graphics and
        // its target requests go through CreateTarget.
        device_ = CreateIrrlichtDevice(EDT_VELMO, irr::core::dimension2d<irr::u32>(1024, 768), 32, false, false,
                                       false, &graphics_);
        ASSERT_NE(device_, nullptr);
        graphics3d_ = std::make_unique<OneDevice>(device_);
        kernel_graphics3d = core::static_interface<IGraphics3d>(graphics3d_.get());
    }

    void TearDown() override
    {
        // The field goes first, while the device and graphics it was built on still exist. The
        // globals are restored and the device is dropped only after it.
        field.reset();
        kernel_graphics = previous_graphics_;
        kernel_graphics3d = previous_graphics3d_;
        graphics3d_.reset();
        if (device_ != nullptr)
            device_->drop();
        PlayFixture::TearDown();
    }

    static AppearDesc Desc(const char* mesh, float alpha_time)
    {
        AppearDesc desc;
        desc.ani_file = mesh;
        desc.plane_file = kPlane;
        desc.bounding_box_file = kBounds;
        desc.alpha_time = alpha_time;
        return desc;
    }

    void Make() { field = std::make_shared<CGameField>(&owner); }

    // A 6 x 5 board with puzzles, loaded (not opened).
    void Load()
    {
        // A 6 x 5 board with puzzle balls in its top-left and bottom-right cells. Its five rows
        // give the four row gaps used in the row-delay checks.
        const LevelDesc level = LevelOf({"RGBYRG", "GBYRGB", "BYRGBY", "YRGBYR", "RGBYRG"},
                                        {"100000", "000000", "000000", "000000", "000001"});
        ASSERT_TRUE(field->LoadLevel(1002, WriteLevelText(level)));
    }

    // Steps until the board reaches `state` (open state), noting every
    // sub-state seen and the time taken.
    float RunUntil(int state, std::vector<int>& seen)
    {
        float time = 0.0f;
        // The 2000-step cap ends a run that never reaches the state, and the caller's state check
        // then fails. The appear state is noted before each step, so the state on entry comes
        // first, and only changes are appended.
        for (int i = 0; i < 2000 && field->GetOpenState() != state; ++i) {
            if (seen.empty() || seen.back() != field->GetAppearState())
                seen.push_back(field->GetAppearState());
            Step();
            time += frame;
        }
        return time;
    }

    float ScrollLoopTime(const char* mesh)
    {
        // Builds a throwaway 3D object of the same mesh just to read its animation loop time. The
        // timing expectations are then computed from the file in use, not from a fixed number.
        const CGfxObject3d scroll(mesh, "", 0, 0, 1, 0, 0);
        return scroll.frame_sequencer->GetLoopTime();
    }

    TargetGraphics graphics_;
    irr::IrrlichtDevice* device_ = nullptr;
    std::unique_ptr<OneDevice> graphics3d_;
    core::static_interface<IGraphics> previous_graphics_;
    core::static_interface<IGraphics3d> previous_graphics3d_;
};

TEST_F(AppearTest, TheScrollNeedsAllThreeTargetsTheThirdWithDepth)
{
    const struct {
        int refuse;
        bool scroll;
    } cases[] = {{-1, true}, {0, false}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refuse);
        graphics_.refuse = c.refuse;
        graphics_.depths.clear();
        Make();
        EXPECT_EQ(graphics_.depths, (std::vector<bool>{false, false, true}));
        EXPECT_EQ(field->Uses3d(), c.scroll);
        Load();
        field->Show();
        EXPECT_EQ(field->IsAppearing3d(), c.scroll);
        EXPECT_EQ(field->GetAppearState(),
                  c.scroll ? CGameField::APPEAR_SCROLL_FADE : CGameField::APPEAR_CHIPS);
        std::vector<int> seen;
        RunUntil(AWidget::OPENED, seen);
        EXPECT_EQ(field->GetOpenState(), AWidget::OPENED);
        field.reset();
    }
}

TEST_F(AppearTest, WithoutGraphicsTheBoardOpensPlain)
{
    // Puts back the graphics from before SetUp, so the field is made without the recording
    // graphics and is expected to open with the plain growing.
    kernel_graphics = previous_graphics_;
    Make();
    EXPECT_FALSE(field->Uses3d());
    Load();
    field->Show();
    EXPECT_FALSE(field->IsAppearing3d());
    EXPECT_EQ(field->GetAppearState(), CGameField::APPEAR_CHIPS);
}

TEST_F(AppearTest, OpeningFadesInUnrollsAndOnlyThenPlays)
{
    Make();
    Load();
    // Only the scenes that Show draws into targets are counted: three, one each for the tiles, the
    // paper and the wound-up scroll.
    const int scenes_before = graphics_.target_scenes;
    field->Show();
    EXPECT_EQ(graphics_.target_scenes - scenes_before, 3) << "the tiles, the paper and the wound-up scroll";
    const float loop = ScrollLoopTime(kOpenMesh);
    ASSERT_GT(loop, 0.5f);
    const float grow = CGameField::GetSettings().chips.ball_grow_time;
    // Five rows start over the scroll's time less one grow, which makes four gaps. A 1.3 s loop
    // and a 0.1 s grow time give (1.3 - 0.1) / 4 = 0.3 s.
    EXPECT_FLOAT_EQ(field->GetRowDelay(), (loop - grow) / 4.0f) << "five rows over the scroll's time";

    std::vector<int> seen;
    float input_while_opening = 0.0f;
    float time = 0.0f;
    for (int i = 0; i < 2000 && field->GetOpenState() == AWidget::OPENING; ++i) {
        if (seen.empty() || seen.back() != field->GetAppearState())
            seen.push_back(field->GetAppearState());
        // Counts frames during the opening in which input was enabled; there must be none.
        input_while_opening += field->IsInputEnabled() ? 1.0f : 0.0f;
        Step();
        time += frame;
    }
    EXPECT_EQ(seen, (std::vector<int>{CGameField::APPEAR_SCROLL_FADE, CGameField::APPEAR_CHIPS}));
    EXPECT_EQ(field->GetOpenState(), AWidget::OPENED);
    EXPECT_NEAR(time, 0.3f + loop, 3 * frame) << "the fade-in of the wound-up scroll, then the unrolling";
    EXPECT_EQ(input_while_opening, 0.0f);
    EXPECT_TRUE(field->IsInputEnabled());
    EXPECT_FALSE(field->IsAppearing3d());
    // The tiles fade in over the scroll's last picture, in a second.
    EXPECT_TRUE(field->IsFading());
    // The tiles' one-second fade, plus two frames of slack for the step at which it started.
    StepFor(1.0f + 2 * frame);
    EXPECT_FALSE(field->IsFading());
    EXPECT_FLOAT_EQ(field->GetFade(), 1.0f);
    EXPECT_TRUE(RunUntilIdle());
    for (std::uint64_t cell = 0; cell < field->GetModel().Chips().GetCellCount(); ++cell) {
        // Cells without a chip picture are skipped.
        if (const auto chip = field->GetView().GetChipPicture(cell)) {
            EXPECT_FLOAT_EQ(chip->GetScale().width, 0.0f) << "cell " << cell << " has grown";
        }
    }
}

TEST_F(AppearTest, ClosingFadesTheTilesRollsUpAndFadesOut)
{
    const float loop = ScrollLoopTime(kCloseMesh);
    // With alpha_time 0, the roll's fade still takes one update, which is why the expected time
    // adds max(alpha_time, frame).
    for (const float alpha_time : {0.2f, 0.0f}) {
        SCOPED_TRACE(alpha_time);
        CGameField::GetSettings().disappear.alpha_time = alpha_time;
        Make();
        Load();
        Open();
        // Lets the opening's one-second tile fade end before Hide, so the closing starts from a
        // fully shown board.
        StepFor(1.1f);
        field->Hide();
        EXPECT_TRUE(field->IsAppearing3d());
        EXPECT_TRUE(field->IsFading());
        std::vector<int> seen;
        const float time = RunUntil(AWidget::CLOSED, seen);
        EXPECT_EQ(seen, (std::vector<int>{CGameField::APPEAR_TILES_FADE, CGameField::APPEAR_CHIPS,
                                          CGameField::APPEAR_SCROLL_FADE}));
        EXPECT_EQ(field->GetOpenState(), AWidget::CLOSED);
        // Half a second of fading, the roll-up, the roll's fade (an update
        // more without one).
        EXPECT_NEAR(time, 0.5f + loop + std::max(alpha_time, frame), 3 * frame);
        EXPECT_FALSE(field->IsAppearing3d());
        field.reset();
    }
}

// The tiles fade out as they are: while they fade, the glow on the last
// puzzle cells goes on (its emitters run) as in play.
TEST_F(AppearTest, TheTilesGlowOnWhileTheBoardFadesOut)
{
    TimedParticles particles;
    particles.lives = {{"glow_one", 0.5f}};
    // Saves the tiles settings and writes them back on scope exit, so the glow settings changed
    // here do not reach later tests, even when an ASSERT returns early.
    struct Restore {
        TilesFieldSettings saved = CTilesField::GetSettings();
        ~Restore() { CTilesField::GetSettings() = saved; }
    } restore;
    TilesFieldSettings& tiles = CTilesField::GetSettings();
    tiles.n_puzzles_left_for_glow = 2;
    // The level below has exactly two puzzle cells, and the test expects both to glow with one
    // emitter each.
    tiles.glow_emitters = {"glow_one"};
    Make();
    // No line on the board: the puzzle cells stay until the board closes.
    const LevelDesc level =
        LevelOf({"GBRYG", "RRBRY", "BYRGB", "GBYGY", "YGBYG"}, {".....", "1....", ".....", ".....", "....1"});
    ASSERT_TRUE(field->LoadLevel(1002, WriteLevelText(level)));
    field->GetStatistics().time_left = 100.0f;
    Open();
    StepFor(0.1f);
    ASSERT_EQ(field->GetModel().Tiles().GetGlow().size(), 2u) << "the two puzzle cells glow";
    ASSERT_EQ(particles.made.size(), 2u);
    field->Hide();
    ASSERT_EQ(field->GetAppearState(), CGameField::APPEAR_TILES_FADE);
    // Each Step is expected to update the first glow emitter once, so two steps add two.
    const int before = particles.made[0]->updates;
    Step();
    Step();
    EXPECT_EQ(field->GetAppearState(), CGameField::APPEAR_TILES_FADE);
    EXPECT_EQ(particles.made[0]->updates, before + 2) << "the glow runs while the tiles fade";
    EXPECT_EQ(field->GetModel().Tiles().GetGlow().size(), 2u);
    field.reset();
}

TEST_F(AppearTest, HidingWhileOpeningFinishesTheOpeningFirst)
{
    Make();
    Load();
    field->Show();
    // Half a second is past the 0.3 s scroll fade, so the board is already growing its chips, as
    // the next assert checks.
    StepFor(0.5f);
    ASSERT_EQ(field->GetAppearState(), CGameField::APPEAR_CHIPS);
    field->Hide();
    EXPECT_EQ(field->GetOpenState(), AWidget::CLOSING);
    EXPECT_EQ(field->GetAppearState(), CGameField::APPEAR_TILES_FADE);
    std::vector<int> seen;
    RunUntil(AWidget::CLOSED, seen);
    EXPECT_EQ(field->GetOpenState(), AWidget::CLOSED);
    // After a full close, a new Show starts again from the scroll's fade-in.
    field->Show();
    EXPECT_EQ(field->GetAppearState(), CGameField::APPEAR_SCROLL_FADE);
}

// The scroll's paper: parchment under the board, under the holes it
// encloses and along its left, top and right edges, none in the notches
// open to the field's border below them; the parchment's pieces come from
// inside its texture.
TEST_F(AppearTest, ThePaperCoversTheBoardItsHolesAndItsEdges)
{
    // The '#' cells are holes: (0,1) on the left edge and (2,1) enclosed both get paper. The three
    // lower-right cells, open to the border below, stay bare.
    const std::vector<std::string> rows = {"RGBYRG", "#B#YGB", "BYRGBY", "YRGBY#", "RGBY##"};
    const std::set<std::pair<int, int>> bare = {{5, 3}, {4, 4}, {5, 4}};
    // The paper quads are found by this texture's pointer; its size only has to be non-empty.
    const core::dynamic_interface<ITexture> back(new MemoryTexture(144, 144));
    CGameField::GetSettings().appear.back = back;
    Make();
    LevelDesc level = LevelOf(rows);
    for (CellDesc& cell : level.cells)
        if (rows[std::size_t(cell.y)][std::size_t(cell.x)] == '#')
            cell.tile.type = -1;
    ASSERT_TRUE(field->LoadLevel(1002, WriteLevelText(level)));
    ASSERT_FALSE(field->GetModel().Tiles().HasTile(std::uint64_t(Index(2, 1)))) << "the hole has no tile";
    // Clears earlier drawing, so only the quads from Show are examined.
    graphics_.ClearRecords();
    field->Show();
    ASSERT_TRUE(field->IsAppearing3d());

    const CellGrid& grid = field->GetModel().GetGrid();
    std::set<std::pair<int, int>> papered;
    for (const Quad& quad : graphics_.quads) {
        if (quad.tex.get() != back.get())
            continue;
        // A quad's cell is taken from its smallest x and y. A left edge of pos_x + 2 * cell_width
        // rounds to column 2. The UV check keeps every piece inside the texture.
        float left = quad.v[0].x, top = quad.v[0].y;
        for (const Vertex& v : quad.v) {
            left = std::min(left, v.x);
            top = std::min(top, v.y);
            EXPECT_TRUE(v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f) << v.u << ", " << v.v;
        }
        papered.insert({int(std::lround((left - grid.pos_x) / grid.cell_width)),
                        int(std::lround((top - grid.pos_y) / grid.cell_height))});
    }
    std::set<std::pair<int, int>> expected;
    // All 30 cells except the three bare ones, so 27 are expected to be papered.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            if (!bare.count({x, y}))
                expected.insert({x, y});
    EXPECT_EQ(papered, expected);
}

TEST_F(AppearTest, AMissingOrDamagedMeshGivesThePlainOpeningWithOneLogLine)
{
    const struct {
        const char* file;
        const char* bytes; // null: the file is missing
    } cases[] = {{kOpenMesh, "not a mesh at all"}, {kOpenMesh, nullptr}, {kPlane, "# no faces\n"},
                 {kBounds, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.bytes != nullptr ? " damaged" : " missing"));
        // Irrlicht keeps the meshes it read by name: each case reads fresh.
        device_->getSceneManager()->getMeshCache()->clear();
        // The good copy is moved aside, e.g. to "Meshes/board_scroll_open.md3.good", and a damaged
        // case writes its bytes under the original name. A missing case leaves that name absent.
        const fs::path saved = fs::path(c.file).string() + ".good";
        fs::rename(c.file, saved);
        if (c.bytes != nullptr)
            std::ofstream(c.file, std::ios::binary) << c.bytes;
        {
            // The capture covers only Make, so only the lines logged while the meshes load are
            // counted.
            CaptureLog log;
            Make();
            // The 3D layer names the file once (the file service and the
            // mesh readers below it say what they met).
            std::size_t named = 0;
            for (const CaptureLog::Entry& entry : log.Entries())
                named += entry.text.find("Unable to load mesh") != std::string::npos ? 1 : 0;
            EXPECT_EQ(named, 1u) << log.Dump();
            EXPECT_TRUE(log.Contains(c.file)) << log.Dump();
        }
        // The render targets are still made, so the field reports 3D use, yet Show falls back to
        // the plain growing.
        EXPECT_TRUE(field->Uses3d()) << "the targets are there";
        Load();
        field->Show();
        EXPECT_FALSE(field->IsAppearing3d());
        EXPECT_EQ(field->GetAppearState(), CGameField::APPEAR_CHIPS);
        const float grow = CGameField::GetSettings().chips.ball_grow_time;
        // The plain opening spreads its rows over plain_appear_time instead of the scroll's loop
        // time.
        EXPECT_FLOAT_EQ(field->GetRowDelay(), (CGameField::plain_appear_time - grow) / 4.0f);
        std::vector<int> seen;
        RunUntil(AWidget::OPENED, seen);
        EXPECT_EQ(field->GetOpenState(), AWidget::OPENED);
        field.reset();
        // Removing a file that is absent just returns false, so the missing cases reach the
        // restore as well.
        fs::remove(c.file);
        fs::rename(saved, c.file);
    }
}

} // namespace
} // namespace velmo::test
