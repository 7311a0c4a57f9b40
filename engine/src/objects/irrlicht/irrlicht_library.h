// Irrlicht entry points that the library exports but whose declarations are
// in headers it does not install.
#pragma once

#include <irrlicht.h>

namespace irr {
namespace io {
IFileSystem* createFileSystem();
} // namespace io
namespace scene {
ISceneManager* createSceneManager(video::IVideoDriver* driver, io::IFileSystem* file_system,
                                  gui::ICursorControl* cursor_control, gui::IGUIEnvironment* gui_environment);
} // namespace scene
} // namespace irr
