// The values service: owns every named game value from its Create to the
// service's end; values are never removed, so pointers handed out stay valid.
#pragma once

#include "core/singleton.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"

#include <map>
#include <memory>
#include <string>

namespace velmo::engine_impl {

class CValuesSystem : public IValues, public IValuesProvider, public core::singleton<CValuesSystem> {
public:
    CValuesSystem();
    ~CValuesSystem() override;

    bool Create(const std::string& name, CGameValue::Callback callback, const core::param& value,
                const core::param& range_start, const core::param& range_end) override;
    bool Create(const std::string& name, const core::param& value) override;
    CGameValue* Get(const std::string& name) override;
    CGameValue* Find(const std::string& name) override;

    VELMO_SINGLETON_LIFE(CValuesSystem)
    core::static_interface<IValues> GetValuesSystem() override;

private:
    std::map<std::string, std::unique_ptr<CGameValue>> values_;
};

} // namespace velmo::engine_impl
