/*
 * Opens an SDL audio output whose callback renders stereo float frames straight from the mixer.
 * Open tries SDL's default driver first and then the dummy driver, each attempt going through
 * OpenOn. OpenOn starts the audio subsystem, opens the device, records the driver and device
 * names, and unpauses the device. Each successful OpenOn leaves one subsystem reference, which the
 * destructor gives back after closing the device.
 */
#include "kernel/audio/impl/sdl_device.h"

namespace velmo::kernel_impl::audio {

namespace {

constexpr const char* dummy_driver = "dummy";

} // namespace

void SDLCALL CSdlDevice::Callback(void* user, Uint8* stream, int length)
{
    // SDL hands over a byte count, and one frame is two floats, so 8192 bytes become 1024 frames.
    static_cast<CMixer*>(user)->Render(reinterpret_cast<float*>(stream), std::size_t(length) / (2 * sizeof(float)));
}

std::unique_ptr<CSdlDevice> CSdlDevice::OpenOn(const char* driver, int rate, CMixer& mixer, std::string* failure)
{
    // The driver is forced only for this initialisation and is reset right after it, so later
    // subsystem starts pick their driver as usual.
    if (driver != nullptr)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver != nullptr)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!initialised) {
        *failure = SDL_GetError();
        return nullptr;
    }

    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = Callback;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, so
    // the mixer always renders stereo float at `rate`.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        *failure = SDL_GetError();
        // This balances the successful SDL_InitSubSystem above, so a failed attempt leaves no
        // subsystem reference behind.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }

    std::unique_ptr<CSdlDevice> result(new CSdlDevice());
    result->device_ = device;
    const char* current = SDL_GetCurrentAudioDriver();
    result->driver_ = current != nullptr ? current : "unknown";
    char* name = nullptr;
    SDL_AudioSpec default_spec{};
    if (SDL_GetDefaultAudioInfo(&name, &default_spec, 0) == 0 && name != nullptr) {
        result->name_ = name;
        SDL_free(name);
    } else {
        result->name_ = "default";
    }
    // From here on the callback may run on SDL's audio thread and reach the mixer through the
    // stored pointer, so the mixer has to outlive this device.
    SDL_PauseAudioDevice(device, 0);
    return result;
}

std::unique_ptr<CSdlDevice> CSdlDevice::Open(int rate, CMixer& mixer, std::string* failure, std::string* fallback_reason)
{
    std::unique_ptr<CSdlDevice> device = OpenOn(nullptr, rate, mixer, failure);
    if (device)
        return device;
    *fallback_reason = *failure;
    device = OpenOn(dummy_driver, rate, mixer, failure);
    if (!device)
        fallback_reason->clear();
    return device;
}

CSdlDevice::~CSdlDevice()
{
    // Closing waits for a running callback, so the mixer is safe afterwards.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace velmo::kernel_impl::audio
