// A control that shows a video whose sound track drives its picture.
#pragma once

#include "core/referrable.h"
#include "gui/gui_sprite_control.h"
#include "kernel/audio.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmo {

class CGuiVideo : public CGuiSpriteControl, public GuiControlCreator<CGuiVideo> {
public:
    // A Stop fades the sound out over this many seconds.
    static constexpr float stop_fade = 0.5f;

    CGuiVideo(const CXmlNode& node, IGuiEventReceiver* receiver);
    ~CGuiVideo() override;

    void Play();
    void Break();
    void Stop();
    void Rewind();
    void Finish();
    void Pause();
    void Resume();

    const std::string& GetAudio() const { return audio_; }
    bool HasChannel() const;
    // Channels fading out after a Stop, kept until their fade ends.
    std::size_t GetFadingCount() const { return fading_.size(); }

protected:
    bool DoUpdate(float dt) override;

private:
    void Load(const CXmlNode& node);
    void DropChannel();

    std::string audio_;
    core::dynamic_interface<IChannel> channel_;
    float last_audio_position_ = 0.0f;
    std::vector<core::dynamic_interface<IChannel>> fading_;
};

} // namespace velmo
