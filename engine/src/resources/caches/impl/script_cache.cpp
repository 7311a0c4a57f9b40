/*
 * Helpers shared by the script-driven caches: XPath iteration over documents and nodes, a debug
 * log line, a reference-count probe, and the reading of a resource script. read_script either
 * hands one document to its callback or walks the include tree depth first. In the walk, an
 * include_walk carries the chain of open paths and a document count through the recursion, so
 * cycles are cut and the total read is capped.
 */
#include "resources/caches/impl/script_cache.h"

#include "core/handles.h"
#include "core/text.h"
#include "kernel/log.h"

#include <algorithm>
#include <vector>

namespace velmo::resources_impl {

namespace {

void for_each_listed(const CXmlNodeList& nodes, const std::function<void(const CXmlNode&)>& visit)
{
    // An invalid node list is treated as empty.
    if (!nodes.IsValid())
        return;
    const unsigned count = nodes.GetCount();
    for (unsigned i = 0; i < count; ++i)
        visit(nodes.GetNode(i));
}
// Scripts that include each other under many names (each reaching all the
// others) would be read over and over in every order, without end in
// practice: one script's reading reads at most this many documents.
constexpr unsigned max_documents_per_script = 256;

// One script's reading: the includes open along the current chain and the
// documents read so far.
struct include_walk {
    std::string script;
    std::vector<std::string> open;
    unsigned documents = 0;
};

void read_with_includes(IXmlCache& xml, const std::string& path, include_walk& walk,
                        const std::function<void(const CXmlFile&)>& read_document)
{
    // Exactly at the limit the error is logged once and the count is pushed past it, so later
    // calls return at once without logging again.
    if (walk.documents == max_documents_per_script) {
        if (kernel_log.is_available())
            kernel_log->Error("Resource script '%s': more than %u documents included, the rest skipped.",
                              walk.script.c_str(), max_documents_per_script);
        ++walk.documents;
    }
    if (walk.documents > max_documents_per_script)
        return;
    const core::dynamic_interface<CXmlFile> document = xml.GetXml(path.c_str());
    if (!document)
        return;
    ++walk.documents;
    walk.open.push_back(path);
    for_each_node(*document, "//ResourceScript/Include", [&](const CXmlNode& include) {
        std::string file = include.GetString("file", "");
        core::normalize_path(file);
        // Only paths on the current chain count as a cycle; a script included from two different
        // branches is read twice.
        if (std::find(walk.open.begin(), walk.open.end(), file) != walk.open.end()) {
            if (kernel_log.is_available())
                kernel_log->Error("Resource script '%s': include of '%s' closes a cycle, skipped.", path.c_str(),
                                  file.c_str());
            return;
        }
        read_with_includes(xml, file, walk, read_document);
    });
    // Popped before the document itself is read, so its includes' definitions are stored first and
    // its own replace them.
    walk.open.pop_back();
    read_document(*document);
}

} // namespace

void log_debug(const char* text)
{
    if (kernel_log.is_available())
        kernel_log->Debug("%s", text);
}

unsigned reference_count(core::IReferrable& object)
{
    // The count after AddRef, less the one just added; the Release undoes the AddRef.
    const unsigned count = object.AddRef() - 1;
    object.Release();
    return count;
}

void for_each_node(const CXmlFile& document, const char* xpath, const std::function<void(const CXmlNode&)>& visit)
{
    for_each_listed(document.SelectNodes(xpath), visit);
}

void for_each_node_of(const CXmlNode& node, const char* xpath, const std::function<void(const CXmlNode&)>& visit)
{
    for_each_listed(node.SelectNodes(xpath), visit);
}


void read_script(IXmlCache& xml, const std::string& path, bool follow_includes,
                 const std::function<void(const CXmlFile&)>& read_document)
{
    if (!follow_includes) {
        if (const core::dynamic_interface<CXmlFile> document = xml.GetXml(path.c_str()))
            read_document(*document);
        return;
    }
    include_walk walk;
    walk.script = path;
    read_with_includes(xml, path, walk, read_document);
}

} // namespace velmo::resources_impl
