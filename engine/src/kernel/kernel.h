// The kernel: the platform services everything else needs, created in a fixed
// order (OS services, file system, the ini files, store, log, window,
// graphics, audio, input) and destroyed in reverse.  A stage counter records
// how far the start got; the shutdown destroys exactly what was created, so
// the one shutdown call also undoes a start that failed half way.
#pragma once

#include "kernel/ini.h"

#include <functional>
#include <string>

namespace velmo::kernel_impl {

// Refreshes the kernel's settings from the ini files; true when it did.
using KernelIniCallback = std::function<bool(kernel::ini&)>;

// Throws what a failing service throws; the stage stays at the last step
// completed.  Call DestroyKernel afterwards in every case.
void CreateKernel(const kernel::ini& settings, KernelIniCallback callback);
void DestroyKernel();

// 0 before the start; 1 OS services, 2 file system, 3 ini files read,
// 4 store and log, 5 window, 6 graphics, 7 audio, 8 input.
int GetKernelStage();

// The name crash alerts show: id, then " v." and the version when there is one.
const std::string& GetApplicationName();

// The failure-report handler the kernel installs: logs every report; crash
// and break reports leave full screen and show an alert naming the log file.
void ReportCrash(int kind, bool is_assert, const char* file, unsigned line, const char* message);

// Watches the start and shutdown step by step, for tests: `creating` runs
// before each step (and may throw to make that step fail), `created` once a
// step has made its service, `destroyed` once the service is gone.  Kernel
// steps: "os", "file_system", "ini", "store", "log", "window", "graphics",
// "audio", "input"; the engine start adds its own.
struct StartProbe {
    std::function<void(const char* step)> creating;
    std::function<void(const char* step)> created;
    std::function<void(const char* step)> destroyed;
};
void SetStartProbe(StartProbe probe);
// Call the installed probe; the engine start uses them for its steps too.
void ProbeCreating(const char* step);
void ProbeCreated(const char* step);
void ProbeDestroyed(const char* step);

} // namespace velmo::kernel_impl
