// The OS services on Linux: POSIX for files, folders and time, SDL for alerts,
// addresses, the user's languages and the cursor.  Folder queries return texts owned by the object,
// valid until the same query is made again.
#pragma once

#include "core/singleton.h"
#include "os/services/os_services.h"

#include <string>
#include <vector>

namespace velmo::os_impl {

class CPosixServices : public IOsIo,
                       public IOsRun,
                       public IOsSys,
                       public IOsMouse,
                       public IOsKeyboard,
                       public IOsServicesProvider,
                       public core::singleton<CPosixServices> {
public:
    CPosixServices();

    // IOsIo
    bool IsFileExist(const char* path) override;
    std::FILE* OpenFile(const char* path, const char* mode) override;
    bool CloseFile(std::FILE* file) override;
    std::size_t ReadFile(void* buffer, std::size_t size, std::size_t count, std::FILE* file) override;
    std::size_t WriteFile(const void* data, std::size_t size, std::size_t count, std::FILE* file) override;
    bool PutString(const char* text, std::FILE* file) override;
    bool SeekFile(std::FILE* file, long offset, int origin) override;
    long TellFile(std::FILE* file) override;
    bool FlushFile(std::FILE* file) override;
    bool RemoveFile(const char* path) override;
    bool RenameFile(const char* from, const char* to) override;
    bool IsFolderExist(const char* path) override;
    bool CreateFolder(const char* base, const char* relative, std::vector<char>* result) override;
    bool IsFolderWritable(const char* path) override;
    const char* GetExecFolder() override;
    const char* GetAppsFolder() override;
    const char* GetWorkFolder() override;
    bool IsRemovableFolder(const char* path) override;
    bool SetCurrentFolder(const char* path) override;
    core::ustring GetCurrentFolder() override;

    // IOsRun
    bool OpenUrl(const std::string& url) override;
    bool ShowInFileViewer(const char* path) override;

    // IOsSys
    void GetLocalTime(LocalTime& time) override;
    int ShowAlert(int kind, const char* text, const char* caption) override;
    std::string GetUserLanguage() override;

    // IOsMouse
    int GetSpeed() override { return 0; }
    void SetSpeed(int /*speed*/) override {}
    void GetPos(void* window, int& x, int& y, bool* inside) override;
    void SetPos(void* window, int x, int y) override;

    // IOsServicesProvider
    VELMO_SINGLETON_LIFE(CPosixServices)
    core::static_interface<IOsIo> GetIo() override;
    core::static_interface<IOsRun> GetRun() override;
    core::static_interface<IOsSys> GetSys() override;
    core::static_interface<IOsMouse> GetMouse() override;
    core::static_interface<IOsKeyboard> GetKb() override;

private:
    std::string exec_folder_;
    std::string apps_folder_;
    std::string work_folder_;
};

// Whether `url` is an address OpenUrl hands on: http or https (any case), a
// host, and only printable ASCII without blanks.
bool IsOpenableUrl(const std::string& url);

// The switch that keeps the desktop's programs from being started (tests
// set it): any value but empty.
inline constexpr const char* no_desktop_switch = "VELMO_NO_DESKTOP";

// Whether there is a desktop to start programs on: an X or Wayland display,
// and the switch above unset.  Read from the environment.
bool HasDesktop();

// The desktop's opener, the program that hands folders and addresses on to
// the file viewer and the web browser.
inline constexpr const char* desktop_opener = "xdg-open";

// Whether `program` is an executable file in one of the folders of PATH
// (a name with a slash is looked at as it stands).
bool IsOnPath(const char* program);

// The command line that shows `path` in the file manager: the desktop's
// opener and the folder (the path itself, or the folder holding a file) as
// one argument, never quoted or split; a relative path that starts with "-"
// gets "./" so it is not taken for an option.  Empty for an empty path.
std::vector<std::string> FileViewerCommand(const std::string& path);

// The language code of a locale value such as "de_DE.UTF-8" ("de"); empty for
// an empty value, "en" for the C and POSIX locales.
std::string LanguageOfLocale(const char* value);

} // namespace velmo::os_impl
