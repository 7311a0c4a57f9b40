#include "resources/caches/impl/xml_cache_impl.h"

#include "core/handles.h"
#include "core/text.h"
#include "kernel/file_system.h"
#include "kernel/log.h"

#include <new>

namespace velmo::resources_impl {

CXmlCache::CXmlCache(bool keep) : keep_(keep) {}

void CXmlCache::Clear()
{
    documents_.clear();
}

core::dynamic_interface<CXmlFile> CXmlCache::GetXml(const char* file)
{
    std::string path = file != nullptr ? file : "";
    core::normalize_path(path);
    if (auto kept = documents_.find(path); kept != documents_.end())
        return kept->second;

    // A missing (or unnamed) script is asked for first, so that it costs one
    // log line, this cache's, rather than the file service's as well.
    core::dynamic_interface<IReadData> stream;
    if (!path.empty() && kernel_file_system.is_available() && kernel_file_system->IsFileExist(path.c_str()))
        stream = kernel_file_system->ReadFile(path.c_str());
    if (!stream || stream->GetData() == nullptr) {
        if (kernel_log.is_available())
            kernel_log->Error("xml cache: file '%s' has no data.", path.c_str());
        return {};
    }
    // A document that does not parse is a crash report thrown from here: the
    // scripts are the game's own content.
    core::dynamic_interface<CXmlFile> document(new (std::nothrow) CXmlFile(stream, path.c_str()));
    if (!document) {
        if (kernel_log.is_available())
            kernel_log->Error("xml cache: not enough memory.");
        return {};
    }
    if (keep_)
        documents_[path] = document;
    return document;
}

} // namespace velmo::resources_impl
