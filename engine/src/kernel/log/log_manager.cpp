/*
 * Builds the log service: each factory allocates its log, installs it as its class's singleton
 * through Reset, and returns it as the manager the kernel later destroys.
 */
#include "kernel/log/log_manager.h"

#include "kernel/log/impl/empty_log.h"
#include "kernel/log/impl/html_log.h"

namespace velmo::kernel_impl {

core::static_interface<ILogManager> CreateHtmlLog(const char* file_name)
{
    auto* log = new CHtmlLog(file_name);
    CHtmlLog::Reset(log);
    return core::interface_of<ILogManager>(log);
}

core::static_interface<ILogManager> CreateEmptyLog()
{
    auto* log = new CEmptyLog();
    CEmptyLog::Reset(log);
    return core::interface_of<ILogManager>(log);
}

} // namespace velmo::kernel_impl
