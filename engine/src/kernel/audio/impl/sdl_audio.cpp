/*
 * Implements the audio manager on one shared mixer: the constructor sets the global volumes and
 * opens a device that renders from that mixer, or falls back to no sound. Sounds are decoded whole
 * from WAV or Ogg into mixer samples; music is tried as a tracker module first and otherwise
 * streamed from Ogg or WAV. Every failure is logged and returns a default-constructed sound or
 * music object instead of null. Percent volumes map onto the mixer's 0..10000 scale and back.
 */
#include "kernel/audio/impl/sdl_audio.h"

#include "core/handles.h"
#include "kernel/audio/impl/audio_objects.h"
#include "kernel/audio/impl/module_decoder.h"
#include "kernel/audio/impl/ogg_decoder.h"
#include "kernel/audio/impl/wav_reader.h"
#include "kernel/file_system.h"
#include "kernel/log.h"

#include <algorithm>

namespace velmo::kernel_impl {

namespace {

// Used whenever the configured rate lies outside 8000..192000 Hz, e.g. 4000 becomes 44100.
constexpr std::int64_t fallback_rate = 44100;

// The log may be unavailable, so each log call is guarded by this test.
bool HasLog() { return kernel_log.is_available(); }

// A percent volume on the mixer's 0..10000 scale.
int GlobalScale(int percent) { return std::clamp(percent, 0, 100) * 100; }

core::dynamic_interface<ISound> EmptySound() { return new CSdlSound(); }
core::dynamic_interface<IMusic> EmptyMusic() { return new CSdlMusic(); }

} // namespace

// The instance becomes the CSdlAudio singleton before its interface is handed out.
core::static_interface<IAudioManager> CreateAudioManager(const IAudioManager::Ini& ini)
{
    auto* instance = new CSdlAudio(ini);
    core::singleton<CSdlAudio>::Reset(instance);
    return core::interface_of<IAudioManager>(instance);
}

// mixer_ is built from sample_rate_, so sample_rate_ must stay declared before it in the class;
// max_channels_ is at least 1.
CSdlAudio::CSdlAudio(const IAudioManager::Ini& ini)
    : no_sound_(!ini.use_audio),
      max_channels_(std::max(1, ini.sound_default_max_channels)),
      music_in_memory_(ini.music_always_load_in_memory),
      sample_rate_(int(ini.sample_rate >= 8000 && ini.sample_rate <= 192000 ? ini.sample_rate : fallback_rate)),
      mixer_(std::make_shared<audio::CMixer>(sample_rate_))
{
    if (HasLog())
        kernel_log->Debug("Audio system (CSdlAudio) creating...");
    // Volumes are set before the no-sound check, so they read back correctly even without a
    // device. Both music groups take the music volume.
    mixer_->SetGlobalVolume(audio::Group::sample, GlobalScale(ini.sound_volume));
    mixer_->SetGlobalVolume(audio::Group::stream, GlobalScale(ini.music_volume));
    mixer_->SetGlobalVolume(audio::Group::music, GlobalScale(ini.music_volume));
    if (no_sound_)
        return;

    std::string failure;
    std::string fallback_reason;
    device_ = audio::CSdlDevice::Open(sample_rate_, *mixer_, &failure, &fallback_reason);
    // Without a device no_sound_ is set, so every later load returns an empty object.
    if (!device_) {
        no_sound_ = true;
        if (HasLog())
            kernel_log->Error("Fail init CSdlAudio (error code %d), using no sound.", audio::error::no_driver);
        return;
    }
    if (HasLog()) {
        if (!fallback_reason.empty())
            kernel_log->Warning("No sound device (%s): playing on the silent dummy device.", fallback_reason.c_str());
        kernel_log->Write(ILog::color_blue, true, "Sound device: Name %s Driver %s", device_->Name().c_str(),
                          device_->Driver().c_str());
        kernel_log->Write(ILog::color_blue, false, "Sample rate: %ld\n", long(sample_rate_));
    }
}

CSdlAudio::~CSdlAudio()
{
    if (HasLog())
        kernel_log->Debug("Audio system (CSdlAudio) destroying...");
    // The device holds a reference to *mixer_; resetting it here closes it before any member is
    // destroyed, whatever their order.
    device_.reset();
}

std::string CSdlAudio::DriverName() const
{
    return device_ ? device_->Driver() : std::string();
}

core::dynamic_interface<ISound> CSdlAudio::LoadSound(const char* file)
{
    if (no_sound_)
        return EmptySound();
    if (file == nullptr) {
        if (HasLog())
            kernel_log->Error("Fail load sound: empty file name.");
        return EmptySound();
    }
    // Asking whether the file exists first keeps a missing file to one line.
    core::dynamic_interface<IReadData> data;
    if (kernel_file_system.is_available() && kernel_file_system->IsFileExist(file))
        data = kernel_file_system->ReadFile(file);
    const void* bytes = data ? data->GetData() : nullptr;
    if (bytes == nullptr || data->GetSize() == 0) {
        if (HasLog())
            kernel_log->Error("Fail load sound %s: io problem.", file);
        return EmptySound();
    }

    // The bytes only need to outlive the decode, since the PCM is copied out whole before data
    // goes out of scope.
    audio::CMemorySource source(bytes, data->GetSize());
    std::uint8_t head[12];
    const std::size_t head_size = audio::PeekHead(source, head, sizeof head);
    auto pcm = std::make_shared<audio::Pcm>();
    int result = audio::error::file_form;
    // Sounds accept only WAV and Ogg; anything else keeps error::file_form.
    if (audio::IsWav(head, head_size))
        result = audio::DecodeWav(source, pcm.get());
    else if (audio::IsOgg(head, head_size))
        result = audio::DecodeOgg(source, pcm.get());
    if (result != audio::error::ok) {
        if (HasLog())
            kernel_log->Error("Fail load sound %s: error code %d.", file, result);
        return EmptySound();
    }
    // The rate is read before pcm is moved into the mixer.
    const int rate = pcm->rate;
    const unsigned sample = mixer_->AddSample(std::move(pcm), max_channels_);
    return new CSdlSound(mixer_, sample, rate);
}

core::dynamic_interface<IMusic> CSdlAudio::LoadMusic(const char* file)
{
    if (no_sound_)
        return EmptyMusic();
    if (file == nullptr) {
        if (HasLog())
            kernel_log->Error("Fail load music: empty file name.");
        return EmptyMusic();
    }
    const bool exists = kernel_file_system.is_available() && kernel_file_system->IsFileExist(file);
    // Packed files are always read whole. When music_in_memory_ is set a missing file reports an
    // io problem, not "file is not exist".
    const bool in_memory = music_in_memory_ || (exists && kernel_file_system->IsFilePacked(file));

    if (in_memory) {
        core::dynamic_interface<IReadData> data;
        if (exists)
            data = kernel_file_system->ReadFile(file);
        const void* bytes = data ? data->GetData() : nullptr;
        if (bytes == nullptr || data->GetSize() == 0) {
            if (HasLog())
                kernel_log->Error("Fail load music %s: io problem.", file);
            return EmptyMusic();
        }
        // The decoder reads the memory while the music plays and keeps it alive.
        auto source = std::make_unique<audio::CMemorySource>(bytes, data->GetSize(), data);
        // data goes along as well, because a module is opened from its whole bytes.
        return OpenMusic(file, std::move(source), data);
    }

    if (!exists) {
        if (HasLog())
            kernel_log->Error("Fail load music %s: file is not exist.", file);
        return EmptyMusic();
    }
    core::dynamic_interface<IReadData> data = kernel_file_system->ReadFile(file);
    if (!data) {
        if (HasLog())
            kernel_log->Error("Fail load music %s: error code %d.", file, audio::error::file_open);
        return EmptyMusic();
    }
    // The stream reads through data as it plays.
    return OpenMusic(file, std::make_unique<audio::CReadDataSource>(data), data);
}

// result steers the order: a module that will not load leaves error::file_form and the Ogg or WAV
// decoders get their turn; a module refused a mixer slot sets error::memory, which skips them. A
// file that is none of these ends logged with error::file_form.
core::dynamic_interface<IMusic> CSdlAudio::OpenMusic(const char* file, std::unique_ptr<audio::IByteSource> source,
                                                     core::dynamic_interface<IReadData> data)
{
    std::uint8_t head[12];
    const std::size_t head_size = audio::PeekHead(*source, head, sizeof head);
    const bool is_ogg = audio::IsOgg(head, head_size);
    const bool is_wav = audio::IsWav(head, head_size);
    int result = audio::error::file_form;

    // Tracker modules first, as for any music; Ogg and WAV are never modules,
    // and a loose file is only read whole for a module.
    if (!is_ogg && !is_wav) {
        const void* bytes = data->GetData();
        std::unique_ptr<audio::IStreamDecoder> module =
            bytes != nullptr ? audio::OpenModule(bytes, data->GetSize(), sample_rate_, &result) : nullptr;
        if (module) {
            // Modules play in the music group, Ogg and WAV streams in the stream group.
            const unsigned handle = mixer_->AddStream(std::move(module), audio::Group::music);
            // A handle of 0 means the mixer had no free slot.
            if (handle != 0)
                return new CSdlMusic(mixer_, handle);
            result = audio::error::memory;
        }
    }

    if (result == audio::error::file_form) {
        std::unique_ptr<audio::IStreamDecoder> stream;
        // The source moves into the decoder, which owns it from here on.
        if (is_ogg)
            stream = audio::OpenOggStream(std::move(source), &result);
        else if (is_wav)
            stream = audio::OpenWavStream(std::move(source), &result);
        if (stream) {
            const unsigned handle = mixer_->AddStream(std::move(stream), audio::Group::stream);
            if (handle != 0)
                return new CSdlStream(mixer_, handle);
            result = audio::error::memory;
        }
    }

    if (HasLog())
        kernel_log->Error("Fail load music %s: error code %d.", file, result);
    return EmptyMusic();
}

// Both groups change together, so modules and streamed music follow one volume.
void CSdlAudio::SetMusicVolume(int percent)
{
    mixer_->SetGlobalVolume(audio::Group::music, GlobalScale(percent));
    mixer_->SetGlobalVolume(audio::Group::stream, GlobalScale(percent));
}

void CSdlAudio::SetSoundVolume(int percent)
{
    mixer_->SetGlobalVolume(audio::Group::sample, GlobalScale(percent));
}

int CSdlAudio::GetMusicVolume()
{
    // Reads the music group only; percent values round-trip exactly, while 150 clamps to 10000 and
    // reads back as 100.
    return mixer_->GetGlobalVolume(audio::Group::music) / 100;
}

int CSdlAudio::GetSoundVolume()
{
    return mixer_->GetGlobalVolume(audio::Group::sample) / 100;
}

void CSdlAudio::Resume()
{
    mixer_->SetOutputPaused(false);
}

void CSdlAudio::Pause()
{
    mixer_->SetOutputPaused(true);
}

// Leaves every channel stopped and the output running, even if it was paused before.
void CSdlAudio::Restart()
{
    mixer_->StopAll();
    mixer_->SetOutputPaused(false);
}

} // namespace velmo::kernel_impl
