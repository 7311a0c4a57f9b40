/*
 * Implements Irrlicht's video driver on the engine graphics: triangle lists become engine
 * vertex-array draws, while images, fog, clip planes, occlusion queries, the light list and frame
 * counting are handed to the host's null driver. A frame runs beginScene, which saves the engine
 * render state, then setTransform and setMaterial, which only record, then
 * drawVertexPrimitiveList, where Enter3d sends the matrices and runs the material renderer, which
 * fills render_state_ through setBasicRenderStates before DrawTriangles streams vertices. endScene
 * puts the saved state back. Textures live in a cache that holds its own references. While
 * discarding_ is set, drawing and state calls do nothing, so ClearRenderLists can run drawAll
 * without rendering.
 */
#include "objects/irrlicht/velmo_driver.h"

#include "objects/irrlicht/velmo_texture.h"

#include <IFileSystem.h>
#include <IImage.h>
#include <IMeshBuffer.h>
#include <IReadFile.h>
#include <ISceneNode.h>
#include <IWriteFile.h>
#include <S3DVertex.h>

#include <algorithm>
#include <cstring>

namespace irr::video {
namespace {

// Irrlicht colours are 0xAARRGGBB words, render-state colours 0xAABBGGRR.
std::uint32_t EngineColor(SColor color)
{
    const u32 argb = color.color;
    // Alpha and green stay put while red and blue swap: 0xFF112233 becomes 0xFF332211.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

void CopyColor(const SColorf& color, float out[4])
{
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = color.a;
}

velmo::Matrix4 EngineMatrix(const core::matrix4& matrix)
{
    velmo::Matrix4 out;
    // Copies as many bytes as out.m holds, in Irrlicht's element order, with no transposition.
    std::memcpy(out.m, matrix.pointer(), sizeof out.m);
    return out;
}

// The transparent material types, which never write depth.
bool IsTransparentType(E_MATERIAL_TYPE type)
{
    // Types not in this list, such as alpha-channel-ref, can still write depth.
    return type == EMT_TRANSPARENT_ADD_COLOR || type == EMT_TRANSPARENT_ALPHA_CHANNEL ||
           type == EMT_TRANSPARENT_VERTEX_ALPHA || type == EMT_TRANSPARENT_REFLECTION_2_LAYER;
}

velmo::Light EngineLight(const SLight& light)
{
    velmo::Light out;
    CopyColor(light.AmbientColor, out.ambient);
    CopyColor(light.DiffuseColor, out.diffuse);
    CopyColor(light.SpecularColor, out.specular);
    out.attenuation_constant = light.Attenuation.X;
    out.attenuation_linear = light.Attenuation.Y;
    out.attenuation_quadratic = light.Attenuation.Z;
    out.outer_cone = light.OuterCone;
    out.inner_cone = light.InnerCone;
    out.falloff = light.Falloff;
    out.x = light.Position.X;
    out.y = light.Position.Y;
    out.z = light.Position.Z;
    out.dx = light.Direction.X;
    out.dy = light.Direction.Y;
    out.dz = light.Direction.Z;
    out.radius = light.Radius;
    // Point lights and any other type go to the engine as point lights.
    switch (light.Type) {
    case ELT_SPOT:
        out.type = velmo::LIGHT_SPOT;
        break;
    case ELT_DIRECTIONAL:
        out.type = velmo::LIGHT_DIRECTIONAL;
        break;
    default:
        out.type = velmo::LIGHT_POINT;
        break;
    }
    return out;
}

// Vertex `index` of the list read as Irrlicht's standard vertex, which every
// vertex type begins with.
const S3DVertex& VertexAt(const u8* vertices, u32 stride, u32 index)
{
    // The offset is computed in size_t so a large index times the stride can't wrap a u32; the
    // stride comes from getVertexPitchFromType.
    return *reinterpret_cast<const S3DVertex*>(vertices + static_cast<std::size_t>(index) * stride);
}

u32 IndexAt(const void* indices, E_INDEX_TYPE type, u32 position)
{
    // With no index list, triangle n uses vertices 3n, 3n+1 and 3n+2.
    if (indices == nullptr)
        return position;
    if (type == EIT_32BIT)
        return static_cast<const u32*>(indices)[position];
    return static_cast<const u16*>(indices)[position];
}

} // namespace

void CVelmoMaterialRenderer_SOLID::OnSetMaterial(const SMaterial& material, const SMaterial& last_material,
                                                 bool reset_all, IMaterialRendererServices* services)
{
    // The solid renderer only asks the driver for its basic states, so every material drawn
    // through it gets them from setBasicRenderStates.
    services->setBasicRenderStates(material, last_material, reset_all);
}

// ---- held materials ----

CVelmoDriver::HeldMaterial::~HeldMaterial()
{
    // Setting an empty material releases the grabs still held on the last material's textures.
    Set(SMaterial());
}

void CVelmoDriver::HeldMaterial::Set(const SMaterial& material)
{
    // New textures are grabbed before the old ones are dropped, so a texture in both materials
    // never falls to zero references in between.
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
        if (ITexture* texture = material.getTexture(i))
            texture->grab();
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i)
        if (ITexture* texture = material_.getTexture(i))
            texture->drop();
    material_ = material;
}

// ---- creation ----

CVelmoDriver::CVelmoDriver(const core::dimension2d<u32>& screen_size, io::IFileSystem* file_system,
                           velmo::IGraphics* graphics, IVideoDriver* null_driver, ILogger* logger)
    : graphics_(graphics), null_driver_(null_driver), file_system_(file_system), logger_(logger),
      viewport_(0, 0, static_cast<s32>(screen_size.Width), static_cast<s32>(screen_size.Height))
{
    // Each reference taken here is released in the destructor.
    null_driver_->grab();
    file_system_->grab();
    if (logger_ != nullptr)
        logger_->grab();
    core::stringw name = L"Using renderer: ";
    name += getName();
    if (logger_ != nullptr)
        logger_->log(name.c_str(), ELL_INFORMATION);
    // The buffer has a fixed size; when it can't be made, drawVertexPrimitiveList returns before
    // drawing anything.
    vertex_buffer_ = graphics_->CreateVertexBuffer(kBufferVertices, kVertexSize, kVertexFormat);
    if (!vertex_buffer_)
        Log("Could not create the vertex buffer: nothing will be drawn.", ELL_ERROR);
    auto* solid = new CVelmoMaterialRenderer_SOLID();
    // This is the first renderer, so it sits at index 0, which EMT_SOLID is; other material types
    // find no renderer unless more are added, and Enter3d then sets no states.
    addMaterialRenderer(solid, "solid");
    solid->drop();
}

CVelmoDriver::~CVelmoDriver()
{
    scene_manager_ = nullptr;
    // The cache and both held materials let go of their texture references before the renderers
    // and the null driver go.
    removeAllTextures();
    material_.Set(SMaterial());
    last_material_.Set(SMaterial());
    current_texture_ = nullptr;
    for (Renderer& entry : renderers_)
        entry.renderer->drop();
    renderers_.clear();
    // The engine buffer goes before the null driver and the engine itself.
    vertex_buffer_.reset();
    if (logger_ != nullptr)
        logger_->drop();
    file_system_->drop();
    null_driver_->drop();
}

void CVelmoDriver::Log(const c8* text, ELOG_LEVEL level) const
{
    if (logger_ != nullptr)
        logger_->log(text, level);
}

void CVelmoDriver::ClearRenderLists()
{
    // discarding_ also stops a nested call from starting a second pass.
    if (scene_manager_ == nullptr || discarding_)
        return;
    scene::ISceneNode* root = scene_manager_->getRootSceneNode();
    const bool visible = root->isVisible();
    discarding_ = true;
    // With the root hidden, no node registers for drawing, so drawAll goes through its pass and
    // its lists while every driver call it makes returns at once on discarding_; the root's
    // visibility is put back afterwards.
    root->setVisible(false);
    scene_manager_->drawAll();
    root->setVisible(visible);
    discarding_ = false;
}

// ---- scenes and features ----

bool CVelmoDriver::beginScene(bool back_buffer, bool z_buffer, SColor color, const SExposedVideoData& video_data,
                              core::rect<s32>* source_rect)
{
    (void)back_buffer;
    (void)z_buffer;
    // Forwarded without clearing anything so the null driver still counts frames; this driver
    // clears neither buffer here.
    null_driver_->beginScene(false, false, color, video_data, source_rect);
    // Flat mode makes the first 3D draw send its matrices again; the engine's current state is
    // copied twice, once to edit and once to restore in endScene.
    render_mode_ = RenderMode::flat;
    render_state_ = graphics_->GetRenderState();
    scene_state_ = render_state_;
    state_applied_ = false;
    return true;
}

bool CVelmoDriver::endScene()
{
    null_driver_->endScene();
    // The saved state goes back only when DrawTriangles applied a changed one during this scene.
    if (state_applied_) {
        graphics_->SetRenderState(scene_state_);
        state_applied_ = false;
    }
    render_mode_ = RenderMode::flat;
    ClearRenderLists();
    return true;
}

bool CVelmoDriver::queryFeature(E_VIDEO_DRIVER_FEATURE feature) const
{
    // Only bilinear filtering and mip-maps are ever reported, each unless disableFeature turned it
    // off.
    if (feature != EVDF_BILINEAR_FILTER && feature != EVDF_MIP_MAP)
        return false;
    return (disabled_features_ & (std::uint64_t{1} << feature)) == 0;
}

void CVelmoDriver::disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag)
{
    // Values outside the enumeration are ignored rather than shifted into the mask.
    if (feature < 0 || feature >= EVDF_COUNT)
        return;
    const std::uint64_t bit = std::uint64_t{1} << feature;
    disabled_features_ = flag ? disabled_features_ | bit : disabled_features_ & ~bit;
}

const io::IAttributes& CVelmoDriver::getDriverAttributes() const
{
    return null_driver_->getDriverAttributes();
}

void CVelmoDriver::OnResize(const core::dimension2d<u32>& size)
{
    // The null driver takes the new size; rebuild_ makes the next draw resend every material state
    // with reset_all set, and the current texture is forgotten until the next setMaterial.
    null_driver_->OnResize(size);
    Log("Resetting Velmo device.", ELL_INFORMATION);
    reset_ = true;
    current_texture_ = nullptr;
    rebuild_ = true;
}

// ---- transforms, materials, viewport ----

void CVelmoDriver::SendMatrix(E_TRANSFORMATION_STATE state)
{
    // Engine matrices 1 view, 2 world, 3 projection.
    graphics_->SetMatrix(static_cast<int>(state) + 1, EngineMatrix(transforms_[state]));
}

void CVelmoDriver::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix)
{
    // Texture matrices are only stored; of these, DrawTriangles reads stage 0 when it builds
    // texture coordinates.
    if (discarding_ || state < 0 || state >= ETS_COUNT)
        return;
    transforms_[state] = matrix;
    if (state == ETS_VIEW || state == ETS_WORLD || state == ETS_PROJECTION)
        SendMatrix(state);
}

const core::matrix4& CVelmoDriver::getTransform(E_TRANSFORMATION_STATE state) const
{
    // Out-of-range states read as the identity.
    return state >= 0 && state < ETS_COUNT ? transforms_[state] : core::IdentityMatrix;
}

bool CVelmoDriver::IsForeign(const ITexture* texture)
{
    // A null texture or one of this driver's own type passes; any other is logged and left unused.
    if (texture == nullptr || texture->getDriverType() == velmo::EDT_VELMO)
        return false;
    Log("Fatal Error: Tried to set a texture not owned by this driver.", ELL_ERROR);
    return true;
}

void CVelmoDriver::setMaterial(const SMaterial& material)
{
    if (discarding_)
        return;
    SMaterial next = material;
    // The null driver's override material is applied to a copy, so the caller's material stays as
    // it was.
    null_driver_->getOverrideMaterial().apply(next);
    ITexture* texture = next.getTexture(0);
    // Only stage 0 is drawn with; a foreign texture becomes none.
    current_texture_ = IsForeign(texture) ? nullptr : texture;
    for (u32 i = 0; i < MATERIAL_MAX_TEXTURES; ++i) {
        const auto state = static_cast<E_TRANSFORMATION_STATE>(ETS_TEXTURE_0 + i);
        // Empty stages get the identity, so a texture matrix left by an earlier material doesn't
        // carry over.
        transforms_[state] = next.getTexture(i) != nullptr ? next.getTextureMatrix(i) : core::IdentityMatrix;
    }
    material_.Set(next);
}

void CVelmoDriver::setViewPort(const core::rect<s32>& area)
{
    if (discarding_)
        return;
    viewport_ = area;
    graphics_->SetViewport(area.UpperLeftCorner.X, area.UpperLeftCorner.Y, area.getWidth(), area.getHeight());
    // The engine's viewport brings back its 2D projection: the next 3D draw
    // gives it the matrices again.
    if (render_mode_ == RenderMode::solid)
        render_mode_ = RenderMode::flat;
}

// ---- 3D drawing ----

bool CVelmoDriver::Enter3d()
{
    // Coming from flat mode, all three matrices go out again and the material states are rebuilt.
    if (render_mode_ != RenderMode::solid) {
        SendMatrix(ETS_VIEW);
        SendMatrix(ETS_WORLD);
        SendMatrix(ETS_PROJECTION);
        rebuild_ = true;
    }
    bool proceed = true;
    const SMaterial& material = material_.Get();
    const SMaterial& last = last_material_.Get();
    // The same material drawn twice in a row skips the renderer the second time.
    if (rebuild_ || material != last) {
        // A renderer is only unset while solid drawing continues with a different material type.
        if (render_mode_ == RenderMode::solid && material.MaterialType != last.MaterialType)
            if (IMaterialRenderer* previous = getMaterialRenderer(last.MaterialType))
                previous->OnUnsetMaterial();
        if (IMaterialRenderer* renderer = getMaterialRenderer(material.MaterialType)) {
            renderer->OnSetMaterial(material, last, rebuild_, this);
            // A false from OnRender skips the draw.
            proceed = renderer->OnRender(this, EVT_STANDARD);
        }
    }
    // Recorded even when no renderer exists, so the next comparison is against what was last asked
    // for.
    last_material_.Set(material);
    rebuild_ = false;
    render_mode_ = RenderMode::solid;
    return proceed;
}

void CVelmoDriver::setBasicRenderStates(const SMaterial& material, const SMaterial& last_material,
                                        bool reset_all_renderstates)
{
    (void)last_material;
    (void)reset_all_renderstates;
    // Fills render_state_, which DrawTriangles applies; the last material is ignored, so every
    // state is rewritten each time.
    velmo::RenderState& state = render_state_;
    // The 3D fields reach OpenGL only in an extended state.
    state.extended = true;
    state.diffuse = EngineColor(material.DiffuseColor);
    state.ambient = EngineColor(material.AmbientColor);
    // Irrlicht's shininess 0 means no highlight at all, not a highlight
    // everywhere.
    state.specular = material.Shininess != 0.0f ? EngineColor(material.SpecularColor) : 0xFF000000u;
    state.emissive = EngineColor(material.EmissiveColor);
    state.shininess = material.Shininess;
    state.fill_mode = material.Wireframe    ? velmo::FILL_WIREFRAME
                      : material.PointCloud ? velmo::FILL_POINT
                                            : velmo::FILL_SOLID;
    state.shade_mode = material.GouraudShading ? velmo::SHADE_SMOOTH : velmo::SHADE_FLAT;
    state.lighting = material.Lighting;
    state.z_enable = material.ZBuffer != ECFN_NEVER;
    // Transparent types never write depth, whatever ZWriteEnable says.
    state.z_write = state.depth_mask = material.ZWriteEnable && !IsTransparentType(material.MaterialType);
    // Irrlicht's front faces turn clockwise on the screen: culling its back
    // faces culls the counter-clockwise ones.
    state.cull_mode = material.BackfaceCulling    ? velmo::CULL_CCW
                      : material.FrontfaceCulling ? velmo::CULL_CW
                                                  : velmo::CULL_NONE;
    // Blending is always on; a fragment with alpha 1 ends up as its own colour.
    state.blend_enable = true;
    state.blend_op = velmo::BLENDOP_ADD;
    state.src_blend = velmo::BLEND_SRCALPHA;
    state.dest_blend = velmo::BLEND_INVSRCALPHA;
}

void CVelmoDriver::drawVertexPrimitiveList(const void* vertices, u32 vertex_count, const void* index_list,
                                           u32 primitive_count, E_VERTEX_TYPE vertex_type,
                                           scene::E_PRIMITIVE_TYPE primitive_type, E_INDEX_TYPE index_type)
{
    if (discarding_)
        return;
    // The null driver counts the primitives.
    null_driver_->drawVertexPrimitiveList(vertices, vertex_count, index_list, primitive_count, vertex_type,
                                          primitive_type, index_type);
    // Only triangle lists reach the engine; strips, fans, lines and points are counted but not
    // drawn.
    if (vertices == nullptr || vertex_count == 0 || primitive_count == 0 || primitive_type != scene::EPT_TRIANGLES ||
        !vertex_buffer_)
        return;
    if (!Enter3d())
        return;
    // The stride comes from the vertex type, so the 2-coordinate and tangent vertex kinds read
    // their leading standard vertex.
    DrawTriangles(static_cast<const u8*>(vertices), vertex_count, getVertexPitchFromType(vertex_type), index_list,
                  index_type, primitive_count);
}

void CVelmoDriver::DrawTriangles(const u8* vertices, u32 vertex_count, u32 stride, const void* indices,
                                 E_INDEX_TYPE index_type, u32 triangle_count)
{
    const unsigned vertex_size = vertex_buffer_->GetVertexSize();
    // The buffer is filled a whole number of triangles at a time: a 3000-vertex buffer takes 1000
    // per draw, so 2500 triangles go out as 1000, 1000 and 500.
    const u32 per_draw = vertex_buffer_->GetVertexCount() / 3;
    if (vertex_size < kVertexSize || per_draw == 0)
        return;
    const core::matrix4& uv_matrix = transforms_[ETS_TEXTURE_0];
    // Stage 0's matrix is applied by hand only when it isn't the identity.
    const bool uv_transform = !uv_matrix.isIdentity();

    velmo::VertexArray array;
    array.vertex_buffer = vertex_buffer_;
    array.kind = velmo::VA_TRIANGLES_NORMALS;
    // Only a texture that is an ITextureWrapper gives the engine a texture; anything else leaves
    // array.tex as it was built.
    if (auto* wrapper = dynamic_cast<velmo::ITextureWrapper*>(current_texture_))
        array.tex = wrapper->GetTexture();
    // The state goes to the engine once per call, and state_applied_ tells endScene to put the
    // scene's state back.
    graphics_->SetRenderState(render_state_);
    state_applied_ = true;

    u32 next = 0;
    while (next < triangle_count) {
        auto* out = static_cast<u8*>(vertex_buffer_->Lock(0));
        // A failed lock ends the call, so any remaining triangles are not drawn.
        if (out == nullptr)
            return;
        u32 written = 0;
        for (; next < triangle_count && written < per_draw; ++next) {
            const u32 corners[3] = {IndexAt(indices, index_type, next * 3), IndexAt(indices, index_type, next * 3 + 1),
                                    IndexAt(indices, index_type, next * 3 + 2)};
            // A triangle with a corner past vertex_count is skipped and doesn't count toward
            // written.
            if (corners[0] >= vertex_count || corners[1] >= vertex_count || corners[2] >= vertex_count)
                continue;
            for (const u32 corner : corners) {
                const S3DVertex& v = VertexAt(vertices, stride, corner);
                core::vector2df uv = v.TCoords;
                if (uv_transform) {
                    const f32* m = uv_matrix.pointer();
                    // Applies the affine 2D part: with m[0]=m[5]=2 and m[8]=0.5, coordinates
                    // (0.25, 0.1) become (1.0, 0.2).
                    uv.set(m[0] * v.TCoords.X + m[4] * v.TCoords.Y + m[8],
                           m[1] * v.TCoords.X + m[5] * v.TCoords.Y + m[9]);
                }
                const float record[8] = {v.Pos.X, v.Pos.Y, v.Pos.Z, v.Normal.X, v.Normal.Y, v.Normal.Z, uv.X, uv.Y};
                std::memcpy(out, record, sizeof record);
                // Steps by the buffer's own vertex size, so any bytes past the eight floats stay
                // untouched.
                out += vertex_size;
            }
            ++written;
        }
        vertex_buffer_->Unlock();
        // A chunk where every triangle was skipped draws nothing; the loop still moves on because
        // next has advanced.
        if (written == 0)
            continue;
        array.count = written;
        graphics_->RenderVertexArray(array);
    }
}

void CVelmoDriver::drawMeshBuffer(const scene::IMeshBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The index count gives the triangle count, 36 indices making 12 triangles, and the buffer is
    // always drawn as a triangle list.
    drawVertexPrimitiveList(buffer->getVertices(), buffer->getVertexCount(), buffer->getIndices(),
                            buffer->getIndexCount() / 3, buffer->getVertexType(), scene::EPT_TRIANGLES,
                            buffer->getIndexType());
}

void CVelmoDriver::clearZBuffer()
{
    // Clears depth only.
    if (!discarding_)
        graphics_->Clear(0, velmo::CLEAR_DEPTH);
}

// Lines, 2D drawing and stencil shadows have no engine counterpart.
void CVelmoDriver::draw2DVertexPrimitiveList(const void*, u32, const void*, u32, E_VERTEX_TYPE,
                                             scene::E_PRIMITIVE_TYPE, E_INDEX_TYPE)
{
}
void CVelmoDriver::draw3DLine(const core::vector3df&, const core::vector3df&, SColor) {}
void CVelmoDriver::draw3DTriangle(const core::triangle3df&, SColor) {}
void CVelmoDriver::draw3DBox(const core::aabbox3d<f32>&, SColor) {}
void CVelmoDriver::draw2DImage(const ITexture*, const core::position2d<s32>&) {}
void CVelmoDriver::draw2DImage(const ITexture*, const core::position2d<s32>&, const core::rect<s32>&,
                               const core::rect<s32>*, SColor, bool)
{
}
void CVelmoDriver::draw2DImageBatch(const ITexture*, const core::position2d<s32>&,
                                    const core::array<core::rect<s32>>&, const core::array<s32>&, s32,
                                    const core::rect<s32>*, SColor, bool)
{
}
void CVelmoDriver::draw2DImageBatch(const ITexture*, const core::array<core::position2d<s32>>&,
                                    const core::array<core::rect<s32>>&, const core::rect<s32>*, SColor, bool)
{
}
void CVelmoDriver::draw2DImage(const ITexture*, const core::rect<s32>&, const core::rect<s32>&,
                               const core::rect<s32>*, const SColor* const, bool)
{
}
void CVelmoDriver::draw2DRectangle(SColor, const core::rect<s32>&, const core::rect<s32>*) {}
void CVelmoDriver::draw2DRectangle(const core::rect<s32>&, SColor, SColor, SColor, SColor, const core::rect<s32>*) {}
void CVelmoDriver::draw2DRectangleOutline(const core::recti&, SColor) {}
void CVelmoDriver::draw2DLine(const core::position2d<s32>&, const core::position2d<s32>&, SColor) {}
void CVelmoDriver::drawPixel(u32, u32, const SColor&) {}
void CVelmoDriver::draw2DPolygon(core::position2d<s32>, f32, SColor, s32) {}
void CVelmoDriver::drawStencilShadowVolume(const core::array<core::vector3df>&, bool, u32) {}
void CVelmoDriver::drawStencilShadow(bool, SColor, SColor, SColor, SColor) {}
void CVelmoDriver::drawMeshBufferNormals(const scene::IMeshBuffer*, f32, SColor) {}

// ---- lights ----

void CVelmoDriver::SendLight(int index)
{
    // The light goes out under an identity world matrix, then the stored world matrix is sent
    // again so the object being drawn keeps its transform.
    graphics_->SetMatrix(static_cast<int>(ETS_WORLD) + 1, velmo::Matrix4());
    graphics_->SetLight(lights_[index], index);
    SendMatrix(ETS_WORLD);
}

void CVelmoDriver::deleteAllDynamicLights()
{
    if (discarding_)
        return;
    // Every slot used since the last clear is disabled, and the null driver empties its list too,
    // so both lists stay the same length.
    for (int i = 0; i <= last_light_; ++i)
        graphics_->DisableLight(i);
    last_light_ = -1;
    null_driver_->deleteAllDynamicLights();
}

s32 CVelmoDriver::addDynamicLight(const SLight& light)
{
    // When all kEngineLights slots are used, -1 is returned and the null driver is left alone.
    if (discarding_ || last_light_ + 1 >= kEngineLights)
        return -1;
    null_driver_->addDynamicLight(light);
    ++last_light_;
    lights_[last_light_] = EngineLight(light);
    SendLight(last_light_);
    // The returned index is the engine slot and the position in the null driver's list alike, so
    // getDynamicLight(i) describes slot i.
    return last_light_;
}

u32 CVelmoDriver::getDynamicLightCount() const
{
    return null_driver_->getDynamicLightCount();
}

const SLight& CVelmoDriver::getDynamicLight(u32 index) const
{
    return null_driver_->getDynamicLight(index);
}

void CVelmoDriver::turnLightOn(s32 light_index, bool turn_on)
{
    // Turning a light on resends its stored settings and world matrix.
    if (discarding_ || light_index < 0 || light_index > last_light_)
        return;
    if (turn_on)
        SendLight(light_index);
    else
        graphics_->DisableLight(light_index);
}

void CVelmoDriver::setAmbientLight(const SColorf& color)
{
    // The ambient colour is only stored in the null driver; nothing goes to the engine.
    null_driver_->setAmbientLight(color);
}

// ---- textures ----

void CVelmoDriver::AddToCache(ITexture* texture)
{
    if (texture == nullptr)
        return;
    // The cache keeps its own reference, released by removeTexture or removeAllTextures.
    texture->grab();
    textures_.push_back(texture);
}

ITexture* CVelmoDriver::LoadTexture(io::IReadFile* file)
{
    // Images are decoded with the null driver's loaders.
    IImage* image = null_driver_->createImageFromFile(file);
    if (image == nullptr)
        return nullptr;
    auto* texture = new CVelmoTexture(image, file->getFileName(), graphics_,
                                      getTextureCreationFlag(ETCF_CREATE_MIP_MAPS), logger_);
    image->drop();
    AddToCache(texture);
    // After this the cache holds the only reference; the caller gets a pointer without a grab of
    // its own.
    texture->drop();
    return texture;
}

ITexture* CVelmoDriver::getTexture(const io::path& filename)
{
    // Both the absolute and the given path are tried, for lookup and for opening, before the
    // warning.
    const io::path absolute = file_system_->getAbsolutePath(filename);
    if (ITexture* texture = findTexture(absolute))
        return texture;
    if (ITexture* texture = findTexture(filename))
        return texture;
    io::IReadFile* file = file_system_->createAndOpenFile(absolute);
    if (file == nullptr)
        file = file_system_->createAndOpenFile(filename);
    if (file == nullptr) {
        if (logger_ != nullptr)
            logger_->log("Could not open file of texture", filename.c_str(), ELL_WARNING);
        return nullptr;
    }
    ITexture* texture = LoadTexture(file);
    file->drop();
    return texture;
}

ITexture* CVelmoDriver::getTexture(io::IReadFile* file)
{
    if (file == nullptr)
        return nullptr;
    if (ITexture* texture = findTexture(file->getFileName()))
        return texture;
    return LoadTexture(file);
}

ITexture* CVelmoDriver::getTextureByIndex(u32 index)
{
    // Indices follow the cache's insertion order, which removeTexture shifts.
    return index < textures_.size() ? textures_[index] : nullptr;
}

void CVelmoDriver::renameTexture(ITexture* texture, const io::path& new_name)
{
    if (texture == nullptr)
        return;
    // The name is read-only to users so that drivers can keep their lists
    // in order; this one searches its list instead.
    const_cast<io::SNamedPath&>(texture->getName()).setPath(new_name);
}

ITexture* CVelmoDriver::addTexture(const core::dimension2d<u32>& size, const io::path& name, ECOLOR_FORMAT format)
{
    // An empty name is refused; the new image is filled with zero and goes through the image
    // overload.
    if (name.size() == 0)
        return nullptr;
    IImage* image = null_driver_->createImage(format, size);
    if (image == nullptr)
        return nullptr;
    image->fill(SColor(0));
    ITexture* texture = addTexture(name, image);
    image->drop();
    return texture;
}

ITexture* CVelmoDriver::addTexture(const io::path& name, IImage* image, void* mipmap_data)
{
    (void)mipmap_data;
    // mipmap_data is ignored; mip-maps follow the creation flag alone.
    if (name.size() == 0 || image == nullptr)
        return nullptr;
    auto* texture =
        new CVelmoTexture(image, name, graphics_, getTextureCreationFlag(ETCF_CREATE_MIP_MAPS), logger_);
    AddToCache(texture);
    texture->drop();
    return texture;
}

ITexture* CVelmoDriver::addRenderTargetTexture(const core::dimension2d<u32>&, const io::path&, const ECOLOR_FORMAT)
{
    // Render-target textures are not offered.
    return nullptr;
}

void CVelmoDriver::removeTexture(ITexture* texture)
{
    // A texture missing from the cache is left alone and not dropped.
    const auto found = std::find(textures_.begin(), textures_.end(), texture);
    if (found == textures_.end())
        return;
    textures_.erase(found);
    texture->drop();
}

void CVelmoDriver::removeAllTextures()
{
    for (ITexture* texture : textures_)
        texture->drop();
    textures_.clear();
}

ITexture* CVelmoDriver::findTexture(const io::path& filename)
{
    // Names are compared in SNamedPath's internal form, with a linear search of the cache.
    const io::SNamedPath wanted(filename);
    for (ITexture* texture : textures_)
        if (texture->getName().getInternalName() == wanted.getInternalName())
            return texture;
    return nullptr;
}

void CVelmoDriver::setTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag, bool enabled)
{
    // Mip-mapping can't be switched on while the mip-map feature is disabled; switching it off
    // always passes.
    if (enabled && flag == ETCF_CREATE_MIP_MAPS && !queryFeature(EVDF_MIP_MAP))
        return;
    null_driver_->setTextureCreationFlag(flag, enabled);
}

bool CVelmoDriver::getTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag) const
{
    return null_driver_->getTextureCreationFlag(flag);
}

void CVelmoDriver::makeColorKeyTexture(ITexture* texture, SColor color, bool zero_texels) const
{
    null_driver_->makeColorKeyTexture(texture, color, zero_texels);
}

void CVelmoDriver::makeColorKeyTexture(ITexture* texture, core::position2d<s32> color_key_pixel_pos,
                                       bool zero_texels) const
{
    null_driver_->makeColorKeyTexture(texture, color_key_pixel_pos, zero_texels);
}

void CVelmoDriver::makeNormalMapTexture(ITexture* texture, f32 amplitude) const
{
    null_driver_->makeNormalMapTexture(texture, amplitude);
}

bool CVelmoDriver::setRenderTarget(ITexture* texture, bool, bool, SColor)
{
    // Logs a foreign texture, but the call fails for any texture.
    IsForeign(texture);
    return false;
}

bool CVelmoDriver::setRenderTarget(E_RENDER_TARGET, bool, bool, SColor)
{
    return false;
}

bool CVelmoDriver::setRenderTarget(const core::array<IRenderTarget>&, bool, bool, SColor)
{
    return false;
}

// ---- material renderers and services ----

s32 CVelmoDriver::addMaterialRenderer(IMaterialRenderer* renderer, const c8* name)
{
    if (renderer == nullptr)
        return -1;
    renderer->grab();
    // The returned index is the renderer's position; a null name is stored as an empty string.
    renderers_.push_back({renderer, name != nullptr ? name : ""});
    return static_cast<s32>(renderers_.size() - 1);
}

IMaterialRenderer* CVelmoDriver::getMaterialRenderer(u32 index)
{
    return index < renderers_.size() ? renderers_[index].renderer : nullptr;
}

const c8* CVelmoDriver::getMaterialRendererName(u32 index) const
{
    return index < renderers_.size() ? renderers_[index].name.c_str() : nullptr;
}

void CVelmoDriver::setMaterialRendererName(s32 index, const c8* name)
{
    if (index >= 0 && static_cast<std::size_t>(index) < renderers_.size())
        renderers_[static_cast<std::size_t>(index)].name = name != nullptr ? name : "";
}

namespace {

// Every named shader-constant setter logs and fails, and the index-based setters do nothing.
bool RefuseNamedConstant(ILogger* logger)
{
    if (logger != nullptr)
        logger->log("Cannot set constant, no HLSL supported in D3D8", ELL_INFORMATION);
    return false;
}

} // namespace

bool CVelmoDriver::setVertexShaderConstant(const c8*, const f32*, int)
{
    return RefuseNamedConstant(logger_);
}
bool CVelmoDriver::setVertexShaderConstant(const c8*, const bool*, int)
{
    return RefuseNamedConstant(logger_);
}
bool CVelmoDriver::setVertexShaderConstant(const c8*, const s32*, int)
{
    return RefuseNamedConstant(logger_);
}
void CVelmoDriver::setVertexShaderConstant(const f32*, s32, s32) {}
bool CVelmoDriver::setPixelShaderConstant(const c8*, const f32*, int)
{
    return RefuseNamedConstant(logger_);
}
bool CVelmoDriver::setPixelShaderConstant(const c8*, const bool*, int)
{
    return RefuseNamedConstant(logger_);
}
bool CVelmoDriver::setPixelShaderConstant(const c8*, const s32*, int)
{
    return RefuseNamedConstant(logger_);
}
void CVelmoDriver::setPixelShaderConstant(const f32*, s32, s32) {}

s32 CVelmoDriver::addHighLevelShaderMaterial(const c8*, const c8*, E_VERTEX_SHADER_TYPE, const c8*, const c8*,
                                             E_PIXEL_SHADER_TYPE, const c8*, const c8*, E_GEOMETRY_SHADER_TYPE,
                                             scene::E_PRIMITIVE_TYPE, scene::E_PRIMITIVE_TYPE, u32,
                                             IShaderConstantSetCallBack*, E_MATERIAL_TYPE, s32,
                                             E_GPU_SHADING_LANGUAGE)
{
    // -1 for every shader material: no material type is ever created.
    return -1;
}
s32 CVelmoDriver::addHighLevelShaderMaterialFromFiles(const io::path&, const c8*, E_VERTEX_SHADER_TYPE,
                                                      const io::path&, const c8*, E_PIXEL_SHADER_TYPE,
                                                      const io::path&, const c8*, E_GEOMETRY_SHADER_TYPE,
                                                      scene::E_PRIMITIVE_TYPE, scene::E_PRIMITIVE_TYPE, u32,
                                                      IShaderConstantSetCallBack*, E_MATERIAL_TYPE, s32,
                                                      E_GPU_SHADING_LANGUAGE)
{
    return -1;
}
s32 CVelmoDriver::addHighLevelShaderMaterialFromFiles(io::IReadFile*, const c8*, E_VERTEX_SHADER_TYPE,
                                                      io::IReadFile*, const c8*, E_PIXEL_SHADER_TYPE, io::IReadFile*,
                                                      const c8*, E_GEOMETRY_SHADER_TYPE, scene::E_PRIMITIVE_TYPE,
                                                      scene::E_PRIMITIVE_TYPE, u32, IShaderConstantSetCallBack*,
                                                      E_MATERIAL_TYPE, s32, E_GPU_SHADING_LANGUAGE)
{
    return -1;
}
s32 CVelmoDriver::addShaderMaterial(const c8*, const c8*, IShaderConstantSetCallBack*, E_MATERIAL_TYPE, s32)
{
    return -1;
}
s32 CVelmoDriver::addShaderMaterialFromFiles(io::IReadFile*, io::IReadFile*, IShaderConstantSetCallBack*,
                                             E_MATERIAL_TYPE, s32)
{
    return -1;
}
s32 CVelmoDriver::addShaderMaterialFromFiles(const io::path&, const io::path&, IShaderConstantSetCallBack*,
                                             E_MATERIAL_TYPE, s32)
{
    return -1;
}

// ---- served by the null driver ----

u32 CVelmoDriver::getImageLoaderCount() const
{
    return null_driver_->getImageLoaderCount();
}
IImageLoader* CVelmoDriver::getImageLoader(u32 n)
{
    return null_driver_->getImageLoader(n);
}
u32 CVelmoDriver::getImageWriterCount() const
{
    return null_driver_->getImageWriterCount();
}
IImageWriter* CVelmoDriver::getImageWriter(u32 n)
{
    return null_driver_->getImageWriter(n);
}
void CVelmoDriver::removeHardwareBuffer(const scene::IMeshBuffer* buffer)
{
    null_driver_->removeHardwareBuffer(buffer);
}
void CVelmoDriver::removeAllHardwareBuffers()
{
    null_driver_->removeAllHardwareBuffers();
}
void CVelmoDriver::addOcclusionQuery(scene::ISceneNode* node, const scene::IMesh* mesh)
{
    null_driver_->addOcclusionQuery(node, mesh);
}
void CVelmoDriver::removeOcclusionQuery(scene::ISceneNode* node)
{
    null_driver_->removeOcclusionQuery(node);
}
void CVelmoDriver::removeAllOcclusionQueries()
{
    null_driver_->removeAllOcclusionQueries();
}
void CVelmoDriver::runOcclusionQuery(scene::ISceneNode* node, bool visible)
{
    null_driver_->runOcclusionQuery(node, visible);
}
void CVelmoDriver::runAllOcclusionQueries(bool visible)
{
    null_driver_->runAllOcclusionQueries(visible);
}
void CVelmoDriver::updateOcclusionQuery(scene::ISceneNode* node, bool block)
{
    null_driver_->updateOcclusionQuery(node, block);
}
void CVelmoDriver::updateAllOcclusionQueries(bool block)
{
    null_driver_->updateAllOcclusionQueries(block);
}
u32 CVelmoDriver::getOcclusionQueryResult(scene::ISceneNode* node) const
{
    return null_driver_->getOcclusionQueryResult(node);
}
void CVelmoDriver::setFog(SColor color, E_FOG_TYPE fog_type, f32 start, f32 end, f32 density, bool pixel_fog,
                          bool range_fog)
{
    null_driver_->setFog(color, fog_type, start, end, density, pixel_fog, range_fog);
}
void CVelmoDriver::getFog(SColor& color, E_FOG_TYPE& fog_type, f32& start, f32& end, f32& density, bool& pixel_fog,
                          bool& range_fog)
{
    null_driver_->getFog(color, fog_type, start, end, density, pixel_fog, range_fog);
}
ECOLOR_FORMAT CVelmoDriver::getColorFormat() const
{
    // The null driver's format, which need not match the device's getColorFormat that is derived
    // from Bits.
    return null_driver_->getColorFormat();
}
const core::dimension2d<u32>& CVelmoDriver::getScreenSize() const
{
    // Kept up to date through OnResize; the viewport is stored apart from it.
    return null_driver_->getScreenSize();
}
const core::dimension2d<u32>& CVelmoDriver::getCurrentRenderTargetSize() const
{
    return null_driver_->getCurrentRenderTargetSize();
}
s32 CVelmoDriver::getFPS() const
{
    // Measured through the beginScene and endScene calls forwarded to the null driver.
    return null_driver_->getFPS();
}
u32 CVelmoDriver::getPrimitiveCountDrawn(u32 mode) const
{
    // Includes the primitives counted for types this driver doesn't draw.
    return null_driver_->getPrimitiveCountDrawn(mode);
}
void CVelmoDriver::addExternalImageLoader(IImageLoader* loader)
{
    null_driver_->addExternalImageLoader(loader);
}
void CVelmoDriver::addExternalImageWriter(IImageWriter* writer)
{
    null_driver_->addExternalImageWriter(writer);
}
IImage* CVelmoDriver::createImageFromFile(const io::path& filename)
{
    // Through this device's file system, not the null driver's own.
    io::IReadFile* file = file_system_->createAndOpenFile(filename);
    if (file == nullptr)
        return nullptr;
    IImage* image = null_driver_->createImageFromFile(file);
    file->drop();
    return image;
}
IImage* CVelmoDriver::createImageFromFile(io::IReadFile* file)
{
    return null_driver_->createImageFromFile(file);
}
bool CVelmoDriver::writeImageToFile(IImage* image, const io::path& filename, u32 param)
{
    // Written through this device's file system, and the file is dropped whether or not writing
    // succeeds.
    io::IWriteFile* file = file_system_->createAndWriteFile(filename);
    if (file == nullptr)
        return false;
    const bool written = null_driver_->writeImageToFile(image, file, param);
    file->drop();
    return written;
}
bool CVelmoDriver::writeImageToFile(IImage* image, io::IWriteFile* file, u32 param)
{
    return null_driver_->writeImageToFile(image, file, param);
}
IImage* CVelmoDriver::createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<u32>& size, void* data,
                                          bool own_foreign_memory, bool delete_memory)
{
    return null_driver_->createImageFromData(format, size, data, own_foreign_memory, delete_memory);
}
IImage* CVelmoDriver::createImage(ECOLOR_FORMAT format, const core::dimension2d<u32>& size)
{
    return null_driver_->createImage(format, size);
}
// Irrlicht deprecates these two, but a driver still has to serve them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
IImage* CVelmoDriver::createImage(ECOLOR_FORMAT format, IImage* image_to_copy)
{
    return null_driver_->createImage(format, image_to_copy);
}
IImage* CVelmoDriver::createImage(IImage* image_to_copy, const core::position2d<s32>& pos,
                                  const core::dimension2d<u32>& size)
{
    return null_driver_->createImage(image_to_copy, pos, size);
}
#pragma GCC diagnostic pop
IImage* CVelmoDriver::createImage(ITexture* texture, const core::position2d<s32>& pos,
                                  const core::dimension2d<u32>& size)
{
    return null_driver_->createImage(texture, pos, size);
}
io::IAttributes* CVelmoDriver::createAttributesFromMaterial(const SMaterial& material,
                                                            io::SAttributeReadWriteOptions* options)
{
    return null_driver_->createAttributesFromMaterial(material, options);
}
void CVelmoDriver::fillMaterialStructureFromAttributes(SMaterial& out_material, io::IAttributes* attributes)
{
    null_driver_->fillMaterialStructureFromAttributes(out_material, attributes);
}
const SExposedVideoData& CVelmoDriver::getExposedVideoData()
{
    return null_driver_->getExposedVideoData();
}
scene::IMeshManipulator* CVelmoDriver::getMeshManipulator()
{
    return null_driver_->getMeshManipulator();
}
IImage* CVelmoDriver::createScreenShot(ECOLOR_FORMAT format, E_RENDER_TARGET target)
{
    return null_driver_->createScreenShot(format, target);
}
bool CVelmoDriver::setClipPlane(u32 index, const core::plane3df& plane, bool enable)
{
    return null_driver_->setClipPlane(index, plane, enable);
}
void CVelmoDriver::enableClipPlane(u32 index, bool enable)
{
    null_driver_->enableClipPlane(index, enable);
}
void CVelmoDriver::setMinHardwareBufferVertexCount(u32 count)
{
    null_driver_->setMinHardwareBufferVertexCount(count);
}
SOverrideMaterial& CVelmoDriver::getOverrideMaterial()
{
    // The same override material setMaterial applies to each material it stores.
    return null_driver_->getOverrideMaterial();
}
SMaterial& CVelmoDriver::getMaterial2D()
{
    return null_driver_->getMaterial2D();
}
void CVelmoDriver::enableMaterial2D(bool enable)
{
    null_driver_->enableMaterial2D(enable);
}
core::stringc CVelmoDriver::getVendorInfo()
{
    return null_driver_->getVendorInfo();
}
void CVelmoDriver::setAllowZWriteOnTransparent(bool flag)
{
    null_driver_->setAllowZWriteOnTransparent(flag);
}
core::dimension2du CVelmoDriver::getMaxTextureSize() const
{
    return null_driver_->getMaxTextureSize();
}
void CVelmoDriver::convertColor(const void* source, ECOLOR_FORMAT source_format, s32 count, void* destination,
                                ECOLOR_FORMAT destination_format) const
{
    null_driver_->convertColor(source, source_format, count, destination, destination_format);
}

} // namespace irr::video
