// The operating system behind five small interfaces: stdio files and folders
// (IOsIo), handing an address to the system (IOsRun), local time, alerts and
// the user's language (IOsSys), the cursor inside the game window (IOsMouse)
// and the keyboard (IOsKeyboard, nothing to offer here).  Reached through the
// `velmo::os_*` handles; the kernel creates them first and destroys them last.
#pragma once

#include "core/ustring.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmo {

// The local date and time.
struct LocalTime {
    std::uint16_t year = 0;        // calendar year, e.g. 2026
    std::uint16_t month = 0;       // 1 to 12
    std::uint16_t day_of_week = 0; // 0 Sunday to 6 Saturday
    std::uint16_t day = 0;         // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t millisecond = 0;
};

// Files are C library streams; paths are UTF-8.  Every operation tolerates a
// null file, buffer or path and reports failure by its result.
class IOsIo {
public:
    virtual ~IOsIo() = default;

    // Anything at the path, file or folder.
    virtual bool IsFileExist(const char* path) = 0;
    // A stdio open of a regular file only (never of a folder or a device, and
    // never waiting on a named pipe); null otherwise.
    virtual std::FILE* OpenFile(const char* path, const char* mode) = 0;
    virtual bool CloseFile(std::FILE* file) = 0;
    virtual std::size_t ReadFile(void* buffer, std::size_t size, std::size_t count, std::FILE* file) = 0;
    virtual std::size_t WriteFile(const void* data, std::size_t size, std::size_t count, std::FILE* file) = 0;
    virtual bool PutString(const char* text, std::FILE* file) = 0;
    virtual bool SeekFile(std::FILE* file, long offset, int origin) = 0;
    virtual long TellFile(std::FILE* file) = 0;
    virtual bool FlushFile(std::FILE* file) = 0;
    virtual bool RemoveFile(const char* path) = 0;
    // Renames a file within its file system.  An existing `to` is never
    // replaced: the call fails instead.
    virtual bool RenameFile(const char* from, const char* to) = 0;
    // The same test as IsFileExist: a file of that name counts too.
    virtual bool IsFolderExist(const char* path) = 0;
    // Creates every missing folder of `relative` ('/' or '\' separated) under
    // the existing folder `base`.  On success `result` (when given) receives
    // the full path, zero-terminated, ending with '/' only when `relative`
    // does.  Stops at the first folder it cannot create.
    virtual bool CreateFolder(const char* base, const char* relative, std::vector<char>* result = nullptr) = 0;
    virtual bool IsFolderWritable(const char* path) = 0;
    // The executable's folder, with a trailing '/'.  The returned text stays
    // valid until the next call of the same query.
    virtual const char* GetExecFolder() = 0;
    // The system's applications folder; empty when there is none.
    virtual const char* GetAppsFolder() = 0;
    // The user's work folder (created when missing), without a trailing '/'.
    virtual const char* GetWorkFolder() = 0;
    virtual bool IsRemovableFolder(const char* path) = 0;
    virtual bool SetCurrentFolder(const char* path) = 0;
    // The process's current folder; empty when it cannot be read.
    virtual core::ustring GetCurrentFolder() = 0;
};

class IOsRun {
public:
    virtual ~IOsRun() = default;

    // Opens a web address with the user's browser.  Only http and https
    // addresses are accepted; nothing ever goes through a shell.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Shows the folder `path` (or the folder holding the file `path`) in the
    // desktop's file manager.  False, and nothing started, without a path or
    // a desktop, or when the opener could not be started.
    virtual bool ShowInFileViewer(const char* path) = 0;
};

class IOsSys {
public:
    enum : int { alert_info = 0, alert_critical = 2 };

    virtual ~IOsSys() = default;

    virtual void GetLocalTime(LocalTime& time) = 0;
    // A modal alert with one OK button, its text in lines that fit the
    // screen; returns 0 once the user closed it, -1 when the system could
    // not show it (no display, no way to show a box: the caller says it some
    // other way).  With an alert hook installed (os/platform.h) the hook gets
    // the text as given instead, and its answer is returned.
    virtual int ShowAlert(int kind, const char* text, const char* caption) = 0;
    // The user's language code, for example "en": LC_ALL or LC_MESSAGES
    // when the user set one, else the first of the user's preferred
    // languages, else LANG; "en" when nothing names a language.
    virtual std::string GetUserLanguage() = 0;
};

// `window` is the game window's platform handle (IWindow::GetHandle).
class IOsMouse {
public:
    virtual ~IOsMouse() = default;

    virtual int GetSpeed() = 0;
    virtual void SetSpeed(int speed) = 0;
    // The cursor in the window's drawing area (origin top left, y down);
    // `inside` tells whether it lies in the area widened by one point.
    virtual void GetPos(void* window, int& x, int& y, bool* inside = nullptr) = 0;
    virtual void SetPos(void* window, int x, int y) = 0;
};

class IOsKeyboard {
public:
    virtual ~IOsKeyboard() = default;
};

} // namespace velmo
