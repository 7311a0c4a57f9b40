// The opening and closing transformation of a dialog (gui_dialog_ex.h): a
// path of poses that the dialog is drawn through.
#pragma once

#include "core/geometry.h"
#include "objects/xml.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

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
    // By the loop's time step, once a loop frame: a frame drawn in several
    // passes (a probe, then patches) moves the path once.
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
    // The loop frame the path last stepped in: a frame drawn in several
    // passes (a probe, patches) steps it once.
    std::uint64_t stepped_frame_ = 0;
    bool stepped_ = false;
};

} // namespace velmo
