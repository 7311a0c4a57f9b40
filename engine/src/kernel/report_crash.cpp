// The kernel's failure-report handler.  It logs every report; for crash and
// break reports it leaves full screen and shows an alert that names the log
// file.  The throw of a crash report is core::report_assert's, not ours.
#include "kernel/kernel.h"

#include "core/assert.h"
#include "core/handles.h"
#include "kernel/log.h"
#include "kernel/store.h"
#include "kernel/window.h"
#include "os/services.h"

#include <cstdio>

namespace velmo::kernel_impl {

namespace {

// A report raised while a report is being handled (the store failing to
// resolve its folder for the alert, say) is only logged: asking the same
// service again would report again, without end.
bool g_handling = false;

struct handling_guard {
    bool outer = g_handling;
    handling_guard() { g_handling = true; }
    ~handling_guard() { g_handling = outer; }
};

void show_alert(const char* message, const char* caption)
{
    if (kernel_window.is_available() && !kernel_window->IsWindowed())
        kernel_window->SetWindowed(true);

    // The store may fail to name its folder (that is a report of its own,
    // already logged by the nested call); the alert then shows the message.
    const char* folder = nullptr;
    if (kernel_store.is_available()) {
        try {
            folder = kernel_store->GetFolder();
        } catch (const core::crush_exception&) {
            folder = nullptr;
        }
    }
    char text[1024];
    if (folder != nullptr)
        std::snprintf(text, sizeof text, "%s\n\nLog file: %slog.html", message, folder);
    else
        std::snprintf(text, sizeof text, "%s", message);
    if (os_sys.is_available())
        os_sys->ShowAlert(IOsSys::alert_critical, text, caption);
}

} // namespace

void ReportCrash(int kind, bool is_assert, const char* file, unsigned line, const char* message)
{
    if (message == nullptr)
        message = "no description";
    handling_guard guard;
    const bool nested = guard.outer;
    const bool log = kernel_log.is_available();

    switch (kind) {
    case core::assert_kind::crash: {
        if (log)
            kernel_log->Critical(line, file, is_assert ? "Assert {%s} failed" : "Crash: %s", message);
        if (!nested) {
            char caption[256];
            std::snprintf(caption, sizeof caption, "Crash %s", GetApplicationName().c_str());
            show_alert(message, caption);
        }
        break;
    }
    case core::assert_kind::brk:
        if (log)
            kernel_log->Error(line, file, is_assert ? "Assert {%s} failed" : "Error: %s", message);
        if (!nested)
            show_alert(message, "Error");
        break;
    case core::assert_kind::error:
        if (log)
            kernel_log->Error(line, file, is_assert ? "Assert {%s} failed" : "Error: %s", message);
        break;
    case core::assert_kind::warning:
        if (log)
            kernel_log->Warning(line, file, is_assert ? "Assert {%s} failed" : "Warning: %s", message);
        break;
    default:
        break;
    }
}

} // namespace velmo::kernel_impl
