#include "game_entry.h"

#include "app_description.h"
#include "controls/gui_area.h"
#include "core/assert.h"
#include "core/handles.h"
#include "core/random.h"
#include "core/timers.h"
#include "engine/engine.h"
#include "game.h"
#include "ini_files.h"
#include "kernel/file_system.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "os/services.h"
#include "scenes/menu/menu_scene.h"
#include "scenes/splash/splash_scene.h"
#include "systems/controls.h"
#include "systems/loop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr std::size_t max_crash_message = 1023;

// The engine's log and alert services, when they exist.
class CEngineCrashSink : public ICrashSink {
public:
    bool HasLog() override { return velmo::kernel_log.is_available(); }
    void LogCritical(const std::string& text) override { velmo::kernel_log->Critical("%s", text.c_str()); }
    bool HasAlerts() override { return velmo::os_sys.is_available(); }
    void Alert(const std::string& text, const std::string& caption) override
    {
        velmo::os_sys->ShowAlert(velmo::IOsSys::alert_critical, text.c_str(), caption.c_str());
    }
};

void report(ICrashSink& sink, const std::string& log_text, const std::string& alert_text)
{
    if (sink.HasLog())
        sink.LogCritical(log_text);
    if (!alert_text.empty() && sink.HasAlerts())
        sink.Alert(alert_text, "Crash");
}

// A file the game's content always holds: without a package, content
// standing loose beside the program is used when it holds this file.
constexpr const char* content_probe = "Settings/main.ini";

// Why the game cannot run, where the player looks: standard error, the log
// once it exists, and an alert where there is a display.
void tell_player(const velmo::engine::ini& description, const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Critical("%s", text.c_str());
    if (velmo::os_sys.is_available())
        velmo::os_sys->ShowAlert(velmo::IOsSys::alert_critical, text.c_str(), description.title.c_str());
}

// Without its package or loose content the game would start and show
// nothing; the refusal lets the start reach the log first.
void require_content(const velmo::engine::ini& description, const velmo::PackageCheck& package)
{
    if (velmo::kernel_file_system->IsUsePack() || velmo::kernel_file_system->IsFileExist(content_probe))
        return;
    const char* const problem = package.state == velmo::PackageState::missing ? "is missing" : "is damaged";
    throw velmo::start_refusal(description.title + " cannot start: its data file " + package.path + " " + problem +
                               ". Please install the game again.");
}

std::string in_folder(const char* folder, const std::string& name)
{
    const std::string path(folder != nullptr ? folder : "");
    return path.empty() || path.back() == '/' ? path + name : path + "/" + name;
}

std::string save_folder_problem(const velmo::engine::ini& d, velmo::SaveFolderAnswer answer)
{
    const std::string head = d.title + " cannot start: ";
    const std::string advice = ". Your progress is kept there: please check that it can be written.";
    switch (answer) {
    case velmo::SaveFolderAnswer::not_created_in_exec:
        return head + "its save folder " + in_folder(velmo::os_io->GetExecFolder(), d.folder_in_exec) +
               " cannot be created" + advice;
    case velmo::SaveFolderAnswer::not_created_in_work:
        return head + "its save folder " + in_folder(velmo::os_io->GetWorkFolder(), d.folder_in_work) +
               " cannot be created" + advice;
    case velmo::SaveFolderAnswer::no_folder:
        return head + "neither " + velmo::os_io->GetExecFolder() + " nor " + velmo::os_io->GetWorkFolder() +
               " can be written to keep its save folder in" + advice;
    default:
        return head + "its settings name no known place for the save folder.";
    }
}

// The save folder is known once the ini files are read: the store will pick
// it by the same rule.  A copy that finds the lock taken steps back, said on
// stderr only (the log is the other copy's); a folder or lock file that
// cannot be had stops the start, said where the player sees it.
void keep_single(const velmo::engine::ini& description, CInstanceLock& lock)
{
    if (!description.keep_single || !velmo::os_io.is_available())
        return;
    std::string folder;
    const velmo::SaveFolderAnswer answer = velmo::ResolveSaveFolder(
        description.folder_in, description.folder_in_exec, description.folder_in_work, &folder);
    if (answer != velmo::SaveFolderAnswer::ok) {
        tell_player(description, save_folder_problem(description, answer));
        throw StartStopped{1};
    }
    int error = 0;
    switch (lock.Acquire(folder, &error)) {
    case CInstanceLock::Answer::held:
        return;
    case CInstanceLock::Answer::taken:
        std::fprintf(stderr, "%s is already running (%s is held by another copy).\n", description.title.c_str(),
                     CInstanceLock::LockPath(folder).c_str());
        throw StartStopped{0};
    case CInstanceLock::Answer::no_access:
        tell_player(description, description.title + " cannot start: its lock file " +
                                     CInstanceLock::LockPath(folder) + " cannot be opened (" + std::strerror(error) +
                                     "). Check that the save folder " + folder +
                                     " belongs to you and can be written.");
        throw StartStopped{1};
    }
}

} // namespace

CInstanceLock::~CInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string CInstanceLock::LockPath(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder + "marvanta.lock";
    return folder + "/marvanta.lock";
}

CInstanceLock::Answer CInstanceLock::Acquire(const std::string& folder, int* error)
{
    if (fd_ >= 0)
        return Answer::held;
    const int fd = ::open(LockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error != nullptr)
            *error = errno;
        return Answer::no_access;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK)
            return Answer::taken;
        if (error != nullptr)
            *error = cause;
        return Answer::no_access;
    }
    fd_ = fd;
    return Answer::held;
}

int ReportProgramCrash(std::exception_ptr error, ICrashSink& sink)
{
    try {
        std::rethrow_exception(error);
    } catch (const velmo::core::crush_exception& e) {
        if (sink.HasLog())
            sink.LogCritical(std::string(e.what()) + " (" + e.file() + ":" + std::to_string(e.line()) + ")");
    } catch (const std::bad_alloc&) {
        report(sink, "Program crashed - not enough memory.", "Program crushed - not enough memory.");
    } catch (const std::exception& e) {
        const std::string text = ("Program crashed - " + std::string(e.what())).substr(0, max_crash_message);
        report(sink, text, text);
    } catch (...) {
        report(sink, "Program crashed - unknown exception.", "Program crushed - unknown exception.");
    }
    return 1;
}

std::shared_ptr<CGame> StartMarvanta(velmo::engine::ini& description, CInstanceLock& lock)
{
    velmo::core::seed_random(0);
    velmo::core::start_timer(1);
    velmo::core::start_timer(2);
    SetGameDescription(description);
    AddGameIniFiles();
    const velmo::PackageCheck package = velmo::CheckPackage(description);
    // The file system takes a damaged package for a crash; without it, loose
    // content may still stand in, and if none does the start says why.
    if (package.state == velmo::PackageState::damaged)
        description.use_pack = false;
    try {
        velmo::CreateEngine(description, [&lock, &package](velmo::engine::ini& ini) {
            require_content(ini, package);
            const bool read = FillAppIni(ini);
            keep_single(ini, lock);
            return read;
        });
    } catch (const velmo::start_refusal& refusal) {
        tell_player(description, refusal.what());
        throw StartStopped{1};
    }
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Info("Engine initialized in %5.3f seconds", velmo::core::lap_timer(1));
    RegisterGameControls(*velmo::engine_controls);
    auto game = std::make_shared<CGame>(description.window_title, description.use_custom);
    game->SetSplashFactory([](IGameInit& init) { return std::make_shared<CSplashScene>(&init); });
    game->SetMenuFactory([](CGame& owner) {
        return std::make_shared<CMenuScene>(owner.GetCommonDialogs(), owner.GetCommonCity(), owner.GetOptionsHost());
    });
    return game;
}

int RunMarvanta()
{
    CEngineCrashSink sink;
    CInstanceLock lock;
    try {
        velmo::engine::ini description;
        auto game = StartMarvanta(description, lock);
        // A crash report ends the loop without the exit: it was logged and
        // shown, and the run failed.
        const int result = velmo::engine_loop->Run(std::static_pointer_cast<velmo::IRunnable>(game));
        game.reset();
        velmo::DestroyEngine();
        return result == velmo::loop_result::crashed ? 1 : 0;
    } catch (const StartStopped& stopped) {
        velmo::DestroyEngine();
        return stopped.status;
    } catch (...) {
        const int status = ReportProgramCrash(std::current_exception(), sink);
        velmo::DestroyEngine();
        return status;
    }
}
