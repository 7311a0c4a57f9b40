// The kernel's side of the log: the manager interface and the two factories.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "kernel/log.h"

namespace velmo::kernel_impl {

class ILogManager : public core::ISingleton {
public:
    virtual core::static_interface<ILog> GetLog() = 0;
};

// The HTML log "<save folder><file_name>" ("log.html" for a null or empty
// name).  Needs the store and the OS services.  Never throws for a file that
// cannot be written: the log then stays silent.
core::static_interface<ILogManager> CreateHtmlLog(const char* file_name);
// A log that keeps its level and writes nothing.
core::static_interface<ILogManager> CreateEmptyLog();

} // namespace velmo::kernel_impl
