// The objects the audio service hands out: samples, music and channels, each
// a thin handle on the mixer.  They keep the mixer alive, so an object that
// outlives the service stays harmless.  An object with handle 0 is empty: it
// accepts every call, plays nothing and answers neutral values.
#pragma once

#include "kernel/audio.h"
#include "kernel/audio/impl/mixer.h"

#include <memory>

namespace velmo::kernel_impl {

class CSdlChannel final : public core::referrable_of<IChannel> {
public:
    CSdlChannel() = default;
    // The object holds its channel, so a stopped channel stays resumable
    // until the object goes; another play that takes it over still ends it.
    CSdlChannel(std::shared_ptr<audio::CMixer> mixer, unsigned handle);
    // Releasing the last reference to a channel silences it.
    ~CSdlChannel() override;

    void SetVolume(int percent) override;
    void SetPan(int pan) override;
    void SetPitch(float factor) override;
    int GetVolume() override;
    int GetPan() override;
    float GetPitch() override;
    float GetPosition() override;
    void SetPosition(float seconds) override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    bool IsActive() override;
    bool IsPlaying() override;
    void Slide(int volume, int pan, float seconds, float pitch) override;
    bool IsSliding() override;

    unsigned Handle() const { return handle_; }

private:
    std::shared_ptr<audio::CMixer> mixer_;
    unsigned handle_ = 0;
};

class CSdlSound final : public core::referrable_of<ISound> {
public:
    CSdlSound() = default;
    CSdlSound(std::shared_ptr<audio::CMixer> mixer, unsigned sample, int rate);
    ~CSdlSound() override;

    void SetMaxChannels(int n) override;
    int GetMaxChannels() override;
    void SetDefaults(int volume, int pan, float pitch) override;
    int GetDefaultVolume() override { return default_volume_; }
    int GetDefaultPan() override { return default_pan_; }
    float GetDefaultPitch() override { return default_pitch_; }
    unsigned Play(int volume, int pan, bool override, float pitch) override;
    core::dynamic_interface<IChannel> PlayEx(int volume, bool loop, int pan, bool override, float pitch) override;

private:
    unsigned PlayChannel(int volume, bool loop, int pan, bool override, float pitch);

    std::shared_ptr<audio::CMixer> mixer_;
    unsigned sample_ = 0;
    int rate_ = 0;
    int default_volume_ = 100;
    int default_pan_ = 0;
    float default_pitch_ = 1.0f;
};

// A streamed music file: its decoder lives in the mixer under the stream's
// channel handle.
class CSdlStream : public core::referrable_of<IMusic> {
public:
    CSdlStream() = default;
    CSdlStream(std::shared_ptr<audio::CMixer> mixer, unsigned handle);
    ~CSdlStream() override;

    void SetDefaultVolume(int percent) override;
    int GetDefaultVolume() override;
    void Play(int volume, bool restart) override;
    core::dynamic_interface<IChannel> PlayEx(int volume, bool loop, bool restart) override;

    // Plays the music's channel at `volume` percent, at its own rate and
    // centred; returns the handle (0 for an empty music).
    virtual unsigned PlayChannel(int volume, bool loop, bool restart);

    unsigned Handle() const { return handle_; }

private:
    std::shared_ptr<audio::CMixer> mixer_;
    unsigned handle_ = 0;
    int default_volume_ = 100;
};

// A tracker module; it plays like a stream.  Default-constructed it is the
// empty music that failed loads return.
class CSdlMusic final : public CSdlStream {
public:
    using CSdlStream::CSdlStream;
};

} // namespace velmo::kernel_impl
