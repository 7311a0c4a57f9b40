// The engine's Irrlicht video driver.  Transforms, materials, the viewport,
// lights, textures and triangle lists become calls of velmo::IGraphics; what
// it does not handle itself it leaves to an Irrlicht null driver (image
// loading, the mesh manipulator, fog and counters).  It never sets a texture
// matrix in OpenGL: a material's texture matrix is applied to the texture
// coordinates as they are copied, which keeps the identity texture matrix the
// graphics service's batch programs rely on.
#pragma once

#include "kernel/graphics.h"
#include "objects/irrlicht.h"

#include <IGPUProgrammingServices.h>
#include <ILogger.h>
#include <IMaterialRenderer.h>
#include <IMaterialRendererServices.h>
#include <IVideoDriver.h>
#include <SLight.h>
#include <ISceneManager.h>

#include <cstdint>
#include <string>
#include <vector>

namespace irr::video {

// The renderer of the solid material type, the only type with one: it builds
// the driver's render state from the material.
class CVelmoMaterialRenderer_SOLID : public IMaterialRenderer {
public:
    // Receives the new material, the previous one and the reset flag along with the services
    // object; CVelmoDriver itself implements IMaterialRendererServices, so the driver can pass
    // itself here and the render state built from the material ends up in the driver.
    void OnSetMaterial(const SMaterial& material, const SMaterial& last_material, bool reset_all,
                       IMaterialRendererServices* services) override;
};

// Implements the video driver, the material renderer services and the GPU programming services in
// one object, so getVideoDriver and getGPUProgrammingServices hand back this same driver.
// setTransform and setMaterial only store state. Each 3D draw then calls Enter3d, which sends the
// matrices and rebuilds the render state when the material changed, and DrawTriangles copies the
// geometry into vertex_buffer_. beginScene keeps the engine's state in scene_state_, and endScene
// restores it.
class CVelmoDriver : public IVideoDriver, public IMaterialRendererServices, public IGPUProgrammingServices {
public:
    // The engine vertex buffer every triangle list is copied into: position,
    // normal and one pair of texture coordinates (format 274), 32 bytes each.
    static constexpr unsigned kBufferVertices = 4000;
    // The per-vertex size adds up from three floats of position (12 bytes), three of normal (12)
    // and two of texture coordinates (8): 12 + 12 + 8 = 32. With kBufferVertices that gives a
    // buffer of 4000 × 32 = 128000 bytes. Change this value, kVertexFormat and the copy in
    // DrawTriangles together, or the engine will read vertices at the wrong offsets.
    static constexpr unsigned kVertexSize = 32;
    static constexpr unsigned kVertexFormat = 274;
    // Only reported through getMaximalPrimitiveCount. DrawTriangles splits a longer list over
    // several draws, so this number does not bound what a caller may pass in one call.
    static constexpr u32 kMaxPrimitives = 4000;
    // Engine light slots 0 to 4.
    static constexpr int kEngineLights = 5;

    // `null_driver` serves what this driver leaves alone and counts the
    // primitives; `logger` receives the driver's log lines.  Both are grabbed.
    CVelmoDriver(const core::dimension2d<u32>& screen_size, io::IFileSystem* file_system, velmo::IGraphics* graphics,
                 IVideoDriver* null_driver, ILogger* logger);
    // Balances what the constructor took: the null driver and the logger are grabbed there, and
    // the held materials keep references to their textures.
    ~CVelmoDriver() override;
    // Copying is deleted because a copy would share the grabbed null driver and logger and the
    // textures referenced by the held materials, and both objects would then release them.
    CVelmoDriver(const CVelmoDriver&) = delete;
    CVelmoDriver& operator=(const CVelmoDriver&) = delete;

    // The scene manager whose render lists are emptied at endScene and by
    // ClearRenderLists (not owned; null to stop).
    void SetSceneManager(scene::ISceneManager* manager) { scene_manager_ = manager; }
    // Nodes that register for rendering outside the scene manager's drawAll
    // stay on its render lists until a drawAll.  This runs one with the scene
    // graph hidden while the driver ignores every draw, which empties them.
    void ClearRenderLists();

    // IVideoDriver: scenes and features
    bool beginScene(bool back_buffer = true, bool z_buffer = true, SColor color = SColor(255, 0, 0, 0),
                    const SExposedVideoData& video_data = SExposedVideoData(),
                    core::rect<s32>* source_rect = 0) override;
    // Ends the frame. It empties the scene manager's render lists when one is set, and when
    // state_applied_ shows the driver applied its own state, it puts back scene_state_ as captured
    // at beginScene.
    bool endScene() override;
    bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const override;
    void disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag = true) override;
    const io::IAttributes& getDriverAttributes() const override;
    // reset_ starts true, so the first query reports a reset.
    bool checkDriverReset() override { return reset_; }
    const wchar_t* getName() const override { return L"Velmo"; }
    // The driver type comes from the velmo namespace and not from Irrlicht's own list, so code
    // that switches on driver type must check for this value explicitly.
    E_DRIVER_TYPE getDriverType() const override { return velmo::EDT_VELMO; }
    // kMaxPrimitives is 4000.
    u32 getMaximalPrimitiveCount() const override { return kMaxPrimitives; }
    void OnResize(const core::dimension2d<u32>& size) override;

    // Transforms, materials and the viewport
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override;
    // Returns a reference into transforms_, which holds one matrix per transformation state. A
    // later setTransform for the same state changes what the reference shows.
    const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const override;
    // Stores the material through HeldMaterial, which takes a reference to each texture. The
    // engine state is not touched here; Enter3d rebuilds it before the next 3D draw when the
    // material differs.
    void setMaterial(const SMaterial& material) override;
    // Kept in viewport_ and returned as a reference by getViewPort.
    void setViewPort(const core::rect<s32>& area) override;
    const core::rect<s32>& getViewPort() const override { return viewport_; }

    // Textures
    ITexture* getTexture(const io::path& filename) override;
    ITexture* getTexture(io::IReadFile* file) override;
    ITexture* getTextureByIndex(u32 index) override;
    // Counts only the entries of textures_, the textures this driver cached, not textures the null
    // driver may hold.
    u32 getTextureCount() const override { return static_cast<u32>(textures_.size()); }
    void renameTexture(ITexture* texture, const io::path& new_name) override;
    ITexture* addTexture(const core::dimension2d<u32>& size, const io::path& name,
                         ECOLOR_FORMAT format = ECF_A8R8G8B8) override;
    ITexture* addTexture(const io::path& name, IImage* image, void* mipmap_data = 0) override;
    ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, const io::path& name = "rt",
                                     const ECOLOR_FORMAT format = ECF_UNKNOWN) override;
    // Takes the texture out of textures_; a texture still named by material_ or last_material_
    // stays alive through the references those hold.
    void removeTexture(ITexture* texture) override;
    void removeAllTextures() override;
    ITexture* findTexture(const io::path& filename) override;
    void setTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag, bool enabled = true) override;
    bool getTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag) const override;
    void makeColorKeyTexture(ITexture* texture, SColor color, bool zero_texels = false) const override;
    void makeColorKeyTexture(ITexture* texture, core::position2d<s32> color_key_pixel_pos,
                             bool zero_texels = false) const override;
    void makeNormalMapTexture(ITexture* texture, f32 amplitude = 1.0f) const override;
    // The three overloads share the default clear colour of transparent black; the solid-black
    // default of beginScene is a different value.
    bool setRenderTarget(ITexture* texture, bool clear_back_buffer = true, bool clear_z_buffer = true,
                         SColor color = SColor(0, 0, 0, 0)) override;
    bool setRenderTarget(E_RENDER_TARGET target, bool clear_target = true, bool clear_z_buffer = true,
                         SColor color = SColor(0, 0, 0, 0)) override;
    bool setRenderTarget(const core::array<IRenderTarget>& texture, bool clear_back_buffer = true,
                         bool clear_z_buffer = true, SColor color = SColor(0, 0, 0, 0)) override;

    // Drawing: triangle lists and mesh buffers; everything else draws nothing.
    void drawVertexPrimitiveList(const void* vertices, u32 vertex_count, const void* index_list, u32 primitive_count,
                                 E_VERTEX_TYPE vertex_type = EVT_STANDARD,
                                 scene::E_PRIMITIVE_TYPE primitive_type = scene::EPT_TRIANGLES,
                                 E_INDEX_TYPE index_type = EIT_16BIT) override;
    // A mesh buffer draws as a triangle list through the same path as drawVertexPrimitiveList.
    void drawMeshBuffer(const scene::IMeshBuffer* buffer) override;
    // From here to draw2DPolygon, along with the stencil and normal drawing calls, these draw
    // nothing.
    void draw2DVertexPrimitiveList(const void* vertices, u32 vertex_count, const void* index_list,
                                   u32 primitive_count, E_VERTEX_TYPE vertex_type = EVT_STANDARD,
                                   scene::E_PRIMITIVE_TYPE primitive_type = scene::EPT_TRIANGLES,
                                   E_INDEX_TYPE index_type = EIT_16BIT) override;
    void draw3DLine(const core::vector3df& start, const core::vector3df& end,
                    SColor color = SColor(255, 255, 255, 255)) override;
    void draw3DTriangle(const core::triangle3df& triangle, SColor color = SColor(255, 255, 255, 255)) override;
    void draw3DBox(const core::aabbox3d<f32>& box, SColor color = SColor(255, 255, 255, 255)) override;
    void draw2DImage(const ITexture* texture, const core::position2d<s32>& dest_pos) override;
    void draw2DImage(const ITexture* texture, const core::position2d<s32>& dest_pos,
                     const core::rect<s32>& source_rect, const core::rect<s32>* clip_rect = 0,
                     SColor color = SColor(255, 255, 255, 255), bool use_alpha_channel_of_texture = false) override;
    void draw2DImageBatch(const ITexture* texture, const core::position2d<s32>& pos,
                          const core::array<core::rect<s32>>& source_rects, const core::array<s32>& indices,
                          s32 kerning_width = 0, const core::rect<s32>* clip_rect = 0,
                          SColor color = SColor(255, 255, 255, 255),
                          bool use_alpha_channel_of_texture = false) override;
    void draw2DImageBatch(const ITexture* texture, const core::array<core::position2d<s32>>& positions,
                          const core::array<core::rect<s32>>& source_rects, const core::rect<s32>* clip_rect = 0,
                          SColor color = SColor(255, 255, 255, 255),
                          bool use_alpha_channel_of_texture = false) override;
    void draw2DImage(const ITexture* texture, const core::rect<s32>& dest_rect, const core::rect<s32>& source_rect,
                     const core::rect<s32>* clip_rect = 0, const SColor* const colors = 0,
                     bool use_alpha_channel_of_texture = false) override;
    void draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip = 0) override;
    void draw2DRectangle(const core::rect<s32>& pos, SColor color_left_up, SColor color_right_up,
                         SColor color_left_down, SColor color_right_down,
                         const core::rect<s32>* clip = 0) override;
    void draw2DRectangleOutline(const core::recti& pos, SColor color = SColor(255, 255, 255, 255)) override;
    void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end,
                    SColor color = SColor(255, 255, 255, 255)) override;
    void drawPixel(u32 x, u32 y, const SColor& color) override;
    void draw2DPolygon(core::position2d<s32> center, f32 radius, SColor color = SColor(100, 255, 255, 255),
                       s32 vertex_count = 10) override;
    void drawStencilShadowVolume(const core::array<core::vector3df>& triangles, bool zfail = true,
                                 u32 debug_data_visible = 0) override;
    void drawStencilShadow(bool clear_stencil_buffer = false, SColor left_up_edge = SColor(255, 0, 0, 0),
                           SColor right_up_edge = SColor(255, 0, 0, 0), SColor left_down_edge = SColor(255, 0, 0, 0),
                           SColor right_down_edge = SColor(255, 0, 0, 0)) override;
    void drawMeshBufferNormals(const scene::IMeshBuffer* buffer, f32 length = 10.f,
                               SColor color = 0xffffffff) override;
    // Part of the scene state the driver controls.
    void clearZBuffer() override;

    // Lights
    void deleteAllDynamicLights() override;
    // Fills engine light slots in lights_ and sends them through SendLight, which uses the view
    // matrix alone because light positions and directions arrive in world space.
    s32 addDynamicLight(const SLight& light) override;
    // Reports 4, while lights_ has kEngineLights (5) entries.
    u32 getMaximalDynamicLightAmount() const override { return 4; }
    u32 getDynamicLightCount() const override;
    const SLight& getDynamicLight(u32 index) const override;
    void turnLightOn(s32 light_index, bool turn_on) override;
    void setAmbientLight(const SColorf& color) override;

    // Material renderers and the material services
    s32 addMaterialRenderer(IMaterialRenderer* renderer, const c8* name = 0) override;
    IMaterialRenderer* getMaterialRenderer(u32 index) override;
    u32 getMaterialRendererCount() const override { return static_cast<u32>(renderers_.size()); }
    const c8* getMaterialRendererName(u32 index) const override;
    void setMaterialRendererName(s32 index, const c8* name) override;
    // Part of IMaterialRendererServices, through which a material renderer such as
    // CVelmoMaterialRenderer_SOLID can ask the driver for its basic states.
    void setBasicRenderStates(const SMaterial& material, const SMaterial& last_material,
                              bool reset_all_renderstates) override;
    // With no GPU programs added, no named or numbered constant has a program to go to.
    bool setVertexShaderConstant(const c8* name, const f32* floats, int count) override;
    bool setVertexShaderConstant(const c8* name, const bool* bools, int count) override;
    bool setVertexShaderConstant(const c8* name, const s32* ints, int count) override;
    void setVertexShaderConstant(const f32* data, s32 start_register, s32 constant_amount = 1) override;
    bool setPixelShaderConstant(const c8* name, const f32* floats, int count) override;
    bool setPixelShaderConstant(const c8* name, const bool* bools, int count) override;
    bool setPixelShaderConstant(const c8* name, const s32* ints, int count) override;
    void setPixelShaderConstant(const f32* data, s32 start_register, s32 constant_amount = 1) override;
    // Returns the driver itself, so services given to a material renderer reach this driver's
    // state.
    IVideoDriver* getVideoDriver() override { return this; }
    IGPUProgrammingServices* getGPUProgrammingServices() override { return this; }

    // IGPUProgrammingServices: no programs (every addition answers -1)
    using IGPUProgrammingServices::addHighLevelShaderMaterial;
    using IGPUProgrammingServices::addHighLevelShaderMaterialFromFiles;
    using IGPUProgrammingServices::addShaderMaterialFromFiles;
    // The using declarations above keep the base class's other overloads of these names visible;
    // without them, overriding some overloads would hide the rest.
    s32 addHighLevelShaderMaterial(const c8* vertex_program, const c8* vertex_entry, E_VERTEX_SHADER_TYPE vs_target,
                                   const c8* pixel_program, const c8* pixel_entry, E_PIXEL_SHADER_TYPE ps_target,
                                   const c8* geometry_program, const c8* geometry_entry = "main",
                                   E_GEOMETRY_SHADER_TYPE gs_target = EGST_GS_4_0,
                                   scene::E_PRIMITIVE_TYPE in_type = scene::EPT_TRIANGLES,
                                   scene::E_PRIMITIVE_TYPE out_type = scene::EPT_TRIANGLE_STRIP,
                                   u32 vertices_out = 0, IShaderConstantSetCallBack* callback = 0,
                                   E_MATERIAL_TYPE base_material = EMT_SOLID, s32 user_data = 0,
                                   E_GPU_SHADING_LANGUAGE language = EGSL_DEFAULT) override;
    s32 addHighLevelShaderMaterialFromFiles(const io::path& vertex_file, const c8* vertex_entry,
                                            E_VERTEX_SHADER_TYPE vs_target, const io::path& pixel_file,
                                            const c8* pixel_entry, E_PIXEL_SHADER_TYPE ps_target,
                                            const io::path& geometry_file, const c8* geometry_entry = "main",
                                            E_GEOMETRY_SHADER_TYPE gs_target = EGST_GS_4_0,
                                            scene::E_PRIMITIVE_TYPE in_type = scene::EPT_TRIANGLES,
                                            scene::E_PRIMITIVE_TYPE out_type = scene::EPT_TRIANGLE_STRIP,
                                            u32 vertices_out = 0, IShaderConstantSetCallBack* callback = 0,
                                            E_MATERIAL_TYPE base_material = EMT_SOLID, s32 user_data = 0,
                                            E_GPU_SHADING_LANGUAGE language = EGSL_DEFAULT) override;
    s32 addHighLevelShaderMaterialFromFiles(io::IReadFile* vertex_program, const c8* vertex_entry,
                                            E_VERTEX_SHADER_TYPE vs_target, io::IReadFile* pixel_program,
                                            const c8* pixel_entry, E_PIXEL_SHADER_TYPE ps_target,
                                            io::IReadFile* geometry_program, const c8* geometry_entry = "main",
                                            E_GEOMETRY_SHADER_TYPE gs_target = EGST_GS_4_0,
                                            scene::E_PRIMITIVE_TYPE in_type = scene::EPT_TRIANGLES,
                                            scene::E_PRIMITIVE_TYPE out_type = scene::EPT_TRIANGLE_STRIP,
                                            u32 vertices_out = 0, IShaderConstantSetCallBack* callback = 0,
                                            E_MATERIAL_TYPE base_material = EMT_SOLID, s32 user_data = 0,
                                            E_GPU_SHADING_LANGUAGE language = EGSL_DEFAULT) override;
    s32 addShaderMaterial(const c8* vertex_program = 0, const c8* pixel_program = 0,
                          IShaderConstantSetCallBack* callback = 0, E_MATERIAL_TYPE base_material = EMT_SOLID,
                          s32 user_data = 0) override;
    s32 addShaderMaterialFromFiles(io::IReadFile* vertex_program, io::IReadFile* pixel_program,
                                   IShaderConstantSetCallBack* callback = 0, E_MATERIAL_TYPE base_material = EMT_SOLID,
                                   s32 user_data = 0) override;
    s32 addShaderMaterialFromFiles(const io::path& vertex_file, const io::path& pixel_file,
                                   IShaderConstantSetCallBack* callback = 0, E_MATERIAL_TYPE base_material = EMT_SOLID,
                                   s32 user_data = 0) override;

    // What the null driver serves
    u32 getImageLoaderCount() const override;
    IImageLoader* getImageLoader(u32 n) override;
    u32 getImageWriterCount() const override;
    IImageWriter* getImageWriter(u32 n) override;
    void removeHardwareBuffer(const scene::IMeshBuffer* buffer) override;
    void removeAllHardwareBuffers() override;
    void addOcclusionQuery(scene::ISceneNode* node, const scene::IMesh* mesh = 0) override;
    void removeOcclusionQuery(scene::ISceneNode* node) override;
    void removeAllOcclusionQueries() override;
    void runOcclusionQuery(scene::ISceneNode* node, bool visible = false) override;
    void runAllOcclusionQueries(bool visible = false) override;
    void updateOcclusionQuery(scene::ISceneNode* node, bool block = true) override;
    void updateAllOcclusionQueries(bool block = true) override;
    u32 getOcclusionQueryResult(scene::ISceneNode* node) const override;
    // Fog is only stored by the null driver; the engine render state does not receive it here.
    void setFog(SColor color = SColor(0, 255, 255, 255), E_FOG_TYPE fog_type = EFT_FOG_LINEAR, f32 start = 50.0f,
                f32 end = 100.0f, f32 density = 0.01f, bool pixel_fog = false, bool range_fog = false) override;
    void getFog(SColor& color, E_FOG_TYPE& fog_type, f32& start, f32& end, f32& density, bool& pixel_fog,
                bool& range_fog) override;
    ECOLOR_FORMAT getColorFormat() const override;
    const core::dimension2d<u32>& getScreenSize() const override;
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override;
    // Counters come from the null driver, which counts the primitives drawn.
    s32 getFPS() const override;
    u32 getPrimitiveCountDrawn(u32 mode = 0) const override;
    void addExternalImageLoader(IImageLoader* loader) override;
    void addExternalImageWriter(IImageWriter* writer) override;
    // Image loading, writing and creation all go through the null driver's loaders and writers,
    // including any added with addExternalImageLoader or addExternalImageWriter.
    IImage* createImageFromFile(const io::path& filename) override;
    IImage* createImageFromFile(io::IReadFile* file) override;
    bool writeImageToFile(IImage* image, const io::path& filename, u32 param = 0) override;
    bool writeImageToFile(IImage* image, io::IWriteFile* file, u32 param = 0) override;
    IImage* createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<u32>& size, void* data,
                                bool own_foreign_memory = false, bool delete_memory = true) override;
    IImage* createImage(ECOLOR_FORMAT format, const core::dimension2d<u32>& size) override;
    IImage* createImage(ECOLOR_FORMAT format, IImage* image_to_copy) override;
    IImage* createImage(IImage* image_to_copy, const core::position2d<s32>& pos,
                        const core::dimension2d<u32>& size) override;
    IImage* createImage(ITexture* texture, const core::position2d<s32>& pos,
                        const core::dimension2d<u32>& size) override;
    io::IAttributes* createAttributesFromMaterial(const SMaterial& material,
                                                  io::SAttributeReadWriteOptions* options = 0) override;
    void fillMaterialStructureFromAttributes(SMaterial& out_material, io::IAttributes* attributes) override;
    const SExposedVideoData& getExposedVideoData() override;
    // Mesh manipulation also comes from the null driver.
    scene::IMeshManipulator* getMeshManipulator() override;
    IImage* createScreenShot(ECOLOR_FORMAT format = ECF_UNKNOWN, E_RENDER_TARGET target = ERT_FRAME_BUFFER) override;
    bool setClipPlane(u32 index, const core::plane3df& plane, bool enable = false) override;
    void enableClipPlane(u32 index, bool enable) override;
    void setMinHardwareBufferVertexCount(u32 count) override;
    SOverrideMaterial& getOverrideMaterial() override;
    SMaterial& getMaterial2D() override;
    void enableMaterial2D(bool enable = true) override;
    core::stringc getVendorInfo() override;
    void setAllowZWriteOnTransparent(bool flag) override;
    core::dimension2du getMaxTextureSize() const override;
    void convertColor(const void* source, ECOLOR_FORMAT source_format, s32 count, void* destination,
                      ECOLOR_FORMAT destination_format) const override;

    // What the tests look at.
    const velmo::RenderState& GetRenderState() const { return render_state_; }
    // The texture recorded from the current material; it can be null when the material has none.
    ITexture* GetCurrentTexture() const { return current_texture_; }
    // -1 until a light has been set, as last_light_ starts there.
    int GetLastLight() const { return last_light_; }

private:
    // render_mode_ starts at none, before any 3D draw.
    enum class RenderMode { none, flat, solid };

    // A material the driver keeps: it holds a reference to each of its
    // textures, so a texture lives while the driver may still use it.
    class HeldMaterial {
    public:
        // Set must be called before the held material refers to any texture; until then it holds a
        // default SMaterial.
        HeldMaterial() = default;
        // Gives back the texture references the held material took.
        ~HeldMaterial();
        // Copying is deleted because a copy would duplicate the texture pointers without taking
        // new references, and both destructors would release them.
        HeldMaterial(const HeldMaterial&) = delete;
        HeldMaterial& operator=(const HeldMaterial&) = delete;
        // Replaces the stored material and its texture references together, so the textures of the
        // new material stay alive while it is held.
        void Set(const SMaterial& material);
        const SMaterial& Get() const { return material_; }

    private:
        SMaterial material_;
    };

    // Sends one line to logger_, which the constructor grabbed.
    void Log(const c8* text, ELOG_LEVEL level) const;
    // Before every 3D draw: gives the engine the matrices after a 2D phase and
    // rebuilds the render state when the material changed; false when the
    // material's renderer refuses the draw.
    bool Enter3d();
    // Sends the stored matrix for one state from transforms_ to the graphics service.
    void SendMatrix(E_TRANSFORMATION_STATE state);
    // Sets engine light `index` under the view matrix alone, as positions
    // and directions are in world space.
    void SendLight(int index);
    // Reads a texture from an open file; getTexture uses it on a cache miss.
    ITexture* LoadTexture(io::IReadFile* file);
    // Appends to textures_, which getTextureByIndex and getTextureCount read.
    void AddToCache(ITexture* texture);
    bool IsForeign(const ITexture* texture);
    // Copies triangles into the vertex buffer and draws them, as many per
    // draw as the buffer holds.
    void DrawTriangles(const u8* vertices, u32 vertex_count, u32 stride, const void* indices,
                       E_INDEX_TYPE index_type, u32 triangle_count);

    // Every transform, light, material and draw ends up as a call on this object; the driver is
    // not said to own it.
    velmo::IGraphics* graphics_;
    IVideoDriver* null_driver_;
    io::IFileSystem* file_system_;
    ILogger* logger_;
    scene::ISceneManager* scene_manager_ = nullptr;
    // The engine buffer of kBufferVertices vertices of kVertexSize bytes that DrawTriangles fills,
    // possibly several times per list.
    velmo::core::dynamic_interface<velmo::IVertexBuffer> vertex_buffer_;

    // Built from the current material when rebuild_ is set; GetRenderState exposes it.
    velmo::RenderState render_state_;
    // The engine's state at beginScene, put back at endScene once the
    // driver has applied its own.
    velmo::RenderState scene_state_;
    // Set once the driver's own state has been applied, so endScene only restores scene_state_
    // when there is something to undo.
    bool state_applied_ = false;
    RenderMode render_mode_ = RenderMode::none;
    // One matrix per transformation state, indexed by E_TRANSFORMATION_STATE; ETS_COUNT sets the
    // size.
    core::matrix4 transforms_[ETS_COUNT];
    // The material of the next draw, kept with texture references.
    HeldMaterial material_;
    // The material last applied, passed as the previous material when the render state is rebuilt.
    HeldMaterial last_material_;
    ITexture* current_texture_ = nullptr;
    core::rect<s32> viewport_;
    // -1 means no light has been set yet.
    int last_light_ = -1;
    // One engine light per slot, 0 to 4.
    velmo::Light lights_[kEngineLights];
    bool reset_ = true;
    // Starts true so the first 3D draw builds the render state even though no material was
    // compared yet.
    bool rebuild_ = true;
    // While ClearRenderLists runs its hidden drawAll, this makes the driver ignore every draw, so
    // emptying the lists renders nothing.
    bool discarding_ = false;
    // A 64-bit field of features turned off through disableFeature.
    std::uint64_t disabled_features_ = 0;
    // Textures in cache order; each position is what getTextureByIndex takes.
    std::vector<ITexture*> textures_;
    // Pairs each material renderer with the name given or set later through
    // setMaterialRendererName.
    struct Renderer {
        IMaterialRenderer* renderer;
        std::string name;
    };
    // Indexed by the value addMaterialRenderer returns; getMaterialRendererCount reports its size.
    std::vector<Renderer> renderers_;
};

} // namespace irr::video
