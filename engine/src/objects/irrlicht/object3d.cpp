/*
 * Shows an Irrlicht animated mesh as a 2-D graphics object. Each CGfxObject3d loads its mesh
 * through the engine's file system and frames it with its own camera, sized to the mesh's or a
 * bounds mesh's box. It lights the mesh with two directional lights and draws just its own nodes
 * into its view rectangle. IrrlichtData, held through a shared pointer, owns the nodes and texture
 * wrappers and removes them when it goes. DoUpdate copies the frame sequencer's sixteenth-frame
 * count to the node before DoRender draws, and CScroll3d stretches texture coordinates and sizes
 * the mesh from an invisible frame mesh.
 */
#include "objects/object3d.h"

#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/graphics.h"
#include "kernel/log.h"
#include "objects/irrlicht.h"

#include <irrlicht.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmo {

namespace {

using irr::core::vector3df;

const vector3df kZero(0.0f, 0.0f, 0.0f);
const vector3df kOne(1.0f, 1.0f, 1.0f);

// Sixteenths of a mesh frame, 30 mesh frames a second.
constexpr unsigned long kFrameSteps = 16;
// 16 × 30 = 480 steps a second; DoUpdate multiplies by kStepFrames, so step 40 shows mesh frame
// 2.5.
constexpr unsigned long kStepsPerSecond = 30 * kFrameSteps;
constexpr float kStepFrames = 1.0f / static_cast<float>(kFrameSteps);

void LogError(const char* what, const std::string& file)
{
    if (kernel_log.is_available())
        kernel_log->Error("%s \"%s\"", what, file.c_str());
}

} // namespace

// Everything Irrlicht-side of one object. It is held through a shared pointer, so its nodes go
// when the last holder lets go.
struct CGfxObject3d::IrrlichtData {
    irr::IrrlichtDevice* device = nullptr;
    irr::scene::IAnimatedMesh* mesh = nullptr;
    irr::scene::IAnimatedMeshSceneNode* node = nullptr;
    irr::scene::ICameraSceneNode* camera = nullptr;
    irr::scene::ILightSceneNode* light_node1 = nullptr;
    irr::scene::ILightSceneNode* light_node2 = nullptr;
    irr::video::SLight light1;
    irr::video::SLight light2;
    // One per material of the node; each holds one reference.
    std::vector<irr::video::ITexture*> textures;
    // Texture-coordinate factors a scroll applied to the mesh, kept so its destructor can divide
    // them back out.
    float tcoord_scale_x = 1.0f;
    float tcoord_scale_y = 1.0f;
    // A scroll's measuring frame, never drawn.
    irr::scene::IAnimatedMeshSceneNode* frame_node = nullptr;

    IrrlichtData()
    {
        // Without the 3-D graphics service, device stays null and LoadMesh finds no mesh, so no
        // nodes are made.
        if (kernel_graphics3d.is_available())
            device = kernel_graphics3d->GetDevice();
        for (irr::video::SLight* light : {&light1, &light2}) {
            light->Radius = 1000.0f;
            light->Type = irr::video::ELT_DIRECTIONAL;
        }
    }

    // The nodes leave the scene first, so no material names a wrapper
    // when it goes.
    ~IrrlichtData()
    {
        if (device != nullptr) {
            irr::scene::ISceneManager* scene = device->getSceneManager();
            // The camera is unset first if it became the active one, so the scene manager keeps no
            // pointer to a removed node.
            if (camera != nullptr && scene->getActiveCamera() == camera)
                scene->setActiveCamera(nullptr);
        }
        for (irr::scene::ISceneNode* each : std::initializer_list<irr::scene::ISceneNode*>{
                 node, camera, light_node1, light_node2, frame_node}) {
            if (each != nullptr)
                each->remove();
        }
        for (irr::video::ITexture* texture : textures) {
            if (texture != nullptr)
                texture->drop();
        }
    }

    // Reads the file through the engine's file system and hands the bytes to
    // Irrlicht's loaders as a memory file named after the path; a mesh of
    // that name already in Irrlicht's cache is shared.  Null when it cannot
    // be read.
    irr::scene::IAnimatedMesh* LoadMesh(const std::string& file) const
    {
        if (device == nullptr || file.empty() || !kernel_file_system.is_available())
            return nullptr;
        core::dynamic_interface<IReadData> data = kernel_file_system->ReadFile(file.c_str());
        if (!data)
            return nullptr;
        const unsigned long size = data->GetSize();
        const void* bytes = data->GetData();
        // The cap exists because the memory file takes its length as s32.
        if (bytes == nullptr || size == 0 || size > static_cast<unsigned long>(std::numeric_limits<irr::s32>::max()))
            return nullptr;
        irr::io::IReadFile* memory = device->getFileSystem()->createMemoryReadFile(
            const_cast<void*>(bytes), static_cast<irr::s32>(size), file.c_str(), false);
        if (memory == nullptr)
            return nullptr;
        irr::scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(memory);
        // The file was made with one reference, given up once the mesh is loaded; the mesh itself
        // stays in the scene manager's cache.
        memory->drop();
        return mesh;
    }

    irr::scene::IAnimatedMeshSceneNode* AddMeshNode(irr::scene::IAnimatedMesh* animated_mesh) const
    {
        return device->getSceneManager()->addAnimatedMeshSceneNode(animated_mesh, nullptr, -1, kZero, kZero, kOne);
    }
};

// The camera stands back along the axis by half the box's depth, plus the distance at which half
// the view height fills half the field of view, plus half as much again. Extent (2, 4, 6),
// CAMERA_Z_VIEW_XY and fov π/2 give 1.5 × (3 + 2 / tan(π/4)) = 7.5 below the centre in Z. An
// unknown axis returns false, leaving view unchanged.
bool CalculateCameraPos(const irr::core::aabbox3df& box, float fov, vector3df& position,
                        irr::core::dimension2df& view, int axis)
{
    const vector3df extent = box.getExtent();
    const vector3df centre = box.getCenter();
    position = centre;
    // Which box extents make the view, the axis the camera stands on, and the
    // box's extent along it.
    float width = 0.0f, height = 0.0f, depth = 0.0f;
    vector3df along;
    switch (axis) {
    case CAMERA_X_VIEW_YZ: width = extent.Y, height = extent.Z, depth = extent.X, along.X = 1.0f; break;
    case CAMERA_X_VIEW_ZY: width = extent.Z, height = extent.Y, depth = extent.X, along.X = 1.0f; break;
    case CAMERA_Y_VIEW_ZX: width = extent.Z, height = extent.X, depth = extent.Y, along.Y = 1.0f; break;
    case CAMERA_Y_VIEW_XZ: width = extent.X, height = extent.Z, depth = extent.Y, along.Y = 1.0f; break;
    case CAMERA_Z_VIEW_YX: width = extent.Y, height = extent.X, depth = extent.Z, along.Z = 1.0f; break;
    case CAMERA_Z_VIEW_XY: width = extent.X, height = extent.Y, depth = extent.Z, along.Z = 1.0f; break;
    default: return false;
    }
    const float distance = 1.5f * (depth * 0.5f + height * 0.5f / std::tan(fov * 0.5f));
    position = centre - along * distance;
    view = irr::core::dimension2df(width, height);
    return true;
}

unsigned TransparencyAlpha(float t)
{
    if (!(t > 0.0f))
        return 255u;
    return static_cast<unsigned>((1.0f - std::min(t, 1.0f)) * 255.0f + 0.5f);
}

CGfxObject3d::CGfxObject3d(const std::string& mesh_file, const std::string& bounds_file, float x, float y,
                           float transparency, float scale_x, float scale_y)
    : AGfxObject(nullptr, x, y, transparency, scale_x, scale_y, 0.0f),
      irrlicht_(std::make_shared<IrrlichtData>())
{
    IrrlichtData& irr = *irrlicht_;
    irr.mesh = irr.LoadMesh(mesh_file);
    // The owner may start the animation whatever the mesh: without one the
    // sequencer has no frames and never plays.
    const unsigned long mesh_frames = irr.mesh != nullptr ? irr.mesh->getFrameCount() : 0;
    // Steps are sixteenths of a mesh frame, so a 20-frame mesh gives 320 steps, played at 480 a
    // second.
    frame_sequencer = std::make_unique<FrameSequencer>(kFrameSteps * mesh_frames, kStepsPerSecond);
    // After a failed load, node stays null and IsLoaded is false, and each method below that
    // touches the node checks it first.
    if (irr.mesh == nullptr) {
        LogError("Unable to load mesh", mesh_file);
        return;
    }
    irr::core::aabbox3df box = irr.mesh->getBoundingBox();
    if (!bounds_file.empty()) {
        // The bounds mesh only supplies the box that frames the camera; it is not drawn.
        if (irr::scene::IAnimatedMesh* bounds = irr.LoadMesh(bounds_file))
            box = bounds->getBoundingBox();
        else
            LogError("Unable to load mesh", bounds_file);
    }

    irr::scene::ISceneManager* scene = irr.device->getSceneManager();
    irr.node = irr.AddMeshNode(irr.mesh);
    irr.node->setMaterialFlag(irr::video::EMF_LIGHTING, true);
    irr.node->setAnimationSpeed(30.0f);
    // One texture slot per material, empty until SetTexture fills it.
    irr.textures.assign(irr.node->getMaterialCount(), nullptr);

    vector3df camera_position;
    irr::core::dimension2df view;
    // Looks along +Z at the box's X–Y face; this axis is handled, so the result is not checked.
    CalculateCameraPos(box, kObject3dFieldOfView, camera_position, view, CAMERA_Z_VIEW_XY);
    irr.light1.Direction = vector3df(2.0f, 0.5f, 1.0f).normalize();
    irr.light2.Direction = vector3df(-1.0f, -1.0f, 1.0f).normalize();
    // Not made the scene manager's active camera: every object draws with
    // its own, and the scene manager keeps no reference to it.
    irr.camera = scene->addCameraSceneNode(nullptr, camera_position, box.getCenter(), -1, false);
    // A box flat in Y gives zero height, and the aspect ratio is then left as Irrlicht set it.
    if (view.Height > 0.0f)
        irr.camera->setAspectRatio(view.Width / view.Height);
    irr.camera->setFOV(kObject3dFieldOfView);

    irr.light_node1 = scene->addLightSceneNode(nullptr, kZero, irr::video::SColorf(1.0f, 1.0f, 1.0f), 100.0f, -1);
    irr.light_node1->setLightData(irr.light1);
    irr.light_node2 = scene->addLightSceneNode(nullptr, kZero, irr::video::SColorf(1.0f, 1.0f, 1.0f), 100.0f, -1);
    irr.light_node2->setLightData(irr.light2);

    SetBaseSize(view.Width, view.Height, false);
}

CGfxObject3d::~CGfxObject3d()
{
    // The sequencer goes first, then this object's hold on the Irrlicht data; the nodes are
    // removed only if no other holder remains.
    frame_sequencer.reset();
    irrlicht_.reset();
}

std::shared_ptr<AGfxObject> CGfxObject3d::Clone() { return {}; }

bool CGfxObject3d::IsLoaded() const { return irrlicht_->node != nullptr; }
irr::scene::IAnimatedMeshSceneNode* CGfxObject3d::GetNode() const { return irrlicht_->node; }
irr::scene::ICameraSceneNode* CGfxObject3d::GetCamera() const { return irrlicht_->camera; }

irr::core::recti CGfxObject3d::GetViewRect() const
{
    // A pixel rectangle from the object's position and size, truncated to integers; DoRender draws
    // into it.
    return irr::core::recti(static_cast<irr::s32>(position_.x), static_cast<irr::s32>(position_.y),
                            static_cast<irr::s32>(position_.x + size_.width),
                            static_cast<irr::s32>(position_.y + size_.height));
}

void CGfxObject3d::SetTexture(int index, const core::dynamic_interface<ITexture>& texture)
{
    IrrlichtData& irr = *irrlicht_;
    // An index outside the node's materials, or no node at all, changes nothing.
    if (irr.node == nullptr || index < 0 || static_cast<irr::u32>(index) >= irr.node->getMaterialCount())
        return;
    irr::video::ITexture* wrapper = CreateIrrlichtTexture(texture);
    // The material names the new wrapper before the old one goes.
    irr.node->getMaterial(static_cast<irr::u32>(index)).setTexture(0, wrapper);
    // The slot holds this object's reference to the wrapper it made; whatever is left is dropped
    // by IrrlichtData's destructor.
    irr::video::ITexture*& slot = irr.textures[static_cast<std::size_t>(index)];
    if (slot != nullptr)
        slot->drop();
    slot = wrapper;
}

const vector3df& CGfxObject3d::GetMeshPosition()
{
    // Refreshed from the node when there is one, since the node can be changed elsewhere;
    // otherwise the value last set is returned.
    if (irrlicht_->node != nullptr)
        mesh_position_ = irrlicht_->node->getPosition();
    return mesh_position_;
}

const vector3df& CGfxObject3d::GetMeshRotation()
{
    if (irrlicht_->node != nullptr)
        mesh_rotation_ = irrlicht_->node->getRotation();
    return mesh_rotation_;
}

const vector3df& CGfxObject3d::GetMeshScale()
{
    if (irrlicht_->node != nullptr)
        mesh_scale_ = irrlicht_->node->getScale();
    return mesh_scale_;
}

void CGfxObject3d::SetMeshPosition(const vector3df& position)
{
    mesh_position_ = position;
    if (irrlicht_->node != nullptr) {
        irrlicht_->node->setPosition(position);
        // Recomputing the absolute transformation now lets measurements such as CScroll3d's
        // projection see the change before the next draw.
        irrlicht_->node->updateAbsolutePosition();
    }
}

void CGfxObject3d::SetMeshRotation(const vector3df& rotation)
{
    mesh_rotation_ = rotation;
    if (irrlicht_->node != nullptr) {
        irrlicht_->node->setRotation(rotation);
        irrlicht_->node->updateAbsolutePosition();
    }
}

void CGfxObject3d::SetMeshScale(const vector3df& scale)
{
    mesh_scale_ = scale;
    if (irrlicht_->node != nullptr) {
        irrlicht_->node->setScale(scale);
        irrlicht_->node->updateAbsolutePosition();
    }
}

FrameSequencer& CGfxObject3d::Sequencer()
{
    // Falls back to a 30-step sequencer at 30 steps a second if there is none.
    if (!frame_sequencer)
        frame_sequencer = std::make_unique<FrameSequencer>(30, 30);
    return *frame_sequencer;
}

void CGfxObject3d::SetAnimationSpeed(float factor) { Sequencer().SetSpeed(factor); }
void CGfxObject3d::SetAnimationLoops(unsigned long loops) { Sequencer().SetLoops(loops); }
void CGfxObject3d::SetAnimationFrame(unsigned long frame) { Sequencer().SetFrame(frame); }
void CGfxObject3d::SetAnimationStartFrame(unsigned long frame) { Sequencer().SetStartFrame(frame); }
void CGfxObject3d::SetAnimationMode(int flags) { Sequencer().SetMode(flags); }

void CGfxObject3d::DoTransparent()
{
    irr::scene::IAnimatedMeshSceneNode* node = irrlicht_->node;
    if (node == nullptr)
        return;
    // Each material's ambient, diffuse, emissive and specular alpha gets the same value;
    // transparency 0.5 gives 128.
    const irr::u32 alpha = TransparencyAlpha(transparency_);
    for (irr::u32 i = 0; i < node->getMaterialCount(); ++i) {
        irr::video::SMaterial& material = node->getMaterial(i);
        for (irr::video::SColor* colour :
             {&material.AmbientColor, &material.DiffuseColor, &material.EmissiveColor, &material.SpecularColor})
            colour->setAlpha(alpha);
    }
}

void CGfxObject3d::DoUpdate(float dt)
{
    if (!frame_sequencer)
        return;
    frame_sequencer->Update(dt);
    if (irrlicht_->node != nullptr)
        irrlicht_->node->setCurrentFrame(static_cast<float>(frame_sequencer->GetFrame()) * kStepFrames);
}

void CGfxObject3d::DoRender()
{
    IrrlichtData& irr = *irrlicht_;
    if (irr.node == nullptr || !kernel_graphics.is_available())
        return;
    // The device exists whenever node does, since the node was made through it.
    irr::video::IVideoDriver* driver = irr.device->getVideoDriver();
    driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    driver->setViewPort(GetViewRect());
    // Lights left from another object's draw are removed, so only this object's two lights reach
    // the mesh.
    driver->deleteAllDynamicLights();
    // The depth buffer is cleared so that earlier drawing does not hide the mesh.
    kernel_graphics->Clear(0, CLEAR_DEPTH);
    // First registration, then the camera's render to set the view and projection, then the
    // lights, and only then the mesh: a scene pass's order, but for these nodes alone.
    irr.camera->OnRegisterSceneNode();
    irr.node->OnRegisterSceneNode();
    irr.camera->render();
    irr.light_node1->render();
    irr.light_node2->render();
    irr.node->render();
    driver->setViewPort(irr::core::recti(0, 0, 0, 0));
    driver->endScene();
}

CScroll3d::CScroll3d(const std::string& mesh_file, const std::string& bounds_file, const std::string& frame_file,
                     const core::size2<int>& size, const core::size2<int>& unit)
    : CGfxObject3d(mesh_file, bounds_file, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)
{
    IrrlichtData& irr = *irrlicht_;
    if (irr.node == nullptr)
        return;
    irr::scene::ISceneManager* scene = irr.device->getSceneManager();
    if (unit.width > 0 && unit.height > 0 && size.width > 0 && size.height > 0) {
        // Coordinates are multiplied by size over unit: size 512 × 256 over unit 128 × 128 repeats
        // the texture 4 times across and 2 down. Any non-positive value leaves both factors at 1.
        irr.tcoord_scale_x = static_cast<float>(size.width) / static_cast<float>(unit.width);
        irr.tcoord_scale_y = static_cast<float>(size.height) / static_cast<float>(unit.height);
    }
    // This changes the cached mesh, which every node of the same file shares, until the destructor
    // divides the factors back out.
    scene->getMeshManipulator()->scaleTCoords(irr.mesh, irr::core::vector2df(irr.tcoord_scale_x, irr.tcoord_scale_y),
                                              1);

    if (kernel_graphics.is_available()) {
        // Centres the object in the world, truncated to whole units: a world width of 800 and a
        // base width of 300 give x = 250.
        Move(static_cast<float>(static_cast<int>((kernel_graphics->GetWorldWidth() - base_size_.width) / 2)),
             static_cast<float>(static_cast<int>((kernel_graphics->GetWorldHeight() - base_size_.height) / 2)));
    }

    irr::scene::IAnimatedMesh* frame_mesh = irr.LoadMesh(frame_file);
    if (frame_mesh == nullptr) {
        LogError("Unable to load mesh", frame_file);
        return;
    }
    irr.frame_node = irr.AddMeshNode(frame_mesh);
    irr.frame_node->setVisible(false);

    // Where the frame's corners land in the viewport gives the scale at
    // which it covers `size`.
    const irr::core::aabbox3df box = irr.frame_node->getTransformedBoundingBox();
    const core::vector3f corner1(box.MinEdge.X, box.MinEdge.Y, -box.MinEdge.Z);
    const core::vector3f corner2(box.MaxEdge.X, box.MaxEdge.Y, -box.MaxEdge.Z);
    const irr::core::matrix4 model_view =
        irr.frame_node->getAbsoluteTransformation() * irr.camera->getAbsoluteTransformation();
    const int viewport[4] = {static_cast<int>(position_.x), static_cast<int>(position_.y),
                             static_cast<int>(base_size_.width), static_cast<int>(base_size_.height)};
    core::vector3f projected1, projected2;
    // If either corner fails to project, the mesh keeps its scale.
    if (!core::vector3f::project(corner1, model_view.pointer(), irr.camera->getProjectionMatrix().pointer(), viewport,
                                 projected1) ||
        !core::vector3f::project(corner2, model_view.pointer(), irr.camera->getProjectionMatrix().pointer(), viewport,
                                 projected2))
        return;
    const float projected_width = projected2.x - projected1.x;
    const float projected_height = projected2.y - projected1.y;
    // A zero span would divide by zero below, so the scale is left alone.
    if (projected_width == 0.0f || projected_height == 0.0f)
        return;
    // The scale is the wanted size over the projected one: 400 wanted over 200 projected gives 2.
    SetMeshScale(vector3df(static_cast<float>(size.width) / projected_width,
                           static_cast<float>(size.height) / projected_height, 1.0f));
}

CScroll3d::~CScroll3d()
{
    IrrlichtData& irr = *irrlicht_;
    // Runs before the base destructor, while the mesh is still loaded. It is skipped just when the
    // constructor skipped the scaling, and factors left at 1 divide back to 1.
    if (irr.node != nullptr)
        irr.device->getSceneManager()->getMeshManipulator()->scaleTCoords(
            irr.mesh, irr::core::vector2df(1.0f / irr.tcoord_scale_x, 1.0f / irr.tcoord_scale_y), 1);
}

} // namespace velmo
