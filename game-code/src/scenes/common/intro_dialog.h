// The intro: layered pictures, the layout's controls and a screen fader,
// driven by the intro script.  Each frame it steps the script and performs
// the due events on its widgets.  A click on any control fast-forwards to the
// next skip point (under a snapshot that fades away where render targets are
// allowed); Escape or the end of the script closes it.
#pragma once

#include "core/referrable.h"
#include "gui/gui_dialog_ex.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AEffect;
class CSprite;
class ITarget;
} // namespace velmo

class CScreenFader;
class CTimeline;
class CTimelineEvent;

class CIntroDialog : public velmo::CGuiDialogEx {
public:
    // The game's intro: "IntroDialog" under "Dialogs" of its layout file, with
    // its sounds (group 4 of the sample script) loaded ahead of use.
    static constexpr const char* layout_file = "Settings/Scenes/Common/intro_dialog.xml";
    static constexpr long sounds_group = 4;
    static std::shared_ptr<CIntroDialog> Load();

    // Built closed.
    CIntroDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CIntroDialog() override;

    void Render() override;
    void OnControlClick(velmo::CGuiControl* control) override;

    // One step of the script with the steps of every due event; false when a
    // skip point stopped a fast-forward.
    bool RunTimeline(bool skipping, float dt);
    // Fades out the script's sounds and closes the dialog.
    void Finish();

    const std::shared_ptr<CTimeline>& GetTimeline() const { return timeline_; }
    bool IsSkipping() const { return skipping_; }
    bool UsesRenderTarget() const { return static_cast<bool>(target_); }

protected:
    void DoOpen() override;
    bool DoUpdate(float dt) override;
    // Children with a control effect draw through it.
    void RenderChildren() override;

private:
    struct Targets {
        std::vector<std::string> pictures;
        std::vector<std::string> controls;
        std::vector<std::string> faders;
    };

    Targets SortTargets(const std::vector<std::string>& ids) const;
    bool Perform(const std::shared_ptr<CTimelineEvent>& event, bool skipping, float dt);
    void Generate(const std::shared_ptr<CTimelineEvent>& parent, int type, const std::vector<std::string>& ids,
                  const std::shared_ptr<velmo::AEffect>& effect);
    void StartPictureTween(const std::shared_ptr<CTimelineEvent>& event);
    void StartControlTween(const std::shared_ptr<CTimelineEvent>& event);
    void StartFaderFade(const CTimelineEvent& event);
    void StepPictureEffect(const CTimelineEvent& event, float dt);
    bool TakeSnapshot(const CTimelineEvent& event);

    std::shared_ptr<CTimeline> timeline_;
    std::map<std::string, std::shared_ptr<velmo::AEffect>> effects_by_id_;
    velmo::core::dynamic_interface<velmo::ITarget> target_;
    std::shared_ptr<velmo::CSprite> snapshot_;
    bool skipping_ = false;
    bool skip_requested_ = false;
    std::shared_ptr<CScreenFader> fader_;
};
