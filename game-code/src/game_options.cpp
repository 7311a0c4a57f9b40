/*
 * Reads and writes the player's options (music and sound volume, custom cursor, windowed mode) as
 * a "Config" XML file, and applies them through an options host that passes each setting to an
 * engine service only when that service is available. LoadGameConfig first publishes the game
 * values, then reads the file using the host's current options as defaults and applies the result.
 * A damaged file is set aside, and LoadGameConfig returns the text the player is told about it.
 * SaveGameConfig writes the host's current options and returns a notice only when the write failed
 * and no damaged file was kept in its place.
 */
#include "game_options.h"

#include "core/handles.h"
#include "game_values.h"
#include "kernel/audio.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "kernel/window.h"
#include "objects/xml.h"
#include "player_notices.h"
#include "systems/cursor.h"
#include "systems/loop.h"
#include "systems/values.h"

namespace {

// Frame rates after a failed load: a custom cursor is drawn by the game and
// moves only as often as frames are drawn.
constexpr float fps_with_custom_cursor = 360.0f;
constexpr float fps_with_system_cursor = 120.0f;

template <class... Args>
void log_warning(const char* format, Args... args)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Warning(format, args...);
}

void log_debug(const char* text)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Debug("%s", text);
}

// Logs the damage and says what the player is told of it.
std::string set_aside(const std::string& path)
{
    // An empty name from SetFileAside is treated as a failed move, so the player is shown the
    // original path and told the options will not be saved.
    const std::string aside = velmo::SetFileAside(path);
    if (!aside.empty()) {
        log_warning("Config: %s is damaged; set aside as %s, the options keep their start-up values.", path.c_str(),
                    aside.c_str());
        return "The file of your options was damaged and could not be read. The file as it was is kept as\n" + aside +
               "\nThe options take the values the game starts with.";
    }
    log_warning("Config: %s is damaged and could not be set aside; the options keep their start-up values.",
                path.c_str());
    return "The file of your options\n" + path +
           "\nis damaged, and could not be moved aside. It is left as it is: the options take the values the game "
           "starts with, and are not saved this time.";
}

void apply(IOptionsHost& host, const GameOptions& options)
{
    host.SetMusicVolume(options.music_volume);
    host.SetSoundVolume(options.sound_volume);
    host.UseCustomCursor(options.custom_cursor);
}

} // namespace

GameOptions CEngineOptionsHost::GetOptions()
{
    GameOptions options;
    if (velmo::kernel_audio.is_available()) {
        options.music_volume = velmo::kernel_audio->GetMusicVolume();
        options.sound_volume = velmo::kernel_audio->GetSoundVolume();
    }
    // Without a cursor service the remembered choice is reported, while the volumes and windowed
    // mode keep the GameOptions defaults when their services are absent.
    options.custom_cursor = velmo::engine_cursor.is_available() ? velmo::engine_cursor->IsCustomUsed() : custom_cursor_;
    if (velmo::kernel_window.is_available())
        options.windowed = velmo::kernel_window->IsWindowed();
    return options;
}

void CEngineOptionsHost::SetMusicVolume(int volume)
{
    if (velmo::kernel_audio.is_available())
        velmo::kernel_audio->SetMusicVolume(volume);
}

void CEngineOptionsHost::SetSoundVolume(int volume)
{
    if (velmo::kernel_audio.is_available())
        velmo::kernel_audio->SetSoundVolume(volume);
}

void CEngineOptionsHost::UseCustomCursor(bool use)
{
    // The choice is stored before the service check, so GetOptions still reports it when the
    // cursor service does not exist yet.
    custom_cursor_ = use;
    if (velmo::engine_cursor.is_available())
        velmo::engine_cursor->UseCustom(use);
}

void CEngineOptionsHost::SetWindowed(bool windowed)
{
    if (velmo::kernel_window.is_available())
        velmo::kernel_window->SetWindowed(windowed);
}

void CEngineOptionsHost::SetTargetFps(float fps)
{
    if (velmo::engine_loop.is_available())
        velmo::engine_loop->SetTargetFps(fps);
}

void CEngineOptionsHost::ShowStatus(bool show)
{
    if (velmo::engine_loop.is_available())
        velmo::engine_loop->ShowStatus(show);
}

std::string GetConfigPath()
{
    // The folder text is used as a prefix with no separator added.
    return std::string(velmo::kernel_store->GetFolder()) + "config.xml";
}

GameOptions ReadGameOptions(const std::string& path, const GameOptions& defaults, std::string* notice)
{
    // No file is a first start (or a folder cleared by hand): nothing is
    // wrong, so nothing is opened and nothing logged.  A file that is there
    // and cannot be read is damage, logged and set aside.
    const bool present = velmo::kernel_file_system.is_available() && velmo::kernel_file_system->IsFileExist(path.c_str());
    if (!present)
        return defaults;
    velmo::CXmlFile file;
    // Sets the file aside, passes the player's text through `notice` when one is given, and
    // returns the defaults, so a damaged file leaves the options as they were.
    const auto damaged = [&] {
        const std::string told = set_aside(path);
        if (notice != nullptr)
            *notice = told;
        return defaults;
    };
    if (!file.TryOpen(path.c_str()))
        return damaged();
    const velmo::CXmlNode root = file.SelectNode("Config");
    if (!root.IsValid())
        return damaged();
    // Each missing key falls back on its own: a file that holds only "mus_vol" takes the music
    // volume from the file and the other three values from `defaults`.
    GameOptions options;
    options.music_volume = root.GetInt("mus_vol", defaults.music_volume);
    options.sound_volume = root.GetInt("snd_vol", defaults.sound_volume);
    options.custom_cursor = root.GetBool("custom_cursor", defaults.custom_cursor);
    options.windowed = root.GetBool("windowed", defaults.windowed);
    return options;
}

bool WriteGameOptions(const std::string& path, const GameOptions& options)
{
    velmo::CXmlFile file;
    velmo::CXmlNode root = file.CreateRoot("Config");
    // These keys match the ones ReadGameOptions reads.
    root.SetInt("mus_vol", options.music_volume);
    root.SetInt("snd_vol", options.sound_volume);
    root.SetBool("custom_cursor", options.custom_cursor);
    root.SetBool("windowed", options.windowed);
    return file.Save(path.c_str());
}

std::string LoadGameConfig(IOptionsHost& host, velmo::IValues& values, const GameIni& ini, const std::string& path)
{
    std::string notice;
    log_debug("Config loading...");
    // Read before anything changes, so it serves both as the file's defaults and as the fallback
    // if reading fails.
    const GameOptions current = host.GetOptions();
    try {
        PublishGameValues(values, ini);
    } catch (...) {
        // If publishing throws, the status display is hidden and these four values are created
        // with zero or empty values, so later lookups still find them.
        host.ShowStatus(false);
        values.Create("use_cheats", velmo::core::param(0));
        values.Create("for_tarv_site", velmo::core::param(0));
        values.Create("send_trophies", velmo::core::param(0));
        values.Create("exit_url", velmo::core::param(""));
    }
    try {
        const GameOptions options = ReadGameOptions(path, current, &notice);
        apply(host, options);
        // Through windowed mode first, so a switch to full screen always
        // starts from the window.
        host.SetWindowed(true);
        host.SetWindowed(options.windowed);
    } catch (...) {
        // After any throw while reading or applying, the options from before the load are applied
        // again, and the frame rate is chosen by cursor kind: a custom cursor gives 360, the
        // system cursor 120.
        apply(host, current);
        host.SetTargetFps(current.custom_cursor ? fps_with_custom_cursor : fps_with_system_cursor);
        host.SetWindowed(current.windowed);
    }
    return notice;
}

std::string SaveGameConfig(IOptionsHost& host, const std::string& path)
{
    log_debug("Saving config...");
    bool written = false;
    try {
        // `written` stays false if getting or writing the options throws, so that case also falls
        // through to the warning below.
        written = WriteGameOptions(path, host.GetOptions());
    } catch (...) {
        // The exit goes on: the game objects still have to be destroyed.
    }
    if (written)
        return {};
    log_warning("Config: failed to write %s.", path.c_str());
    // A damaged file kept in place was told as it was read.
    if (velmo::IsFileKept(path))
        return {};
    return UnsavedFileNotice("Your options", path, "The next start uses the options saved before.");
}
