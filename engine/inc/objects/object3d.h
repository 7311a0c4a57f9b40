// 3D meshes inside the 2D scene.  A CGfxObject3d is an ordinary drawable
// object whose rectangle on the screen is the viewport into which one
// animated mesh node, a camera and two directional lights are drawn through
// the engine's Irrlicht device (kernel_graphics3d->GetDevice()).  Meshes are
// read through the engine's file system, so they come from the resource
// package; Irrlicht's loaders pick the format by the file name.
//
// The object's natural size (base size) is the framed extent of the mesh in
// mesh units; position and size act through the viewport, rotation has no
// effect.  The mesh animation runs on a FrameSequencer in sixteenths of a
// mesh frame, so the engine's play modes apply to meshes; the owner starts it
// with frame_sequencer->Play().
//
// A CScroll3d is a 3D object made for a stretchable frame: its texture is
// tiled over a given size and its mesh scaled so that a reference frame mesh
// covers exactly that size on the screen.  It starts invisible (transparency
// 1); the owner shows it by lowering the transparency.
//
// A mesh that cannot be read is logged; the object then has no nodes, size 0
// and draws nothing, and every call on it is accepted.  The object's nodes
// leave the scene manager with the object; texture wrappers live as long as
// a material of the object names them.
//
// Main thread only.
#pragma once

#include "core/geometry.h"
#include "core/referrable.h"
#include "kernel/graphics_resources.h"
#include "objects/animation.h"
#include "objects/gfx_object.h"

#include <aabbox3d.h>
#include <dimension2d.h>
#include <rect.h>
#include <vector3d.h>

#include <memory>

#include <string>

namespace irr::scene {
class IAnimatedMeshSceneNode;
class ICameraSceneNode;
} // namespace irr::scene

namespace velmo {

// From which side the camera looks at the framing box, and which box extents
// become the view's width and height.
enum CameraAxis : int {
    CAMERA_X_VIEW_YZ = 0, // from -x, view dy x dz
    CAMERA_X_VIEW_ZY = 1, // from -x, view dz x dy
    CAMERA_Y_VIEW_ZX = 2, // from -y, view dz x dx
    CAMERA_Y_VIEW_XZ = 3, // from -y, view dx x dz
    CAMERA_Z_VIEW_YX = 4, // from -z, view dy x dx
    CAMERA_Z_VIEW_XY = 5, // from -z, view dx x dy
};

// The field of view (radians) of every 3D object's camera.
constexpr float kObject3dFieldOfView = 1.3083334f;

// Where a camera with the field of view `fov` stands to show the box from the
// given side, and the view size it shows.  An unknown axis puts the camera at
// the box's centre and leaves `view` unchanged; the answer is then false.
bool CalculateCameraPos(const irr::core::aabbox3df& box, float fov, irr::core::vector3df& position,
                        irr::core::dimension2df& view, int axis);

// The material alpha that shows transparency t (0 opaque .. 1 invisible).
unsigned TransparencyAlpha(float t);

class CGfxObject3d : public AGfxObject {
public:
    struct IrrlichtData;

    // bounds_file, when not empty, names a mesh whose bounding box frames the
    // view instead of the mesh's own.
    CGfxObject3d(const std::string& mesh_file, const std::string& bounds_file, float x, float y,
                 float transparency, float scale_x, float scale_y);
    ~CGfxObject3d() override;
    CGfxObject3d(const CGfxObject3d&) = delete;
    CGfxObject3d& operator=(const CGfxObject3d&) = delete;

    // 3D objects are not cloned: the answer is empty.
    std::shared_ptr<AGfxObject> Clone() override;

    // Texture layer 0 of material `index`; nothing for an index beyond the
    // node's materials.
    void SetTexture(int index, const core::dynamic_interface<ITexture>& texture);

    // Read the node's value into the field and return it.
    const irr::core::vector3df& GetMeshPosition();
    const irr::core::vector3df& GetMeshRotation();
    const irr::core::vector3df& GetMeshScale();
    void SetMeshPosition(const irr::core::vector3df& position);
    void SetMeshRotation(const irr::core::vector3df& rotation);
    void SetMeshScale(const irr::core::vector3df& scale);

    // Frames are sixteenths of a mesh frame.
    void SetAnimationSpeed(float factor);
    void SetAnimationLoops(unsigned long loops);
    void SetAnimationFrame(unsigned long frame);
    void SetAnimationStartFrame(unsigned long frame);
    void SetAnimationMode(int flags);

    // False when the mesh could not be read.
    bool IsLoaded() const;
    // The nodes, null when the mesh could not be read.
    irr::scene::IAnimatedMeshSceneNode* GetNode() const;
    irr::scene::ICameraSceneNode* GetCamera() const;
    // The viewport that Render draws into: the object's rectangle.
    irr::core::recti GetViewRect() const;

    // The mesh animation clock; DoUpdate drives it.
    std::unique_ptr<FrameSequencer> frame_sequencer;

protected:
    void DoTransparent() override;
    bool DoIsAnyPlaying() override { return false; }
    void DoUpdate(float dt) override;
    void DoRender() override;

    FrameSequencer& Sequencer();

    std::shared_ptr<IrrlichtData> irrlicht_;
    irr::core::vector3df mesh_position_;
    irr::core::vector3df mesh_rotation_;
    irr::core::vector3df mesh_scale_{1.0f, 1.0f, 1.0f};
};

class CScroll3d : public CGfxObject3d {
public:
    // The texture tiles `size` in steps of `unit`; the mesh is scaled so that
    // frame_file's mesh covers `size` on the screen.  The scroll stands at
    // the world's centre.
    CScroll3d(const std::string& mesh_file, const std::string& bounds_file, const std::string& frame_file,
              const core::size2<int>& size, const core::size2<int>& unit);
    ~CScroll3d() override;
};

} // namespace velmo
