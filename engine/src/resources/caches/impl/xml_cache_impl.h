// The XML cache: parses resource scripts read through the file service and,
// when told to keep them, hands the same document out again.
#pragma once

#include "resources/xml_cache.h"

#include <map>
#include <string>

namespace velmo::resources_impl {

class CXmlCache final : public IXmlCache {
public:
    explicit CXmlCache(bool keep);

    void Clear() override;
    core::dynamic_interface<CXmlFile> GetXml(const char* file) override;

private:
    bool keep_;
    std::map<std::string, core::dynamic_interface<CXmlFile>> documents_;
};

} // namespace velmo::resources_impl
