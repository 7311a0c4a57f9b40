/*
 * Owns the game's named values in a map keyed by name. Create makes a value once per name; Get and
 * Find look one up. Get raises a crash report for a missing name, while Find quietly returns null.
 * CreateValuesSystem installs the instance as the singleton.
 */
#include "systems/values/impl/values_system_impl.h"

#include "core/assert.h"
#include "core/handles.h"
#include "core/text.h"
#include "kernel/log.h"

#include <new>

namespace velmo::engine_impl {

CValuesSystem::CValuesSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Values system creating...");
}

CValuesSystem::~CValuesSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Values system destroying...");
    values_.clear();
}

bool CValuesSystem::Create(const std::string& name, CGameValue::Callback callback, const core::param& value,
                           const core::param& range_start, const core::param& range_end)
{
    // Refuses an empty name and any name already made, so a first value is never replaced.
    if (name.empty() || values_.count(name) != 0)
        return false;
    // A failed allocation returns false instead of throwing.
    std::unique_ptr<CGameValue> made(new (std::nothrow) CGameValue(name, callback, value, range_start, range_end));
    if (!made)
        return false;
    values_.emplace(name, std::move(made));
    return true;
}

bool CValuesSystem::Create(const std::string& name, const core::param& value)
{
    // A plain value has no refresh callback and both range ends set to 0.
    return Create(name, nullptr, value, core::param(0), core::param(0));
}

CGameValue* CValuesSystem::Get(const std::string& name)
{
    if (CGameValue* found = Find(name))
        return found;
    // A crash report throws: asking for a value the game never made is a
    // fault in the game's own content.
    VELMO_REPORT(crash, core::format_string("Try to obtain uncreated game value %s.", name.c_str()));
    return nullptr;
}

// Lookup without any report, for callers that handle a missing name themselves.
CGameValue* CValuesSystem::Find(const std::string& name)
{
    auto entry = values_.find(name);
    return entry != values_.end() ? entry->second.get() : nullptr;
}

core::static_interface<IValues> CValuesSystem::GetValuesSystem()
{
    return core::interface_of<IValues>(Instance());
}

core::static_interface<IValuesProvider> CreateValuesSystem()
{
    auto* instance = new CValuesSystem();
    CValuesSystem::Reset(instance);
    return core::interface_of<IValuesProvider>(instance);
}

} // namespace velmo::engine_impl
