// The audio service: loads samples and music through the file system, owns
// the mixer and the SDL output device, and keeps the global volumes.
#pragma once

#include "kernel/audio.h"
#include "kernel/audio/audio_manager.h"
#include "kernel/audio/impl/byte_source.h"
#include "kernel/audio/impl/mixer.h"
#include "kernel/audio/impl/sdl_device.h"

#include <memory>

namespace velmo::kernel_impl {

class CSdlAudio final : public IAudio, public IAudioManager, public core::singleton<CSdlAudio> {
public:
    explicit CSdlAudio(const IAudioManager::Ini& ini);
    ~CSdlAudio() override;

    VELMO_SINGLETON_LIFE(CSdlAudio)
    core::static_interface<IAudio> GetAudio() override { return core::interface_of<IAudio>(this); }

    core::dynamic_interface<IMusic> LoadMusic(const char* file) override;
    core::dynamic_interface<ISound> LoadSound(const char* file) override;
    void SetMusicVolume(int percent) override;
    void SetSoundVolume(int percent) override;
    int GetMusicVolume() override;
    int GetSoundVolume() override;
    void Resume() override;
    void Pause() override;
    void Restart() override;

    // True when use_audio was false or no device could be opened.
    bool IsNoSound() const { return no_sound_; }
    // The driver the output runs on ("dummy" without a sound card); empty
    // without a device.
    std::string DriverName() const;

private:
    // Opens a music file read through `source`; `data` is the engine stream
    // behind it, whose whole content a tracker module needs.
    core::dynamic_interface<IMusic> OpenMusic(const char* file, std::unique_ptr<audio::IByteSource> source,
                                              core::dynamic_interface<IReadData> data);

    bool no_sound_;
    int max_channels_;
    bool music_in_memory_;
    int sample_rate_;
    std::shared_ptr<audio::CMixer> mixer_;
    std::unique_ptr<audio::CSdlDevice> device_; // after the mixer: closed first
};

} // namespace velmo::kernel_impl
