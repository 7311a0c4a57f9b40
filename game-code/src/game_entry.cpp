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
#include "kernel/log.h"
#include "kernel/store.h"
#include "os/services.h"
#include "scenes/splash/splash_scene.h"
#include "systems/controls.h"
#include "systems/loop.h"

#include <cstdio>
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

// Thrown from the ini step of the engine start when another copy runs, so
// this one stops before its log, window and sound exist.
struct already_running {};

// The save folder is known once the ini files are read: the store will pick
// it by the same rule.  False when another copy holds the lock (said on
// stderr: the log is the other copy's).
bool keep_single(const velmo::engine::ini& description, CInstanceLock& lock)
{
    if (!description.keep_single || !velmo::os_io.is_available())
        return true;
    std::string folder;
    if (velmo::ResolveSaveFolder(description.folder_in, description.folder_in_exec, description.folder_in_work,
                                 &folder) != velmo::SaveFolderAnswer::ok)
        return true; // the store reports it
    if (lock.Acquire(folder))
        return true;
    std::fprintf(stderr, "%s is already running (%s is held by another copy).\n", description.title.c_str(),
                 CInstanceLock::LockPath(folder).c_str());
    return false;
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

bool CInstanceLock::Acquire(const std::string& folder)
{
    if (fd_ >= 0)
        return true;
    const int fd = ::open(LockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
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
    try {
        velmo::CreateEngine(description, [&lock](velmo::engine::ini& ini) {
            const bool read = FillAppIni(ini);
            if (!keep_single(ini, lock))
                throw already_running();
            return read;
        });
    } catch (const already_running&) {
        return {};
    }
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Info("Engine initialized in %5.3f seconds", velmo::core::lap_timer(1));
    RegisterGameControls(*velmo::engine_controls);
    auto game = std::make_shared<CGame>(description.window_title, description.use_custom);
    game->SetSplashFactory([](IGameInit& init) { return std::make_shared<CSplashScene>(&init); });
    return game;
}

int RunMarvanta()
{
    CEngineCrashSink sink;
    CInstanceLock lock;
    try {
        velmo::engine::ini description;
        if (auto game = StartMarvanta(description, lock)) {
            velmo::engine_loop->Run(std::static_pointer_cast<velmo::IRunnable>(game));
            game.reset();
        }
        velmo::DestroyEngine();
        return 0;
    } catch (...) {
        const int status = ReportProgramCrash(std::current_exception(), sink);
        velmo::DestroyEngine();
        return status;
    }
}
