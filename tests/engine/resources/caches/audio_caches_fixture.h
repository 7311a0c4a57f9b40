// The cache fixture with the audio service running on SDL's dummy driver, and
// short WAV files to load.
#pragma once

#include "../../kernel/audio/audio_fixtures.h"
#include "caches_fixture.h"

#include "kernel/audio.h"
#include "kernel/audio/audio_manager.h"

namespace velmo::test {

class AudioCachesFixture : public CachesFixture {
protected:
    void SetUp() override
    {
        CachesFixture::SetUp();
        kernel_impl::IAudioManager::Ini ini;
        ini.sound_default_max_channels = 2;
        audio_manager_ = kernel_impl::CreateAudioManager(ini);
        kernel_audio = audio_manager_->GetAudio();
        log_.Clear();
    }

    void TearDown() override
    {
        kernel_audio = {};
        if (audio_manager_.is_available())
            audio_manager_->Destroy();
        audio_manager_ = {};
        CachesFixture::TearDown();
    }

    // A tenth of a second of a quiet tone.
    void WriteWav(const std::string& name)
    {
        const audio_fixtures::Bytes wav = audio_fixtures::MakeConstantWav(4410, 0.1);
        Write(name, std::string(wav.begin(), wav.end()));
    }

    // How many of the audio service's load errors were logged.
    int LoadErrors() const { return Errors("Fail load"); }

private:
    ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
    core::static_interface<kernel_impl::IAudioManager> audio_manager_;
};

} // namespace velmo::test
