// OS services over POSIX and SDL.  No shell is ever run: addresses go to
// SDL_OpenURL, and only web addresses at that; folders go to the desktop's
// opener, started directly with the folder as its one argument.  Both only
// when there is a desktop with its opener installed, so that a caller learns
// when nothing was opened and can tell the player.
#include "os/services/impl/posix_services.h"

#include "core/assert.h"
#include "os/platform.h"
#include "os/platform_internal.h"
#include "os/regular_file.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::os_impl {

namespace {

bool is_empty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// stat follows links and accepts any kind of entry, so IsFileExist and IsFolderExist both say true
// for files, folders and devices alike.
bool exists(const char* path)
{
    struct stat info;
    return !is_empty(path) && ::stat(path, &info) == 0;
}

// Creates `path` and every missing parent; true when it is a folder afterwards.
bool make_folders(const std::string& path)
{
    // Each prefix ending before a '/' is created in turn, then the whole path; starting at 1 skips
    // the root, so "/a/b" makes "/a" then "/a/b". EEXIST covers a folder made between the check
    // and mkdir.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (!exists(part.c_str()) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    // Needed because exists() accepts a file, which would skip mkdir for the last part and report
    // success.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string home_folder()
{
    // HOME comes first; the password database is asked only when HOME is unset or empty, and an
    // empty text means neither gave a folder.
    const char* home = std::getenv("HOME");
    if (!is_empty(home))
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && !is_empty(entry->pw_dir))
        return entry->pw_dir;
    return {};
}

} // namespace

// GetExecFolder reads the program's folder afresh and reports through VELMO_REPORT when it cannot,
// so a failed lookup is reported before chdir is tried.
CPosixServices::CPosixServices()
{
    // Resources lie beside the executable, and every relative path of the
    // engine and the game starts there.
    // A folder that cannot be entered leaves the current one.
    if (::chdir(GetExecFolder()) != 0)
        return;
}

// ---- files and folders ----

bool CPosixServices::IsFileExist(const char* path)
{
    return exists(path);
}

std::FILE* CPosixServices::OpenFile(const char* path, const char* mode)
{
    // Null or empty arguments are refused here; open_regular_file further refuses modes not
    // starting with r, w or a.
    if (is_empty(path) || is_empty(mode))
        return nullptr;
    return open_regular_file(path, mode);
}

bool CPosixServices::CloseFile(std::FILE* file)
{
    return file == nullptr || std::fclose(file) == 0;
}

std::size_t CPosixServices::ReadFile(void* buffer, std::size_t size, std::size_t count, std::FILE* file)
{
    if (file == nullptr || buffer == nullptr)
        return 0;
    // Returns the number of whole items read, as fread does; null pointers read nothing.
    return std::fread(buffer, size, count, file);
}

std::size_t CPosixServices::WriteFile(const void* data, std::size_t size, std::size_t count, std::FILE* file)
{
    if (file == nullptr || data == nullptr)
        return 0;
    return std::fwrite(data, size, count, file);
}

bool CPosixServices::PutString(const char* text, std::FILE* file)
{
    if (file == nullptr || text == nullptr)
        return false;
    return std::fputs(text, file) > 0;
}

bool CPosixServices::SeekFile(std::FILE* file, long offset, int origin)
{
    return file != nullptr && std::fseek(file, offset, origin) == 0;
}

long CPosixServices::TellFile(std::FILE* file)
{
    // Null gives 0, while ftell's own error value -1 passes through.
    return file == nullptr ? 0 : std::ftell(file);
}

bool CPosixServices::FlushFile(std::FILE* file)
{
    return file != nullptr && std::fflush(file) == 0;
}

bool CPosixServices::RemoveFile(const char* path)
{
    return path != nullptr && std::remove(path) == 0;
}

bool CPosixServices::RenameFile(const char* from, const char* to)
{
    if (is_empty(from) || is_empty(to))
        return false;
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting an existing `to`.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS are taken as the flag being unsupported; any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a second link fails just
    // as surely when `to` exists.
    if (::link(from, to) != 0)
        return false;
    // If `from` cannot be removed, the new link is dropped so the file keeps only its old name.
    if (::unlink(from) != 0) {
        ::unlink(to);
        return false;
    }
    return true;
}

bool CPosixServices::IsFolderExist(const char* path)
{
    return exists(path);
}

bool CPosixServices::CreateFolder(const char* base, const char* relative, std::vector<char>* result)
{
    // Only the relative levels are created; the base must already exist.
    if (is_empty(base) || !IsFolderExist(base))
        return false;

    std::string path = base;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';

    // Each separator (and the end of the text) closes one level, which is
    // created when nothing is there yet.  Repeated separators add nothing.
    const auto create_step = [&path] { return exists(path.c_str()) || ::mkdir(path.c_str(), 0755) == 0; };
    // Starts true so a leading separator adds no slash. For base "/s" and relative "a//b/":
    // "/s/a/" is made at the first '/', the second '/' adds nothing and finds it existing, and
    // "/s/a/b/" is made at the last; "a/b" instead makes "/s/a/b" at its final letter.
    bool ends_with_separator = true;
    const std::size_t length = relative != nullptr ? std::strlen(relative) : 0;
    for (std::size_t i = 0; i < length; ++i) {
        const bool separator = relative[i] == '/' || relative[i] == '\\';
        if (separator) {
            if (!ends_with_separator)
                path += '/';
            ends_with_separator = true;
        } else {
            path += relative[i];
            ends_with_separator = false;
            if (i + 1 != length)
                continue;
        }
        if (!create_step())
            return false;
    }

    if (result != nullptr)
        result->assign(path.c_str(), path.c_str() + path.size() + 1);
    return true;
}

bool CPosixServices::IsFolderWritable(const char* path)
{
    return !is_empty(path) && ::access(path, W_OK) == 0;
}

const char* CPosixServices::GetExecFolder()
{
    exec_folder_ = os_impl::GetProgramFolder();
    if (exec_folder_.empty())
        VELMO_REPORT(crash, "CPosixServices::GetExecFolder(): can't get path to program files.");
    return exec_folder_.c_str();
}

const char* CPosixServices::GetAppsFolder()
{
    apps_folder_ = exists("/usr/share/applications") ? "/usr/share/applications" : "";
    return apps_folder_.c_str();
}

const char* CPosixServices::GetWorkFolder()
{
    // The XDG base-directory rules: a relative XDG_DATA_HOME is ignored.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // A relative XDG_DATA_HOME such as "data" is ignored, so with HOME "/home/p" the folder is
    // "/home/p/.local/share".
    if (!is_empty(data_home) && data_home[0] == '/')
        folder = data_home;
    else if (const std::string home = home_folder(); !home.empty())
        folder = home + "/.local/share";
    // Trailing slashes are dropped but a lone "/" is kept: "/data//" becomes "/data".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || !make_folders(folder))
        VELMO_REPORT(crash, "CPosixServices::GetWorkFolder(): can't get path to program files.");
    work_folder_ = folder;
    return work_folder_.c_str();
}

bool CPosixServices::IsRemovableFolder(const char* /*path*/)
{
    return false;
}

bool CPosixServices::SetCurrentFolder(const char* path)
{
    return !is_empty(path) && ::chdir(path) == 0;
}

core::ustring CPosixServices::GetCurrentFolder()
{
    char buffer[4096];
    // A current folder longer than the buffer makes getcwd fail, giving an empty text.
    return ::getcwd(buffer, sizeof buffer) != nullptr ? core::ustring(buffer) : core::ustring();
}

// ---- addresses ----

bool IsOpenableUrl(const std::string& url)
{
    std::size_t host = 0;
    if (SDL_strncasecmp(url.c_str(), "http://", 7) == 0)
        host = 7;
    else if (SDL_strncasecmp(url.c_str(), "https://", 8) == 0)
        host = 8;
    else
        return false;
    if (url.size() == host || url[host] == '/')
        return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    return true;
}

bool HasDesktop()
{
    // A variable counts as set only when present and non-empty.
    const auto set = [](const char* name) { return !is_empty(std::getenv(name)); };
    return !set(no_desktop_switch) && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
}

bool IsOnPath(const char* program)
{
    if (is_empty(program))
        return false;
    const auto runnable = [](const std::string& path) {
        struct stat info;
        // A candidate must be a regular file this process may execute, so a folder of that name
        // does not count.
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (std::strchr(program, '/') != nullptr)
        return runnable(program);
    const char* folders = std::getenv("PATH");
    if (is_empty(folders))
        return false;
    const std::string list = folders;
    // `start <= size` lets a trailing ':' yield a final empty entry: for PATH "/usr/bin:" the
    // program is looked for in "/usr/bin" and then in ".".
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        // An empty entry is the current folder, as the shell reads PATH.
        const std::string folder = end > start ? list.substr(start, end - start) : ".";
        if (runnable(folder + '/' + program))
            return true;
        start = end + 1;
    }
    return false;
}

namespace {

bool CanOpenOnDesktop()
{
    return HasDesktop() && IsOnPath(desktop_opener);
}

} // namespace

// The cheap text check runs first, then the desktop check; SDL_OpenURL returns 0 on success.
bool CPosixServices::OpenUrl(const std::string& url)
{
    // SDL hands the address to the opener in a child process and reports
    // success even when no opener is installed: look for it first.
    return IsOpenableUrl(url) && CanOpenOnDesktop() && SDL_OpenURL(url.c_str()) == 0;
}

std::vector<std::string> FileViewerCommand(const std::string& path)
{
    if (path.empty())
        return {};
    std::string folder = path;
    struct stat info;
    // Anything not an existing folder, a missing path included, is cut after its last slash:
    // "saves/slot1.sav" gives "saves/", a bare name gives ".".
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    }
    if (folder[0] == '-')
        folder = "./" + folder;
    return {desktop_opener, folder};
}

bool CPosixServices::ShowInFileViewer(const char* path)
{
    // Fails before any process is started when there is no desktop or no opener on PATH.
    if (is_empty(path) || !CanOpenOnDesktop())
        return false;
    const std::vector<std::string> command = FileViewerCommand(path);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for the opener and passes on this process's environment.
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The opener hands the folder on and ends; someone has to collect it.
    std::thread([child] {
        int status = 0;
        // The detached thread waits for the child, retrying after EINTR, so the ended opener does
        // not stay a zombie.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// ---- system ----

void CPosixServices::GetLocalTime(LocalTime& time)
{
    // Wall-clock time: tv_nsec / 1000000 gives the milliseconds, e.g. 123456789 ns is 123.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    ::localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0; tm_wday is 0 for Sunday.
    time.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    time.day_of_week = static_cast<std::uint16_t>(local.tm_wday);
    time.day = static_cast<std::uint16_t>(local.tm_mday);
    time.hour = static_cast<std::uint16_t>(local.tm_hour);
    time.minute = static_cast<std::uint16_t>(local.tm_min);
    time.second = static_cast<std::uint16_t>(local.tm_sec);
    time.millisecond = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

int CPosixServices::ShowAlert(int kind, const char* text, const char* caption)
{
    // Null texts become empty ones before the hook or SDL sees them.
    return ShowAlertOrHook(kind, text != nullptr ? text : "", caption != nullptr ? caption : "");
}

std::string LanguageOfLocale(const char* value)
{
    if (is_empty(value))
        return {};
    // The language is what precedes the first '_', '.' or '@': "de_DE.UTF-8" and "de@euro" both
    // give "de".
    std::string language(value, std::strcspn(value, "_.@"));
    if (language.size() > 31)
        language.resize(31);
    // An empty prefix, as in ".UTF-8", falls to "en" like C and POSIX.
    if (language.empty() || language == "C" || language == "POSIX")
        return "en";
    return language;
}

std::string CPosixServices::GetUserLanguage()
{
    // SDL reads only LANG and LANGUAGE: the variables that override them for
    // this process come first.
    for (const char* name : {"LC_ALL", "LC_MESSAGES"})
        if (const char* value = std::getenv(name); !is_empty(value))
            return LanguageOfLocale(value);
    // Only SDL's first preferred locale is used, and the list is freed before returning; an empty
    // language falls through to LANG.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string language = LanguageOfLocale(locales[0].language);
        SDL_free(locales);
        if (!language.empty())
            return language;
    }
    if (const char* value = std::getenv("LANG"); !is_empty(value))
        return LanguageOfLocale(value);
    return "en";
}

// ---- mouse ----

void CPosixServices::GetPos(void* window, int& x, int& y, bool* inside)
{
    // Outputs are cleared first, so every early return leaves (0, 0) and outside.
    x = 0;
    y = 0;
    if (inside != nullptr)
        *inside = false;
    auto* sdl_window = static_cast<SDL_Window*>(window);
    if (sdl_window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (SDL_GetMouseFocus() == sdl_window) {
        SDL_GetMouseState(&x, &y);
    } else {
        int window_x = 0;
        int window_y = 0;
        // Without focus the global position is made window-relative: global (500, 300) with the
        // window at (400, 200) gives (100, 100).
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(sdl_window, &window_x, &window_y);
        x -= window_x;
        y -= window_y;
    }
    if (inside != nullptr) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(sdl_window, &width, &height);
        // The right and bottom edges count as inside.
        *inside = x >= 0 && y >= 0 && x <= width && y <= height;
    }
}

void CPosixServices::SetPos(void* window, int x, int y)
{
    auto* sdl_window = static_cast<SDL_Window*>(window);
    if (sdl_window != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_WarpMouseInWindow(sdl_window, x, y);
}

// ---- provider ----

core::static_interface<IOsIo> CPosixServices::GetIo() { return core::interface_of<IOsIo>(Instance()); }
// Each getter returns Instance() seen through a different interface.
core::static_interface<IOsRun> CPosixServices::GetRun() { return core::interface_of<IOsRun>(Instance()); }
core::static_interface<IOsSys> CPosixServices::GetSys() { return core::interface_of<IOsSys>(Instance()); }
core::static_interface<IOsMouse> CPosixServices::GetMouse() { return core::interface_of<IOsMouse>(Instance()); }
core::static_interface<IOsKeyboard> CPosixServices::GetKb() { return core::interface_of<IOsKeyboard>(Instance()); }

core::static_interface<IOsServicesProvider> CreateOsServicesProvider()
{
    auto* services = new CPosixServices();
    CPosixServices::Reset(services);
    return core::interface_of<IOsServicesProvider>(services);
}

} // namespace velmo::os_impl
