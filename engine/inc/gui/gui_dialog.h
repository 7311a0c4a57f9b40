// Dialogs built from an XML element: the id, order and modal flag from the
// element, one control per "Control" child made through the control registry
// and attached, hints per control ("Hint" children), and, in CGuiDialogEx,
// opening and closing transformations: the dialog and its controls are drawn
// through a graphics world transform and alpha factor that follow keyframes.
//
//     <Dialog id="options" order="5" modal="1">
//         <Control type="BUTTON" id="ok" kind="big" left="10" top="20"/>
//         <Hint control_id="ok"> ...a dialog of its own... </Hint>
//         <Transformation center="512, 384">
//             <TransformNode alpha_factor="0" width_factor="0.5" frames_to_next="30"/>
//             <TransformNode/>
//         </Transformation>
//     </Dialog>
#pragma once

#include "gui/gui_control.h"
#include "gui/scene.h"
#include "gui/widget_container.h"
#include "objects/xml.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class CGuiDialogEx;

class IGuiHintListener {
public:
    virtual void OnShowGuiHint(const std::string& control_id, const std::shared_ptr<CGuiDialogEx>& hint) = 0;
    virtual ~IGuiHintListener() = default;
};

// The hints of one dialog: a "Hint" element per control id (the first for
// an id wins) and the hint being shown.  A hint is never attached, so it
// takes no input.
class CGuiHinter : public IRenderable, public IUpdatable {
public:
    // No hints (a dialog built in code).
    CGuiHinter() = default;
    explicit CGuiHinter(const CXmlNode& element);

    void ShowHint(const std::string& control_id);
    void HideHint();
    // True without a hint; the hint's update while it is not closed; a
    // closed hint is released.
    bool Update(float dt) override;
    void Render() override;
    void SetListener(IGuiHintListener* listener) { listener_ = listener; }
    const std::shared_ptr<CGuiDialogEx>& GetCurrentHint() const { return current_; }

private:
    IGuiHintListener* listener_ = nullptr;
    std::map<std::string, CXmlNode> hints_;
    std::shared_ptr<CGuiDialogEx> current_;
};

class CGuiDialog : public AWidgetContainer, public AResultable, public IGuiEventReceiver, public IGuiHintListener {
public:
    // `receiver` is given to the controls; null gives them the dialog.
    CGuiDialog(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state);
    // A closed dialog without controls or hints.
    explicit CGuiDialog(IGuiEventReceiver* receiver);
    ~CGuiDialog() override;

    void Load(const CXmlNode& element);
    void Unload();
    bool IsLoaded() const { return loaded_; }
    CGuiHinter& GetHinter() { return hinter_; }

    bool Update(float dt) override;
    void Render() override;

    void OnControlMouseHold(CGuiControl* control) override;
    void OnControlMouseLeave(CGuiControl* control) override;
    void OnShowGuiHint(const std::string&, const std::shared_ptr<CGuiDialogEx>&) override {}

protected:
    bool DoUpdate(float) override { return true; }
    void DoRender() override {}

private:
    bool loaded_ = false;
    IGuiEventReceiver* receiver_ = nullptr;
    CGuiHinter hinter_;
};

// A keyframed pose path: offset, angle, width and height factors and alpha
// factor, linear between neighbouring nodes, in frames of 1/60 s.
class CGfxTransformer {
public:
    struct Node {
        core::point2f offset;
        float angle = 0.0f; // radians
        float width_factor = 1.0f;
        float height_factor = 1.0f;
        float alpha_factor = 1.0f;
        int frames_to_next = 1;
    };
    enum Direction : int { FORWARD = 0, BACKWARD = 1 };

    // "center", "sound" and the "TransformNode" children.
    explicit CGfxTransformer(const CXmlNode& element);

    // Nothing with fewer than two nodes.
    void Start(int direction);
    // The same segment the other way, without a jump; only while running.
    void Reverse();
    // False when the path ended in this step.
    bool Step(float dt);
    bool Update(float dt) { return running_ && Step(dt); }
    // By the loop's time step.
    bool Advance();
    void ApplyTransform() const;
    void ResetTransform() const;
    void SetTarget(std::size_t index);

    bool IsRunning() const { return running_; }
    int GetDirection() const { return direction_; }
    const std::vector<Node>& GetNodes() const { return nodes_; }
    core::point2f GetOffset() const { return cur_.offset; }
    float GetAngle() const { return cur_.angle; }
    float GetWidthFactor() const { return cur_.width_factor; }
    float GetHeightFactor() const { return cur_.height_factor; }
    float GetAlphaFactor() const { return cur_.alpha_factor; }

private:
    // The interpolated values of a pose.
    struct Pose {
        core::point2f offset;
        float angle = 0.0f;
        float width_factor = 0.0f;
        float height_factor = 0.0f;
        float alpha_factor = 0.0f;
    };
    static Pose PoseOf(const Node& node);

    core::point2f center_;
    std::string sound_;
    std::vector<Node> nodes_;
    bool running_ = false;
    std::size_t target_ = 0;
    Pose start_;
    Pose cur_;
    Pose end_;
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
    int direction_ = FORWARD;
};

class CGuiDialogEx : public CGuiDialog {
public:
    // The dialog (open at once, untransformed, when `open_state` is 3), then
    // its transformations.
    CGuiDialogEx(const CXmlNode& element, IGuiEventReceiver* receiver, int open_state);

    void SetOpeningTransformation(const CGfxTransformer& transformer);
    void SetClosingTransformation(const CGfxTransformer& transformer);
    void SetInterruptible(bool interruptible) { interruptible_ = interruptible; }
    bool IsInterruptible() const { return interruptible_; }
    const std::shared_ptr<CGfxTransformer>& GetOpeningTransformation() const { return opening_; }
    const std::shared_ptr<CGfxTransformer>& GetClosingTransformation() const { return closing_; }

    void InterruptAndOpen();
    void InterruptAndClose();

protected:
    bool DoOpening() override;
    bool DoClosing() override;
    void DoPreRender() override;
    void DoPostRender() override;

private:
    void LoadTransformations(const CXmlNode& element);
    // The transformation the closing plays.
    CGfxTransformer* ClosingPath() const;

    std::shared_ptr<CGfxTransformer> opening_;
    std::shared_ptr<CGfxTransformer> closing_;
    bool interruptible_ = false;
};

} // namespace velmo
