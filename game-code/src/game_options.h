// The player's options (music and sound volume, custom cursor, windowed or
// full screen), kept in "config.xml" in the save folder: read before the
// splash scene opens, written whole at the end of the run.  A file the game
// cannot use never stops it: it is logged, set aside, the player told where,
// and the options keep the values the ini files gave them.
#pragma once

#include "ini_files.h"

#include <string>

namespace velmo {
class IValues;
}

struct GameOptions {
    int music_volume = 0;
    int sound_volume = 0;
    bool custom_cursor = false;
    bool windowed = true;
};

// Where the options take effect while the game runs.
class IOptionsHost {
public:
    virtual ~IOptionsHost() = default;

    // The settings in force now.
    virtual GameOptions GetOptions() = 0;
    virtual void SetMusicVolume(int volume) = 0;
    virtual void SetSoundVolume(int volume) = 0;
    virtual void UseCustomCursor(bool use) = 0;
    virtual void SetWindowed(bool windowed) = 0;
    virtual void SetTargetFps(float fps) = 0;
    virtual void ShowStatus(bool show) = 0;
};

// The engine's services as the host: the audio service's volumes, the cursor
// service's custom-cursor switch, the window's mode.  Without the cursor
// service the host keeps the switch itself, starting from `custom_cursor`
// (the description's use_custom), so what was read is what is written.
class CEngineOptionsHost : public IOptionsHost {
public:
    explicit CEngineOptionsHost(bool custom_cursor) : custom_cursor_(custom_cursor) {}

    GameOptions GetOptions() override;
    void SetMusicVolume(int volume) override;
    void SetSoundVolume(int volume) override;
    void UseCustomCursor(bool use) override;
    void SetWindowed(bool windowed) override;
    void SetTargetFps(float fps) override;
    void ShowStatus(bool show) override;

private:
    bool custom_cursor_;
};

// The save folder's "config.xml".
std::string GetConfigPath();

// The options of the file at `path`, each missing attribute taking its value
// from `defaults`.  A missing file gives the defaults.  A file that does not
// parse or has no "Config" root gives the defaults too, after a log line, and
// is renamed aside (kernel/store.h) so the exit does not overwrite it unseen;
// `notice`, when given, then gets what the player is told of it (where the
// copy is, or that the file is kept and not saved).
GameOptions ReadGameOptions(const std::string& path, const GameOptions& defaults, std::string* notice = nullptr);
// Writes the options as a new document, whole or not at all; false when the
// file could not be written.
bool WriteGameOptions(const std::string& path, const GameOptions& options);

// The start of a run: publishes the ini's game values, then applies the
// options of `path` through the host.  When applying them fails, every option
// returns to what it was before.  Returns what the player must be told of a
// damaged file (empty when nothing).
std::string LoadGameConfig(IOptionsHost& host, velmo::IValues& values, const GameIni& ini, const std::string& path);
// The end of a run: writes the host's current options to `path`.  A failure
// is logged and goes no further; returns what the player must be told of it
// (empty when written, or when the file is a damaged one kept in place,
// told as it was read).
std::string SaveGameConfig(IOptionsHost& host, const std::string& path);
