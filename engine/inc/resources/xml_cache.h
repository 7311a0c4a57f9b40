// Where every resource cache (and the particle system) gets the parsed
// document of a resource script.  Reached through `velmo::rm_xml_cache`.
#pragma once

#include "core/referrable.h"
#include "objects/xml.h"

namespace velmo {

class IXmlCache {
public:
    // Drops every kept document; holders of one go on using it.
    virtual void Clear() = 0;
    // The parsed document of `file` (any spelling of the path: it is
    // normalised), or an empty handle, with one error line, when the file
    // cannot be read.  Kept documents are shared between callers.
    virtual core::dynamic_interface<CXmlFile> GetXml(const char* file) = 0;

    virtual ~IXmlCache() = default;
};

} // namespace velmo
