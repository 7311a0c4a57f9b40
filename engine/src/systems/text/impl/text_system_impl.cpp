/*
 * Implements the text service's three Print overloads, each only logging a debug message and
 * returning 0, plus the singleton's creation.
 */
#include "systems/text/impl/text_system_impl.h"

#include "core/handles.h"
#include "kernel/log.h"

namespace velmo::engine_impl {

namespace {
// Logs only when the kernel log is available; the 0 it returns becomes each Print's result.
int not_implemented()
{
    if (kernel_log.is_available())
        kernel_log->Debug("IText::Print() not implemented yet.");
    return 0;
}
} // namespace

int CTextSystem::Print(const std::string& /*text*/)
{
    return not_implemented();
}

int CTextSystem::Print(float /*x*/, float /*y*/, const std::string& /*text*/)
{
    return not_implemented();
}

int CTextSystem::Print(float /*x*/, float /*y*/, const std::string& /*style_alias*/, const std::string& /*text*/)
{
    return not_implemented();
}

core::static_interface<IText> CTextSystem::GetTextSystem()
{
    return core::interface_of<IText>(Instance());
}

// Installs the new instance as the singleton before returning it as its provider.
core::static_interface<ITextProvider> CreateTextSystem()
{
    auto* instance = new CTextSystem();
    CTextSystem::Reset(instance);
    return core::interface_of<ITextProvider>(instance);
}

} // namespace velmo::engine_impl
