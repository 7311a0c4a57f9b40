// The control registry: entries sorted by tag (a tag registered again goes
// before its older entry, so the newest is found first) and an index by the
// first byte of the tag, read as unsigned, that delimits the run of entries
// beginning with it.
#pragma once

#include "core/singleton.h"
#include "systems/controls.h"
#include "systems/controls/controls_provider.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo::engine_impl {

class CControlsSystem : public IControls, public IControlsProvider, public core::singleton<CControlsSystem> {
public:
    struct ControlTypeData {
        std::string tag;
        ControlCreateFunc creator = nullptr;
    };

    CControlsSystem();
    ~CControlsSystem() override;

    void RegisterControl(const std::string& tag, ControlCreateFunc creator) override;
    CGuiControl* CreateControl(const CXmlNode& node, IGuiEventReceiver* receiver) override;

    VELMO_SINGLETON_LIFE(CControlsSystem)
    core::static_interface<IControls> GetControlsSystem() override;

    const std::vector<ControlTypeData>& GetEntries() const { return entries_; }
    // The run [first, last) of entries whose tags begin with `c`; empty
    // (both all bits set) for a byte that begins no tag.
    std::pair<std::uint64_t, std::uint64_t> GetRun(unsigned char c) const { return index_[c]; }

private:
    void RebuildIndex();

    std::vector<ControlTypeData> entries_;
    std::pair<std::uint64_t, std::uint64_t> index_[256];
};

} // namespace velmo::engine_impl
