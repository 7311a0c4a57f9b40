// The two dialogs of the splash scene.  The splash dialog shows the pages of
// a page script one at a time, a picture or a video each with its own sound,
// duration and fades; a click skips a page once it has been open for its
// skip time.  The loading dialog runs the game's initialisation stages, one
// per frame once it has faded in, with a bar that follows them and a looping
// sound under them.
//
//     <SplashDialog duration="3" fade_time="0.5" skippable_after_time="1"
//                   script="Settings/Scenes/Splash/splashes.xml">
//         <Control type="IMAGE" id="ID_IMAGE" .../>
//     </SplashDialog>
//     <InitDialog sound="loading_loop" fade_time="0.3">
//         <Control type="PROGRESSBAR" id="ID_PROGRESS" .../>
//     </InitDialog>
//
// A page script: <Splashes><Splash duration=".." fade_time=".."
// skippable_after_time=".."><Image file=".."/><Sound file=".."/></Splash>...
#pragma once

#include "core/referrable.h"
#include "gui/gui_dialog.h"
#include "kernel/audio.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CScreenFader;
class IGameInit;

namespace velmo {
class CGuiProgressBar;
}

// What both dialogs share: a fader over the dialog that brings it in from
// black and takes it out to black over its fade time (opening and closing
// are always animated and end when the fader rests), and a sound channel
// that swells and dies away with it.
class CFadingDialog : public velmo::CGuiDialog {
public:
    const std::shared_ptr<CScreenFader>& GetFader() const { return fader_; }

protected:
    // `build_controls` off: the controls wait for the dialog's Load.
    CFadingDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver, float fade_time,
                  bool build_controls);
    ~CFadingDialog() override;

    bool DoOpening() override { return true; }
    bool DoClosing() override { return true; }
    void DoClose() override;
    // The fader's part of an opening: a fade from black when the dialog
    // opens animated and has a fade time, else clear at once.
    void FadeIn();
    // Lets the sound channel swell from silence when the dialog is opening.
    void SwellSound();
    // Ends an opening or a closing once the fader rests; true while the
    // dialog is opening or closing.
    bool FollowFader();

    float fade_time_;
    velmo::core::dynamic_interface<velmo::IChannel> sound_channel_;

private:
    std::shared_ptr<CScreenFader> fader_;
};

class CSplashDialog : public CFadingDialog {
public:
    CSplashDialog(const velmo::CXmlNode& node, velmo::IGuiEventReceiver* receiver);
    ~CSplashDialog() override;

    // 0 without a page script.
    unsigned GetPageCount() const;
    // Closes the dialog at once, then opens it on the page when the page has
    // a picture or video that can be shown; otherwise it stays closed.
    void ShowPage(unsigned index);

    float GetElapsed() const { return elapsed_; }

    void OnControlClick(velmo::CGuiControl* control) override;

protected:
    void DoOpen() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    bool ShowPicture(const velmo::CXmlNode& page);
    bool ShowVideo(const velmo::CXmlNode& page);

    float default_duration_;
    float default_fade_time_;
    float default_skip_time_;
    std::optional<velmo::CXmlNodeList> pages_;
    float duration_ = 1.0f;
    float skip_time_ = 0.0f;
    float elapsed_ = 0.0f;
    std::string sound_file_;
    velmo::core::dynamic_interface<velmo::ISound> sound_;
};

// The loading dialog builds its controls (the title behind the bar) when it
// first opens, not with the splash scene: the splash pages come first.
class CInitDialog : public CFadingDialog {
public:
    CInitDialog(const velmo::CXmlNode& node, IGameInit* init, velmo::IGuiEventReceiver* receiver);
    ~CInitDialog() override;

    // The last stage run; -1 before the first.
    std::int64_t GetStage() const { return stage_; }
    const std::shared_ptr<velmo::CGuiProgressBar>& GetProgressBar() const { return progress_; }

protected:
    void DoOpen() override;
    bool DoUpdateAfterWidgets(float dt) override;

private:
    std::string sound_alias_;
    IGameInit* init_;
    std::int64_t stage_ = -1;
    std::shared_ptr<velmo::CGuiProgressBar> progress_;
};
