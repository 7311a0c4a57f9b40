// The control registry: type tags of GUI control elements ("PANEL",
// "BUTTON", ...) mapped to the functions that create the controls.  The
// engine registers its own tags at start; the game adds its own through
// `velmo::engine_controls`.  The registry knows controls only by these
// functions; the engine's own table lives with the controls
// (gui/controls/engine_controls.h).  Tags are compared exactly (case matters); a tag
// registered again is served by the newest creator.
#pragma once


#include <string>

namespace velmo {

class CGuiControl;
class CXmlNode;
class IGuiEventReceiver;

// What the registry stores under a tag: makes a new control that the caller
// owns.  Each control class carries one (gui/gui_control.h).
using ControlCreateFunc = CGuiControl* (*)(const CXmlNode& node, IGuiEventReceiver* receiver);

class IControls {
public:
    virtual void RegisterControl(const std::string& tag, ControlCreateFunc creator) = 0;
    // A new control for the element's "type", owned by the caller; null for
    // an empty element or type (silently) and for an unknown type (with
    // "Error: unknown control type: %s" in the log).
    virtual CGuiControl* CreateControl(const CXmlNode& node, IGuiEventReceiver* receiver) = 0;
    virtual ~IControls() = default;
};

} // namespace velmo
