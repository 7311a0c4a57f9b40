// Kernel start and shutdown.  Each service is made by its factory, which
// installs it as a singleton; the kernel keeps the manager's handle privately
// (only to destroy it) and publishes the service's interfaces in the global
// handles.  A service is destroyed only when its creation completed.
#include "kernel/kernel.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/audio/audio_manager.h"
#include "kernel/file_system/file_system_manager.h"
#include "kernel/graphics/graphics_manager.h"
#include "kernel/input/input_manager.h"
#include "kernel/file_system.h"
#include "kernel/log/log_manager.h"
#include "kernel/store/store_manager.h"
#include "kernel/window/window_manager.h"
#include "os/platform.h"
#include "os/services/os_services.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace velmo::kernel_impl {

namespace {

// Raised only after a step's service and handles exist, so a throw leaves it at the last completed
// step.
int g_stage = 0;
// The start's own copy of the settings. The ini callback may rewrite it, and the later steps read
// only this copy, never the caller's record.
kernel::ini g_settings;
std::string g_application_name;
StartProbe g_probe;
// These record what the start installed, so the shutdown undoes only that and gives back the alert
// hook that was there before.
bool g_handler_installed = false;
bool g_alert_hook_installed = false;
os_impl::AlertHook g_previous_alert_hook;

// Manager handles, kept only for DestroyKernel. A handle stays empty when its factory threw, so
// that service is never destroyed.
core::static_interface<IFileSystemManager> g_file_system_manager;
core::static_interface<IStoreManager> g_store_manager;
core::static_interface<ILogManager> g_log_manager;
core::static_interface<IWindowManager> g_window_manager;
core::static_interface<IGraphicsManager> g_graphics_manager;
core::static_interface<IAudioManager> g_audio_manager;
core::static_interface<IInputManager> g_input_manager;

std::string application_name(const kernel::ini& settings)
{
    // Example: id "game" with version "1.2" gives "game v.1.2"; with an empty version it gives
    // just "game".
    return settings.version.empty() ? settings.id : settings.id + " v." + settings.version;
}

// Unattended runs: an alert becomes a log row (when the log exists) and a
// line on standard error, and nobody has to click.
int alert_to_log(int /*kind*/, const char* text, const char* caption)
{
    // The log may not exist yet during the start, or may already be gone during the shutdown; the
    // standard error line is written either way.
    if (kernel_log.is_available())
        kernel_log->Write(ILog::color_dark_gray, false, "Alert \"%s\": %s", caption, text);
    std::fprintf(stderr, "Alert \"%s\": %s\n", caption, text);
    return 0;
}

// The core text helpers report refused calls as log errors.
void text_error_to_log(const char* message)
{
    if (kernel_log.is_available())
        kernel_log->Error("%s", message);
}

// Destroys a service through its manager handle and forgets the handle, so a
// second shutdown finds nothing to do.
template <class Manager>
bool destroy(core::static_interface<Manager>& manager, const char* step)
{
    // False when the factory never returned or the service was already destroyed.
    if (!manager.is_available())
        return false;
    manager->Destroy();
    // The handle is emptied after Destroy, so a repeated shutdown skips it and the probe hears
    // only of real destructions.
    manager = {};
    ProbeDestroyed(step);
    return true;
}

} // namespace

void SetStartProbe(StartProbe probe)
{
    g_probe = std::move(probe);
}

// Each probe function calls its member only when it is set, so a probe with some members empty
// works.
void ProbeCreating(const char* step)
{
    if (g_probe.creating)
        g_probe.creating(step);
}

void ProbeCreated(const char* step)
{
    if (g_probe.created)
        g_probe.created(step);
}

void ProbeDestroyed(const char* step)
{
    if (g_probe.destroyed)
        g_probe.destroyed(step);
}

int GetKernelStage()
{
    return g_stage;
}

const std::string& GetApplicationName()
{
    return g_application_name;
}

void CreateKernel(const kernel::ini& settings, KernelIniCallback callback)
{
    // A new start in the same process begins from nothing.
    g_stage = 0;
    g_settings = settings;

    ProbeCreating("os");
    os_impl::CreateOsServices();
    ProbeCreated("os");
    // The name is computed here so that crash alerts raised by the following steps have a caption.
    // It is computed again if the ini callback changes the settings.
    g_application_name = application_name(g_settings);
    if (g_settings.alerts_to_log) {
        g_previous_alert_hook = os_impl::SetAlertHook(alert_to_log);
        g_alert_hook_installed = true;
    }
    // These are installed as soon as the OS services exist. ReportCrash and the text sink check
    // kernel_log themselves, so they work before the log is made.
    core::set_assert_handler(ReportCrash);
    core::set_text_error_sink(text_error_to_log);
    g_handler_installed = true;
    g_stage = 1;

    ProbeCreating("file_system");
    IFileSystemManager::Ini file_system_ini;
    // A negative folder_mode is clamped first: -1 becomes 0 before the cast to unsigned.
    file_system_ini.working_folder = static_cast<unsigned>(std::max(g_settings.folder_mode, 0));
    g_file_system_manager =
        CreateFileSystemManager(g_settings.use_pack ? g_settings.pak_name.c_str() : nullptr, file_system_ini);
    kernel_file_system = g_file_system_manager->GetFileSystem();
    kernel_file_system_internal = g_file_system_manager->GetFileSystemInternal();
    ProbeCreated("file_system");
    g_stage = 2;

    ProbeCreating("ini");
    // A start_refusal is held until the store and log exist, so the log opens and writes its rows
    // before the refusal reaches the caller. Any other exception leaves at once with the stage at
    // 2.
    std::exception_ptr refusal;
    try {
        // The name and base folder are refreshed only when the callback says it changed the
        // settings.
        if (callback && callback(g_settings)) {
            g_application_name = application_name(g_settings);
            kernel_file_system_internal->SetBaseFolder(g_settings.locale_folder);
        }
    } catch (const start_refusal&) {
        refusal = std::current_exception();
    }
    // The stage is set even after a refusal, because the store step still runs.
    g_stage = 3;

    ProbeCreating("store");
    IStoreManager::Ini store_ini;
    store_ini.folder_in = g_settings.folder_in;
    store_ini.folder_in_exec = g_settings.folder_in_exec;
    store_ini.folder_in_work = g_settings.folder_in_work;
    g_store_manager = CreateStoreManager(store_ini);
    kernel_store = g_store_manager->GetStore();
    ProbeCreated("store");
    // The stage is raised before the log is created, so a failing log factory leaves it at 4.
    g_stage = 4;

    ProbeCreating("log");
    g_log_manager = g_settings.use_log ? CreateHtmlLog(g_settings.log_file.c_str()) : CreateEmptyLog();
    kernel_log = g_log_manager->GetLog();
    ProbeCreated("log");
    kernel_log->InfoBold("Creating engine kernel...");
    if (kernel_file_system->IsUsePack())
        kernel_log->Write(ILog::color_blue, false, "Resource pak: %s", g_settings.pak_name.c_str());
    else
        kernel_log->Write(ILog::color_blue, false, "use open resources");
    kernel_log->Write(ILog::color_blue, false, "Save folder: %s", kernel_store->GetFolder());
    // Thrown with the stage at 4. DestroyKernel then takes down the log, store, file system and OS
    // services.
    if (refusal)
        std::rethrow_exception(refusal);

    ProbeCreating("window");
    IWindowManager::Ini window_ini;
    window_ini.video_mode = static_cast<std::uint32_t>(g_settings.video_mode);
    window_ini.windowed = g_settings.windowed;
    window_ini.keep_native_resolution = g_settings.keep_native_resolution;
    // The integer setting is reinterpreted as a pointer for the window service.
    window_ini.parent_window = reinterpret_cast<void*>(g_settings.parent_window);
    window_ini.app_name = g_settings.app_name;
    window_ini.window_title = g_settings.window_title;
    window_ini.window_option = g_settings.window_option;
    g_window_manager = CreateWindowManager(window_ini);
    kernel_window = g_window_manager->GetWindow();
    kernel_window_internal = g_window_manager->GetWindowInternal();
    ProbeCreated("window");
    g_stage = 5;

    ProbeCreating("graphics");
    IGraphicsManager::Ini graphics_ini;
    graphics_ini.video_mode = static_cast<std::uint32_t>(g_settings.video_mode);
    graphics_ini.keep_aspect_ratio = g_settings.keep_aspect_ratio;
    graphics_ini.graphics_option_1 = g_settings.graphics_option_1;
    graphics_ini.graphics_option_2 = g_settings.graphics_option_2;
    graphics_ini.use_vsync_wn = g_settings.use_vsync_wn;
    graphics_ini.use_vsync_fs = g_settings.use_vsync_fs;
    graphics_ini.use_triple_buffering = g_settings.use_triple_buffering;
    graphics_ini.use_depth_buffer = g_settings.use_depth_buffer;
    graphics_ini.depth_write_default = g_settings.depth_write_default;
    graphics_ini.graphics_option_3 = g_settings.graphics_option_3;
    graphics_ini.gamma_correction = g_settings.gamma_correction;
    g_graphics_manager = CreateGraphicsManager(graphics_ini);
    kernel_graphics = g_graphics_manager->GetGraphics();
    kernel_graphics_internal = g_graphics_manager->GetGraphicsInternal();
    kernel_graphics3d = g_graphics_manager->GetGraphics3d();
    ProbeCreated("graphics");
    g_stage = 6;

    ProbeCreating("audio");
    IAudioManager::Ini audio_ini;
    // The service always exists; without `use_audio` it opens no device and
    // every sound it hands out is silent.
    audio_ini.use_audio = g_settings.use_audio;
    audio_ini.sample_rate = g_settings.sample_rate;
    audio_ini.window = nullptr;
    audio_ini.sound_volume = g_settings.sound_volume;
    audio_ini.music_volume = g_settings.music_volume;
    audio_ini.sound_default_max_channels = g_settings.sound_default_max_channels;
    audio_ini.music_always_load_in_memory = g_settings.music_always_load_in_memory;
    g_audio_manager = CreateAudioManager(audio_ini);
    kernel_audio = g_audio_manager->GetAudio();
    ProbeCreated("audio");
    g_stage = 7;

    ProbeCreating("input");
    IInputManager::Ini input_ini;
    input_ini.mouse_speed = g_settings.mouse_speed;
    input_ini.mouse_swap = g_settings.mouse_swap;
    g_input_manager = CreateInputManager(input_ini);
    kernel_input = g_input_manager->GetInput();
    kernel_input_internal = g_input_manager->GetInputInternal();
    kernel_keyboard = g_input_manager->GetKeyboard();
    kernel_mouse = g_input_manager->GetMouse();
    ProbeCreated("input");
    g_stage = 8;
}

void DestroyKernel()
{
    // The shutdown may follow a start that failed part way, so the log may not exist.
    if (kernel_log.is_available())
        kernel_log->InfoBold("Destroying engine kernel...");

    // Each service goes first, then its handles, so its destructor may still
    // reach its own interfaces.
    destroy(g_input_manager, "input");
    // Handles are cleared unconditionally; after a partial start they are already empty.
    kernel_mouse = {};
    kernel_keyboard = {};
    kernel_input_internal = {};
    kernel_input = {};

    destroy(g_audio_manager, "audio");
    kernel_audio = {};

    destroy(g_graphics_manager, "graphics");
    kernel_graphics3d = {};
    kernel_graphics_internal = {};
    kernel_graphics = {};

    destroy(g_window_manager, "window");
    kernel_window_internal = {};
    kernel_window = {};

    // The log outlives the file system, window and the other services so their shutdown can still
    // write to it.
    destroy(g_file_system_manager, "file_system");
    kernel_file_system = {};
    kernel_file_system_internal = {};

    if (g_log_manager.is_available()) {
        // The farewell row is written while the log still exists, and skipped when no log was
        // made.
        kernel_log->InfoBold("All seems ok. Bye.");
        destroy(g_log_manager, "log");
    }
    kernel_log = {};
    // The handlers are removed only after the log is gone. Both check kernel_log, so a report
    // raised in between is no longer logged.
    if (g_handler_installed) {
        core::set_assert_handler(nullptr);
        core::set_text_error_sink(nullptr);
        g_handler_installed = false;
    }

    // The store goes after the log, which built its path from the store's folder when it was
    // created.
    destroy(g_store_manager, "store");
    kernel_store = {};

    // The OS services are destroyed unconditionally, but the probe is told only if they existed,
    // checked through os_io beforehand.
    const bool had_os = os_io.is_available();
    os_impl::DestroyOsServices();
    if (had_os)
        ProbeDestroyed("os");
    // The earlier hook is moved back and forgotten, and the flag is cleared so a second shutdown
    // restores nothing.
    if (g_alert_hook_installed) {
        os_impl::SetAlertHook(std::move(g_previous_alert_hook));
        g_previous_alert_hook = nullptr;
        g_alert_hook_installed = false;
    }
}

} // namespace velmo::kernel_impl
