// The engine's audio service, reached through `velmo::kernel_audio`: loads
// samples (ISound) and music (IMusic) and hands out playing channels
// (IChannel).  All three are reference counted; callers hold them in
// core::dynamic_interface.
//
// Scales on this side of the interface: volume in percent (0 to 100, a sound's
// default may be higher), pan in percent from -100 (left) to 100 (right),
// pitch as a factor of the recording's own rate (1.0), times and positions in
// seconds.  The sentinels below stand for the sound's own default.
//
// Nothing here fails towards the caller: a load that fails logs one error line
// and gives an empty object that accepts every call, plays nothing and answers
// queries with neutral values (0, false, pitch 1.0).
#pragma once

#include "core/referrable.h"

namespace velmo {

namespace audio {
inline constexpr int default_volume = -200;
inline constexpr int default_pan = -201;
inline constexpr float default_pitch = -202.0f;
} // namespace audio

// One playback.  Releasing the last reference to a playing channel stops it.
class IChannel : public core::IReferrable {
public:
    ~IChannel() override = default;

    virtual void SetVolume(int percent) = 0;
    virtual void SetPan(int pan) = 0;
    // A factor of the channel's own rate.
    virtual void SetPitch(float factor) = 0;
    virtual int GetVolume() = 0;
    virtual int GetPan() = 0;
    virtual float GetPitch() = 0;
    virtual float GetPosition() = 0;
    // A position outside the channel's length is ignored.
    virtual void SetPosition(float seconds) = 0;
    // Pause and Stop take effect at once; the sound fades out over a few
    // milliseconds rather than cutting off, and the position moves on that
    // far.
    virtual void Pause() = 0;
    // Continues a paused or stopped channel where it stands (fading in); one
    // that has played to its end starts again from the beginning.  The
    // channel stays this object's after it stops, until the object goes, but
    // a play that took it over (ISound's `override`) has ended it for good.
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    // Playing or paused.
    virtual bool IsActive() = 0;
    virtual bool IsPlaying() = 0;
    // Moves each attribute whose value is in range to it over `seconds`:
    // volume 0..100 (-100 fades out and then stops the channel), pan
    // -100..100, pitch above 0.  Callers pass pan -101 and pitch -1.0 to leave
    // those alone; any other out-of-range value leaves its attribute alone too.
    virtual void Slide(int volume, int pan, float seconds, float pitch) = 0;
    virtual bool IsSliding() = 0;
};

// A sample held in memory, played on up to GetMaxChannels channels at once.
class ISound : public core::IReferrable {
public:
    ~ISound() override = default;

    // n below 1 is ignored.  Channels already playing beyond a lowered limit
    // play on.
    virtual void SetMaxChannels(int n) = 0;
    // 0 for an empty sample.
    virtual int GetMaxChannels() = 0;
    // Sentinels give 100, 0 and 1.0; a negative volume becomes 0 (no upper
    // limit), pan is clamped to -100..100, pitch below 0.01 becomes 0.01.
    virtual void SetDefaults(int volume, int pan, float pitch) = 0;
    virtual int GetDefaultVolume() = 0;
    virtual int GetDefaultPan() = 0;
    virtual float GetDefaultPitch() = 0;
    // Plays once, from the beginning.  When all channels are busy, `override`
    // takes over the one that has played longest; without it nothing plays.
    // Returns the channel's handle, 0 when nothing plays.
    virtual unsigned Play(int volume, int pan, bool override, float pitch) = 0;
    // As Play, optionally looping, and returns a channel object (never null;
    // one that does nothing when nothing plays).
    virtual core::dynamic_interface<IChannel> PlayEx(int volume, bool loop, int pan, bool override,
                                                     float pitch) = 0;
};

// A music: a streamed file (Ogg Vorbis, WAV) or a tracker module.  It has one
// channel of its own; every play restarts or continues that channel.
class IMusic : public core::IReferrable {
public:
    ~IMusic() override = default;

    // default_volume gives 100, a negative value 0.
    virtual void SetDefaultVolume(int percent) = 0;
    virtual int GetDefaultVolume() = 0;
    // Plays once at `volume` (default_volume: the music's default).  With
    // `restart` from the beginning; without it a paused or playing music
    // continues.
    virtual void Play(int volume, bool restart) = 0;
    // As Play; the loop flag always follows `loop`.  Returns a new channel
    // object around the music's one channel (never null); releasing the last
    // reference to any such object stops the music, so keep the one you got.
    virtual core::dynamic_interface<IChannel> PlayEx(int volume, bool loop, bool restart) = 0;
};

class IAudio {
public:
    // Never null: a file that cannot be loaded gives an empty object.
    virtual core::dynamic_interface<IMusic> LoadMusic(const char* file) = 0;
    virtual core::dynamic_interface<ISound> LoadSound(const char* file) = 0;
    // Global volumes in percent (0 to 100); the music volume covers streams
    // and tracker modules.
    virtual void SetMusicVolume(int percent) = 0;
    virtual void SetSoundVolume(int percent) = 0;
    virtual int GetMusicVolume() = 0;
    virtual int GetSoundVolume() = 0;
    // Output as a whole: Pause freezes every channel where it stands (each
    // keeps its own state), Resume continues, Restart stops every channel and
    // resumes the output.
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;

    virtual ~IAudio() = default;
};

} // namespace velmo
