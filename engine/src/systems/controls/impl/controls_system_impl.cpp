/*
 * Keeps the registry of control creators that turns XML nodes into GUI controls. RegisterControl
 * inserts each creator into the tag-sorted entries and rebuilds the first-byte index right away.
 * CreateControl then scans only the run of entries that share the type's first byte and calls the
 * first creator whose tag matches. CreateControlsRegistry builds the instance and installs it as
 * the singleton.
 */
#include "systems/controls/impl/controls_system_impl.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/xml.h"

#include <algorithm>

namespace velmo::engine_impl {

namespace {

// All bits set marks a slot with no run. Because first and last are then equal, a loop from first
// to last runs zero times.
constexpr std::uint64_t no_entry = ~std::uint64_t(0);

} // namespace

CControlsSystem::CControlsSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Controls system creating...");
    for (auto& slot : index_)
        slot = {no_entry, no_entry};
}

CControlsSystem::~CControlsSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Control system destroying...");
}

void CControlsSystem::RegisterControl(const std::string& tag, ControlCreateFunc creator)
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), tag,
                                     [](const ControlTypeData& e, const std::string& t) { return e.tag < t; });
    entries_.insert(at, ControlTypeData{tag, creator});
    // An insert shifts every later index, so the whole index is rebuilt after each registration.
    // With tags box, button and label it becomes 'b' → [0, 2) and 'l' → [2, 3).
    RebuildIndex();
}

void CControlsSystem::RebuildIndex()
{
    for (auto& slot : index_)
        slot = {no_entry, no_entry};
    // Tags are indexed by their first byte read as unsigned, so a tag that
    // begins with a byte of 0x80 or more has a slot of its own.  The empty
    // tag begins with no byte and is never found.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].tag.empty())
            continue;
        auto& slot = index_[static_cast<unsigned char>(entries_[i].tag[0])];
        if (slot.first == no_entry)
            slot.first = i;
        slot.second = i + 1;
    }
}

CGuiControl* CControlsSystem::CreateControl(const CXmlNode& node, IGuiEventReceiver* receiver)
{
    if (!node.IsValid())
        return nullptr;
    const std::string type = node.GetString("type", "");
    if (type.empty())
        return nullptr;
    // A first byte that begins no tag gives the empty run, so the loop is skipped and the error
    // below is logged.
    const auto run = index_[static_cast<unsigned char>(type[0])];
    for (std::uint64_t i = run.first; i < run.second; ++i)
        if (entries_[static_cast<std::size_t>(i)].tag == type)
            return entries_[static_cast<std::size_t>(i)].creator(node, receiver);
    if (kernel_log.is_available())
        kernel_log->Error("Error: unknown control type: %s", type.c_str());
    return nullptr;
}

core::static_interface<IControls> CControlsSystem::GetControlsSystem()
{
    return core::interface_of<IControls>(Instance());
}

core::static_interface<IControlsProvider> CreateControlsRegistry()
{
    auto* instance = new CControlsSystem();
    CControlsSystem::Reset(instance);
    return core::interface_of<IControlsProvider>(instance);
}

} // namespace velmo::engine_impl
