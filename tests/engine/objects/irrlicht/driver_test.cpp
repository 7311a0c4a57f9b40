// The engine's Irrlicht driver on a recording graphics service: what reaches
// the engine for triangle lists, materials, transforms, the viewport and
// lights, and what the driver refuses.
#include "driver_fixture.h"

#include <cmath>
#include <cstring>

namespace velmo::test {
namespace {

using irr::core::matrix4;
using irr::core::rect;
using irr::video::S3DVertex;
using irr::video::SColor;
using irr::video::SMaterial;

// Compares raw bytes, so the engine matrix must hold Irrlicht's 16 floats in the same order. This
// is stricter than a float compare: -0 and 0 count as different.
bool SameMatrix(const Matrix4& engine, const matrix4& irrlicht)
{
    return std::memcmp(engine.m, irrlicht.pointer(), sizeof engine.m) == 0;
}

// The same byte comparison, made against a default-constructed engine matrix, which the test takes
// as the identity.
bool IsIdentity(const Matrix4& matrix)
{
    return std::memcmp(matrix.m, Matrix4().m, sizeof matrix.m) == 0;
}

TEST_F(IrrlichtDriverTest, ReportsItsTypeNameAndLimits)
{
    EXPECT_EQ(driver_->getDriverType(), EDT_VELMO);
    // The engine driver's type is numerically 7, the value the device tests pass for it.
    EXPECT_EQ(static_cast<int>(driver_->getDriverType()), 7);
    EXPECT_STREQ(driver_->getName(), L"Velmo");
    EXPECT_TRUE(driver_->checkDriverReset());
    // The reported primitive limit equals the 4000-vertex size of the single engine buffer checked
    // below.
    EXPECT_EQ(driver_->getMaximalPrimitiveCount(), 4000u);
    EXPECT_EQ(driver_->getMaximalDynamicLightAmount(), 4u);
    EXPECT_EQ(driver_->getGPUProgrammingServices(), static_cast<irr::video::IGPUProgrammingServices*>(driver_));
    EXPECT_TRUE(log_.Contains("Using renderer: Velmo")) << log_.Dump();

    // One vertex buffer is made when the driver is created: 4000 vertices of 32 bytes each. That
    // is room for the 8 floats per vertex the draw tests read: position, normal and one texture
    // coordinate pair.
    ASSERT_EQ(graphics_.buffer_requests.size(), 1u) << "one engine vertex buffer, made at creation";
    EXPECT_EQ(graphics_.buffer_requests[0].count, 4000u);
    EXPECT_EQ(graphics_.buffer_requests[0].size, 32u);
    EXPECT_EQ(graphics_.buffer_requests[0].format, 274u);
}

TEST_F(IrrlichtDriverTest, OnlyFilteringAndMipMapsAreFeatures)
{
    using irr::video::E_VIDEO_DRIVER_FEATURE;
    const struct {
        E_VIDEO_DRIVER_FEATURE feature;
        bool available;
    } cases[] = {
        {irr::video::EVDF_BILINEAR_FILTER, true},  {irr::video::EVDF_MIP_MAP, true},
        {irr::video::EVDF_RENDER_TO_TARGET, false}, {irr::video::EVDF_HARDWARE_TL, false},
        {irr::video::EVDF_TEXTURE_NPOT, false},     {irr::video::EVDF_TEXTURE_MATRIX, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver_->queryFeature(c.feature), c.available) << c.feature;

    // disableFeature switches a feature off by default. Passing false switches it back on, but
    // only for features the driver offers, as HARDWARE_TL shows.
    driver_->disableFeature(irr::video::EVDF_BILINEAR_FILTER);
    EXPECT_FALSE(driver_->queryFeature(irr::video::EVDF_BILINEAR_FILTER));
    driver_->disableFeature(irr::video::EVDF_BILINEAR_FILTER, false);
    EXPECT_TRUE(driver_->queryFeature(irr::video::EVDF_BILINEAR_FILTER));
    driver_->disableFeature(irr::video::EVDF_HARDWARE_TL, false);
    EXPECT_FALSE(driver_->queryFeature(irr::video::EVDF_HARDWARE_TL)) << "enabling gives no feature";

    // Mip-map creation can only be switched on while mip-maps are a feature.
    driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
    // While mip-maps are disabled as a feature, the request to create them is refused. Once the
    // feature is back, the same request is kept.
    driver_->disableFeature(irr::video::EVDF_MIP_MAP);
    driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
    EXPECT_FALSE(driver_->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS));
    driver_->disableFeature(irr::video::EVDF_MIP_MAP, false);
    driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
    EXPECT_TRUE(driver_->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS));
}

TEST_F(IrrlichtDriverTest, TrianglesReachTheEngineAsAVertexArray)
{
    // A 4 x 4 image, red on the left and blue on the right. The test drops its reference as soon
    // as the texture is made.
    irr::video::IImage* image = SplitImage(4, 4, SColor(255, 255, 0, 0), SColor(255, 0, 0, 255));
    irr::video::ITexture* texture = driver_->addTexture("picture", image);
    image->drop();
    ASSERT_NE(texture, nullptr);
    SMaterial material;
    material.setTexture(0, texture);

    driver_->beginScene();
    DrawQuad(material);
    driver_->endScene();

    ASSERT_EQ(graphics_.draws.size(), 1u);
    const CRecordingGraphics::Draw& draw = graphics_.draws[0];
    // One draw with no index buffer: the driver expands the indexed quad into a flat vertex array
    // in its own buffer, counted as 2 triangles.
    EXPECT_EQ(draw.kind, VA_TRIANGLES_NORMALS);
    EXPECT_EQ(draw.count, 2u);
    EXPECT_FALSE(draw.has_index_buffer);
    EXPECT_EQ(draw.buffer, graphics_.Buffer()) << "always the driver's one buffer";
    // The engine texture is reached through the ITextureWrapper that the driver's textures
    // implement.
    EXPECT_EQ(draw.texture, dynamic_cast<ITextureWrapper*>(texture)->GetTexture().get());
    EXPECT_EQ(driver_->getPrimitiveCountDrawn(), 2u);

    // The triangles' corners in index order: position, normal, texture
    // coordinates; the vertex colours are not passed on.
    const float expected[6][8] = {
        {-1, -1, 0, 0, 0, -1, 0, 1}, {-1, 1, 0, 0, 0, -1, 0, 0}, {1, 1, 0, 0, 0, -1, 1, 0},
        {-1, -1, 0, 0, 0, -1, 0, 1}, {1, 1, 0, 0, 0, -1, 1, 0},  {1, -1, 0, 0, 0, -1, 1, 1},
    };
    // Six corners for two triangles. Corners 0 and 2 appear twice because the indices were
    // expanded.
    ASSERT_EQ(draw.vertices.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Reads each drawn vertex as 8 consecutive floats starting at x, which relies on
        // DrawnVertex laying them out in that order.
        const float* v = &draw.vertices[static_cast<std::size_t>(i)].x;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(v[k], expected[i][k]) << "vertex " << i << " value " << k;
    }
}

TEST_F(IrrlichtDriverTest, ListsLargerThanTheBufferAreDrawnInPiecesThatFitIt)
{
    // 4000 vertices hold 1333 triangles.
    const struct {
        irr::u32 triangles;
        std::vector<unsigned long> pieces;
    } cases[] = {
        {1, {1}},
        {1333, {1333}},
        {1334, {1333, 1}},
        {4000, {1333, 1333, 1333, 1}},
        {5000, {1333, 1333, 1333, 1001}},
    };
    // Each list has 3n vertices that are not shared, with indices equal to their positions. Pieces
    // hold whole triangles, at most 4000 / 3 = 1333 of them (3999 vertices). For example, 5000
    // triangles split as 3 x 1333 + 1001.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.triangles);
        graphics_.ClearRecords();
        const std::vector<S3DVertex> vertices = Triangles(c.triangles);
        std::vector<irr::u16> indices(vertices.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<irr::u16>(i);
        driver_->beginScene();
        driver_->setMaterial(SMaterial());
        driver_->drawVertexPrimitiveList(vertices.data(), static_cast<irr::u32>(vertices.size()), indices.data(),
                                         c.triangles);
        driver_->endScene();

        std::vector<unsigned long> pieces;
        for (const CRecordingGraphics::Draw& draw : graphics_.draws)
            pieces.push_back(draw.count);
        EXPECT_EQ(pieces, c.pieces);
        // An intact guard means no piece wrote past the 4000 vertices. Equal lock and unlock
        // counts mean every lock of the buffer was matched.
        EXPECT_TRUE(graphics_.Buffer()->GuardIntact()) << "written past the engine buffer";
        EXPECT_EQ(graphics_.Buffer()->locks, graphics_.Buffer()->unlocks);
        // The last corner drawn is the list's last vertex.
        ASSERT_FALSE(graphics_.draws.empty());
        const CRecordingGraphics::DrawnVertex& last = graphics_.draws.back().vertices.back();
        // Triangles puts vertex i at x = i and z = 3i. For one triangle the last vertex is number
        // 2, at x 2 and z 6, so this shows the final piece reaches the end of the list.
        const auto n = static_cast<float>(vertices.size() - 1);
        EXPECT_EQ(last.x, n);
        EXPECT_EQ(last.z, 3 * n);
    }
}

TEST_F(IrrlichtDriverTest, ReadsIndicesOfBothWidthsAndEveryVertexTypeByItsOwnSize)
{
    // Two-layer vertices are 44 bytes: read as 36-byte ones, the second
    // triangle would come from the wrong place.
    irr::video::S3DVertex2TCoords two_layer[6];
    for (int i = 0; i < 6; ++i)
        two_layer[i] = irr::video::S3DVertex2TCoords(static_cast<irr::f32>(i), 0, 0, SColor(255, 0, 0, 0), 0, 0, 7, 7);
    // The indices are reversed and 32 bits wide. The drawn x values run from 5 down to 0 only if
    // both the index width and the 44-byte vertex stride are honoured.
    const irr::u32 wide[6] = {5, 4, 3, 2, 1, 0};
    driver_->beginScene();
    driver_->setMaterial(SMaterial());
    driver_->drawVertexPrimitiveList(two_layer, 6, wide, 2, irr::video::EVT_2TCOORDS, irr::scene::EPT_TRIANGLES,
                                     irr::video::EIT_32BIT);
    ASSERT_EQ(graphics_.draws.size(), 1u);
    const std::vector<CRecordingGraphics::DrawnVertex>& drawn = graphics_.draws[0].vertices;
    ASSERT_EQ(drawn.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(drawn[static_cast<std::size_t>(i)].x, static_cast<float>(5 - i));
}

TEST_F(IrrlichtDriverTest, TrianglesNamingMissingVerticesAreLeftOut)
{
    const std::vector<S3DVertex> vertices = Triangles(1);
    // Index 9 lies past the three vertices, so the second triangle is dropped and only the first
    // one is drawn.
    const irr::u16 indices[6] = {0, 1, 2, 0, 1, 9};
    driver_->beginScene();
    driver_->setMaterial(SMaterial());
    driver_->drawVertexPrimitiveList(vertices.data(), 3, indices, 2);
    ASSERT_EQ(graphics_.draws.size(), 1u);
    EXPECT_EQ(graphics_.draws[0].count, 1u);
}

TEST_F(IrrlichtDriverTest, OtherPrimitivesAndEmptyListsAreCountedButNotDrawn)
{
    const std::vector<S3DVertex> vertices = Triangles(2);
    const irr::u16 indices[6] = {0, 1, 2, 3, 4, 5};
    driver_->beginScene();
    driver_->setMaterial(SMaterial());
    for (irr::scene::E_PRIMITIVE_TYPE type :
         {irr::scene::EPT_LINES, irr::scene::EPT_POINTS, irr::scene::EPT_TRIANGLE_STRIP, irr::scene::EPT_LINE_STRIP})
        driver_->drawVertexPrimitiveList(vertices.data(), 6, indices, 2, irr::video::EVT_STANDARD, type);
    // A call with zero vertices, then one with zero primitives; neither sends a draw.
    driver_->drawVertexPrimitiveList(vertices.data(), 0, indices, 2);
    driver_->drawVertexPrimitiveList(vertices.data(), 6, indices, 0);
    driver_->endScene();
    EXPECT_TRUE(graphics_.draws.empty());
    // Four lists of 2 primitives give 8. The zero-vertex call still counts its 2 and the
    // zero-primitive call counts none, making 10.
    EXPECT_EQ(driver_->getPrimitiveCountDrawn(), 10u) << "the frame's primitives, as the null driver counts them";
}

TEST_F(IrrlichtDriverTest, MaterialBecomesTheRenderState)
{
    // A default engine state, used at the end for fields that no material sets.
    const RenderState engine_default;
    struct Case {
        const char* what;
        void (*change)(SMaterial&);
        void (*expect)(const RenderState&);
    };
    const Case cases[] = {
        {"defaults", [](SMaterial&) {},
         [](const RenderState& s) {
             EXPECT_TRUE(s.extended);
             EXPECT_EQ(s.fill_mode, FILL_SOLID);
             EXPECT_EQ(s.shade_mode, SHADE_SMOOTH);
             EXPECT_TRUE(s.lighting);
             EXPECT_TRUE(s.z_enable);
             EXPECT_TRUE(s.depth_mask);
             EXPECT_EQ(s.cull_mode, CULL_CCW) << "Irrlicht's back faces turn counter-clockwise";
             EXPECT_TRUE(s.blend_enable);
             EXPECT_EQ(s.blend_op, BLENDOP_ADD);
             EXPECT_EQ(s.src_blend, BLEND_SRCALPHA);
             EXPECT_EQ(s.dest_blend, BLEND_INVSRCALPHA);
         }},
        {"wireframe", [](SMaterial& m) { m.Wireframe = true; },
         [](const RenderState& s) { EXPECT_EQ(s.fill_mode, FILL_WIREFRAME); }},
        {"point cloud", [](SMaterial& m) { m.PointCloud = true; },
         [](const RenderState& s) { EXPECT_EQ(s.fill_mode, FILL_POINT); }},
        {"wireframe wins", [](SMaterial& m) { m.Wireframe = m.PointCloud = true; },
         [](const RenderState& s) { EXPECT_EQ(s.fill_mode, FILL_WIREFRAME); }},
        {"flat", [](SMaterial& m) { m.GouraudShading = false; },
         [](const RenderState& s) { EXPECT_EQ(s.shade_mode, SHADE_FLAT); }},
        {"unlit", [](SMaterial& m) { m.Lighting = false; }, [](const RenderState& s) { EXPECT_FALSE(s.lighting); }},
        {"no depth test", [](SMaterial& m) { m.ZBuffer = irr::video::ECFN_NEVER; },
         [](const RenderState& s) { EXPECT_FALSE(s.z_enable); }},
        {"depth test equal", [](SMaterial& m) { m.ZBuffer = irr::video::ECFN_EQUAL; },
         [](const RenderState& s) { EXPECT_TRUE(s.z_enable); }},
        {"no depth write", [](SMaterial& m) { m.ZWriteEnable = false; },
         [](const RenderState& s) { EXPECT_FALSE(s.depth_mask); }},
        {"transparent type", [](SMaterial& m) { m.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL; },
         [](const RenderState& s) { EXPECT_FALSE(s.depth_mask); }},
        {"alpha reference type", [](SMaterial& m) { m.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF; },
         [](const RenderState& s) { EXPECT_TRUE(s.depth_mask); }},
        {"front faces culled", [](SMaterial& m) { m.BackfaceCulling = false, m.FrontfaceCulling = true; },
         [](const RenderState& s) { EXPECT_EQ(s.cull_mode, CULL_CW); }},
        {"no culling", [](SMaterial& m) { m.BackfaceCulling = false; },
         [](const RenderState& s) { EXPECT_EQ(s.cull_mode, CULL_NONE); }},
        {"colours", [](SMaterial& m) {
             m.DiffuseColor = SColor(0x80, 0x11, 0x22, 0x33);
             m.AmbientColor = SColor(0x40, 0x44, 0x55, 0x66);
             m.SpecularColor = SColor(0xFF, 0x01, 0x02, 0x03);
             m.EmissiveColor = SColor(0x00, 0xA0, 0xB0, 0xC0);
             m.Shininess = 12.5f;
         },
         [](const RenderState& s) {
             // SColor takes (a, r, g, b), and the engine packs it as 0xAABBGGRR. For example, a
             // 80, r 11, g 22, b 33 becomes 0x80332211.
             EXPECT_EQ(s.diffuse, 0x80332211u) << "0xAABBGGRR";
             EXPECT_EQ(s.ambient, 0x40665544u);
             EXPECT_EQ(s.specular, 0xFF030201u);
             EXPECT_EQ(s.emissive, 0x00C0B0A0u);
             EXPECT_EQ(s.shininess, 12.5f);
         }},
        {"no shininess, no highlight", [](SMaterial& m) { m.SpecularColor = SColor(255, 255, 255, 255); },
         [](const RenderState& s) { EXPECT_EQ(s.specular, 0xFF000000u); }},
    };
    // Called through the IMaterialRendererServices interface with a default last material and
    // resetAllRenderstates true, so each case starts from the same base.
    irr::video::IMaterialRendererServices* services = driver_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMaterial material;
        c.change(material);
        services->setBasicRenderStates(material, SMaterial(), true);
        // GetRenderState reads the state the driver has built, without any draw.
        c.expect(driver_->GetRenderState());
    }
    // Fields a material has no say in stay the engine's.
    EXPECT_EQ(driver_->GetRenderState().alpha_test_enable, engine_default.alpha_test_enable);
    EXPECT_EQ(driver_->GetRenderState().color_op[0], engine_default.color_op[0]);
}

TEST_F(IrrlichtDriverTest, SolidMaterialsBuildTheStateOtherTypesKeepTheLastOne)
{
    driver_->beginScene();
    SMaterial unlit;
    unlit.Lighting = false;
    unlit.DiffuseColor = SColor(255, 10, 20, 30);
    // An unlit solid material. Its diffuse (255, 10, 20, 30) packs as 0xFF1E140A.
    DrawQuad(unlit);
    SMaterial other;
    other.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
    other.Lighting = true;
    // EMT_TRANSPARENT_ADD_COLOR has no material renderer here, so its Lighting true is not applied
    // and the second draw keeps the first draw's state.
    DrawQuad(other);
    ASSERT_EQ(graphics_.draws.size(), 2u);
    EXPECT_FALSE(graphics_.draws[0].state.lighting);
    EXPECT_EQ(graphics_.draws[0].state.diffuse, 0xFF1E140Au);
    EXPECT_FALSE(graphics_.draws[1].state.lighting) << "no renderer for the type: the state stays";
}

TEST_F(IrrlichtDriverTest, TransformsReachTheEngineAndComeBackAfterAViewportChange)
{
    matrix4 view, world, projection, texture;
    view.setTranslation(irr::core::vector3df(1, 2, 3));
    world.setRotationDegrees(irr::core::vector3df(0, 45, 0));
    projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    texture.setTextureScale(2, 2);

    driver_->beginScene();
    graphics_.ClearRecords();
    driver_->setTransform(irr::video::ETS_VIEW, view);
    driver_->setTransform(irr::video::ETS_WORLD, world);
    driver_->setTransform(irr::video::ETS_PROJECTION, projection);
    driver_->setTransform(irr::video::ETS_TEXTURE_0, texture);
    // Only three matrix calls reach the engine, at indices 1, 2 and 3, matched below to view,
    // world and projection. The texture 0 transform is kept by the driver and returned by
    // getTransform.
    ASSERT_EQ(graphics_.MatrixIndices(), (std::vector<int>{1, 2, 3})) << "texture matrices stay in the driver";
    EXPECT_TRUE(SameMatrix(graphics_.matrices[0].matrix, view));
    EXPECT_TRUE(SameMatrix(graphics_.matrices[1].matrix, world));
    EXPECT_TRUE(SameMatrix(graphics_.matrices[2].matrix, projection));
    EXPECT_EQ(driver_->getTransform(irr::video::ETS_TEXTURE_0), texture);

    // The first draw of a scene gives the engine the three matrices again;
    // the next one does not.
    graphics_.ClearRecords();
    DrawQuad(SMaterial());
    // The first draw after beginScene sends all three matrices again. The second draw, checked
    // next, sends none.
    EXPECT_EQ(graphics_.MatrixIndices(), (std::vector<int>{1, 2, 3}));
    graphics_.ClearRecords();
    DrawQuad(SMaterial());
    EXPECT_TRUE(graphics_.matrices.empty());

    // A viewport brings back the engine's 2D projection: the next draw
    // gives the matrices again.
    driver_->setViewPort(rect<irr::s32>(10, 20, 110, 70));
    driver_->setViewPort(rect<irr::s32>(0, 0, 0, 0));
    ASSERT_EQ(graphics_.viewports.size(), 2u);
    EXPECT_EQ(graphics_.viewports[0].x, 10);
    EXPECT_EQ(graphics_.viewports[0].y, 20);
    EXPECT_EQ(graphics_.viewports[0].width, 100);
    EXPECT_EQ(graphics_.viewports[0].height, 50);
    EXPECT_EQ(graphics_.viewports[1].width, 0) << "the empty rectangle: the whole world";
    EXPECT_EQ(graphics_.viewports[1].height, 0);
    EXPECT_EQ(driver_->getViewPort(), rect<irr::s32>(0, 0, 0, 0));
    graphics_.ClearRecords();
    DrawQuad(SMaterial());
    // After a viewport change the next draw sends all three matrices again, and the world matrix
    // is still the one set earlier.
    EXPECT_EQ(graphics_.MatrixIndices(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(SameMatrix(graphics_.matrices[1].matrix, world));
}

TEST_F(IrrlichtDriverTest, TextureMatrixActsOnTheCoordinatesNotOnTheEngine)
{
    SMaterial material;
    material.setTexture(0, driver_->addTexture(irr::core::dimension2d<irr::u32>(8, 8), "blank"));
    // Scale (2, 3), then translate (0.5, 0.25). Corner (0, 1) becomes (0 x 2 + 0.5, 1 x 3 + 0.25)
    // = (0.5, 3.25), and (1, 0) becomes (2.5, 0.25). The driver applies this to the coordinates it
    // passes on.
    material.getTextureMatrix(0).setTextureScale(2, 3);
    material.getTextureMatrix(0).setTextureTranslate(0.5f, 0.25f);
    driver_->beginScene();
    graphics_.ClearRecords();
    DrawQuad(material);
    for (const CRecordingGraphics::MatrixCall& call : graphics_.matrices)
        EXPECT_LE(call.index, 3) << "no texture matrix for the engine";
    ASSERT_EQ(graphics_.draws.size(), 1u);
    const CRecordingGraphics::DrawnVertex& first = graphics_.draws[0].vertices[0]; // texture coordinates (0, 1)
    EXPECT_FLOAT_EQ(first.u, 0.5f);
    EXPECT_FLOAT_EQ(first.v, 3.25f);
    const CRecordingGraphics::DrawnVertex& third = graphics_.draws[0].vertices[2]; // (1, 0)
    EXPECT_FLOAT_EQ(third.u, 2.5f);
    EXPECT_FLOAT_EQ(third.v, 0.25f);
}

TEST_F(IrrlichtDriverTest, EndSceneGivesTheEngineItsStateBack)
{
    RenderState before;
    before.lighting = false;
    before.z_enable = false;
    // The engine state before the scene has lighting and the depth test off.
    graphics_.SetRenderState(before);
    driver_->beginScene();
    // An empty scene first, then the records are cleared, so only the second scene's state changes
    // are seen.
    driver_->endScene();
    graphics_.ClearRecords();
    driver_->beginScene();
    DrawQuad(SMaterial());
    // While drawing, the default material's state is in effect, with lighting on.
    EXPECT_TRUE(graphics_.GetRenderState().lighting);
    driver_->endScene();
    ASSERT_FALSE(graphics_.states.empty());
    // endScene sets back the exact state the engine had before the scene.
    EXPECT_EQ(graphics_.states.back(), before);

    graphics_.ClearRecords();
    driver_->beginScene();
    driver_->endScene();
    EXPECT_TRUE(graphics_.states.empty()) << "nothing drawn, nothing to give back";
}

TEST_F(IrrlichtDriverTest, LightsTakeFiveEngineSlotsUnderTheViewMatrix)
{
    matrix4 world;
    world.setTranslation(irr::core::vector3df(5, 6, 7));
    // The world translation is set before adding lights, so it can be checked to come back
    // afterwards.
    driver_->setTransform(irr::video::ETS_WORLD, world);

    const struct {
        irr::video::E_LIGHT_TYPE type;
        int engine_type;
    } types[] = {
        {irr::video::ELT_POINT, LIGHT_POINT},
        {irr::video::ELT_SPOT, LIGHT_SPOT},
        {irr::video::ELT_DIRECTIONAL, LIGHT_DIRECTIONAL},
        {irr::video::ELT_DIRECTIONAL, LIGHT_DIRECTIONAL},
        {irr::video::ELT_POINT, LIGHT_POINT},
        {irr::video::ELT_SPOT, LIGHT_SPOT},
    };
    graphics_.ClearRecords();
    std::vector<irr::s32> indices;
    // Six lights are asked for. Slots 0 to 4 are filled and the sixth gets -1.
    for (const auto& t : types) {
        irr::video::SLight light;
        light.Type = t.type;
        light.DiffuseColor = irr::video::SColorf(0.25f, 0.5f, 0.75f, 1.0f);
        light.Direction = irr::core::vector3df(0, 0, 1);
        light.Position = irr::core::vector3df(1, 2, 3);
        light.Radius = 1000;
        indices.push_back(driver_->addDynamicLight(light));
    }
    EXPECT_EQ(indices, (std::vector<irr::s32>{0, 1, 2, 3, 4, -1})) << "a sixth light is ignored";
    ASSERT_EQ(graphics_.lights.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const CRecordingGraphics::LightCall& call = graphics_.lights[i];
        EXPECT_EQ(call.number, static_cast<int>(i));
        EXPECT_EQ(call.light.type, types[i].engine_type);
        EXPECT_EQ(call.light.diffuse[1], 0.5f);
        EXPECT_EQ(call.light.dz, 1.0f);
        EXPECT_EQ(call.light.y, 2.0f);
        EXPECT_EQ(call.light.radius, 1000.0f);
        // Each light is set under an identity world matrix, so its position and direction are
        // taken as world space.
        EXPECT_TRUE(IsIdentity(call.world)) << "positions and directions are in world space";
    }
    ASSERT_FALSE(graphics_.matrices.empty());
    // After the lights, the world matrix at index 2 is sent to the engine again.
    EXPECT_EQ(graphics_.matrices.back().index, 2);
    EXPECT_TRUE(SameMatrix(graphics_.matrices.back().matrix, world)) << "the world matrix comes back";
    EXPECT_EQ(driver_->getDynamicLightCount(), 5u);

    driver_->turnLightOn(1, false);
    // Slot 7 was never set, so only the call for slot 1 reaches the engine.
    driver_->turnLightOn(7, false);
    EXPECT_EQ(graphics_.disabled_lights, (std::vector<int>{1}));

    graphics_.ClearRecords();
    // Disables exactly the five slots that were set. The second call below sends nothing and
    // leaves slot 0 free again.
    driver_->deleteAllDynamicLights();
    EXPECT_EQ(graphics_.disabled_lights, (std::vector<int>{0, 1, 2, 3, 4})) << "exactly the lights set";
    EXPECT_EQ(driver_->getDynamicLightCount(), 0u);
    graphics_.ClearRecords();
    driver_->deleteAllDynamicLights();
    EXPECT_TRUE(graphics_.disabled_lights.empty());
    EXPECT_EQ(driver_->addDynamicLight(irr::video::SLight()), 0) << "the slots are free again";
}

TEST_F(IrrlichtDriverTest, ClearingTheDepthBufferGoesToTheEngine)
{
    driver_->clearZBuffer();
    ASSERT_EQ(graphics_.clears.size(), 1u);
    // The second member of each recorded clear is the flag set, which here is CLEAR_DEPTH only.
    EXPECT_EQ(graphics_.clears[0].second, static_cast<unsigned>(CLEAR_DEPTH));
}

TEST_F(IrrlichtDriverTest, ResizeResetsTheDriverAndForgetsTheTexture)
{
    SMaterial material;
    material.setTexture(0, driver_->addTexture(irr::core::dimension2d<irr::u32>(4, 4), "blank"));
    driver_->setMaterial(material);
    ASSERT_NE(driver_->GetCurrentTexture(), nullptr);
    // OnResize logs the reset, forgets the current texture and takes the new screen size.
    driver_->OnResize(irr::core::dimension2d<irr::u32>(800, 600));
    EXPECT_TRUE(log_.Contains("Resetting Velmo device.")) << log_.Dump();
    EXPECT_TRUE(driver_->checkDriverReset());
    EXPECT_EQ(driver_->GetCurrentTexture(), nullptr);
    EXPECT_EQ(driver_->getScreenSize(), irr::core::dimension2d<irr::u32>(800, 600));
}

TEST_F(IrrlichtDriverTest, ShaderProgramsAreNotSupported)
{
    const irr::f32 value = 1.0f;
    EXPECT_FALSE(driver_->setVertexShaderConstant("name", &value, 1));
    EXPECT_FALSE(driver_->setPixelShaderConstant("name", &value, 1));
    // Both constant setters fail and log this line.
    EXPECT_TRUE(log_.Contains("Cannot set constant, no HLSL supported in D3D8")) << log_.Dump();
    // The shader material calls give -1 and not the solid material's index.
    EXPECT_EQ(driver_->addShaderMaterial("vs", "ps"), -1) << "a failure, not the solid material";
    EXPECT_EQ(driver_->addHighLevelShaderMaterial("vs", "main", irr::video::EVST_VS_1_1, "ps", "main",
                                                 irr::video::EPST_PS_1_1, "gs"),
              -1);
    EXPECT_EQ(driver_->addRenderTargetTexture(irr::core::dimension2d<irr::u32>(64, 64)), nullptr);
    EXPECT_FALSE(driver_->setRenderTarget(nullptr));
    // Only the solid type has a renderer. Transparent types get null, which is why the draw with
    // another material type above keeps the last state.
    EXPECT_EQ(driver_->getMaterialRendererCount(), 1u) << "only the solid material has a renderer";
    EXPECT_NE(driver_->getMaterialRenderer(irr::video::EMT_SOLID), nullptr);
    EXPECT_EQ(driver_->getMaterialRenderer(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL), nullptr);
}

} // namespace
} // namespace velmo::test
