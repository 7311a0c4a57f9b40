// What the script-driven caches share: the list of loaded scripts, the
// entries by alias (each remembering the id of the script that declared it),
// and the reading of a script with the scripts it includes.
//
// Included scripts are read first, depth first, under the id of the script
// that was loaded, so a definition in the including script replaces an
// included one of the same alias.  A script that includes itself, directly
// or through others, is read once: the include that closes the cycle is
// logged and skipped.
#pragma once

#include "core/referrable.h"
#include "core/static_interface.h"
#include "objects/xml.h"
#include "resources/caches/impl/script_list.h"
#include "resources/xml_cache.h"

#include <functional>
#include <map>
#include <string>

namespace velmo::resources_impl {

// Debug lines of the caches (creation, destruction, operations not done);
// nothing once the log is gone.
void log_debug(const char* text);

// The references held on a counted object, the caller's included.
unsigned reference_count(core::IReferrable& object);

// Every element of `document` selected by `xpath`, in document order.
void for_each_node(const CXmlFile& document, const char* xpath, const std::function<void(const CXmlNode&)>& visit);
// Every element selected by `xpath` from `node`, in document order.
void for_each_node_of(const CXmlNode& node, const char* xpath, const std::function<void(const CXmlNode&)>& visit);

// Reads the document of `path` (read nothing when there is none), after the
// documents it includes when `follow_includes` is set.
void read_script(IXmlCache& xml, const std::string& path, bool follow_includes,
                 const std::function<void(const CXmlFile&)>& read_document);

template <class Entry>
class script_entries {
public:
    // Found by a C string without making a std::string of it.
    using map_type = std::map<std::string, Entry, std::less<>>;

    // Adds the script to the list and reads it; `read_document` gets each
    // document with the script's id.  0 for a null or empty path.
    unsigned long load(IXmlCache& xml, const char* path, bool follow_includes,
                       const std::function<void(const CXmlFile&, unsigned long)>& read_document)
    {
        const unsigned long id = scripts_.Add(path);
        if (id == 0)
            return 0;
        read_script(xml, scripts_.Get(id), follow_includes,
                    [&](const CXmlFile& document) { read_document(document, id); });
        return id;
    }

    bool unload(const char* path) { return unload(scripts_.Find(path)); }

    // Frees the id and erases every entry it declared; false, erasing
    // nothing, for 0 or a free id.
    bool unload(unsigned long id)
    {
        if (!scripts_.Remove(id))
            return false;
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.script_id == id ? entries_.erase(it) : std::next(it);
        return true;
    }

    void clear()
    {
        scripts_.Clear();
        entries_.clear();
    }

    // Inserts the entry, or replaces the present one of the alias whole.
    Entry& put(const std::string& alias, Entry entry)
    {
        Entry& slot = entries_[alias];
        slot = std::move(entry);
        return slot;
    }

    // Null for a null, empty or undeclared alias.
    Entry* find(const char* alias)
    {
        if (alias == nullptr || *alias == '\0')
            return nullptr;
        auto it = entries_.find(alias);
        return it != entries_.end() ? &it->second : nullptr;
    }

    // Calls `visit` for each entry of the script `path` (of every script for
    // null), in alias order; false, visiting nothing, when a path is given
    // that is not a loaded script.
    bool for_script(const char* path, const std::function<void(const std::string&, Entry&)>& visit)
    {
        unsigned long id = 0;
        if (path != nullptr) {
            id = scripts_.Find(path);
            if (id == 0)
                return false;
        }
        for (auto& [alias, entry] : entries_)
            if (path == nullptr || entry.script_id == id)
                visit(alias, entry);
        return true;
    }

    map_type& entries() { return entries_; }
    const CScriptList& scripts() const { return scripts_; }

private:
    CScriptList scripts_;
    map_type entries_;
};

// The script operations every script-driven cache implements alike, over its
// interface: it writes "<name> creating..." and "<name> destroying...", and
// the cache reads its own elements in ReadDocument.  The cache's constructor
// loads its script (its elements are known only once it is built).
template <class Interface, class Entry>
class CScriptCache : public Interface {
public:
    unsigned long LoadScript(const char* path) override
    {
        return cache_.load(*xml_, path, follow_includes_,
                           [this](const CXmlFile& document, unsigned long id) { ReadDocument(document, id); });
    }
    bool UnloadScript(const char* path) override { return cache_.unload(path); }
    // Part of some caches' interfaces; the others reach it through UnloadScript.
    virtual bool UnloadScriptById(unsigned long id) { return cache_.unload(id); }
    void Clear() override { cache_.clear(); }

protected:
    CScriptCache(core::static_interface<IXmlCache> xml, bool follow_includes, const char* name)
        : xml_(xml), follow_includes_(follow_includes), name_(name)
    {
        log_debug((name_ + " creating...").c_str());
    }
    ~CScriptCache() override { log_debug((name_ + " destroying...").c_str()); }

    // Reads the cache's own elements of one document under the script id.
    virtual void ReadDocument(const CXmlFile& document, unsigned long id) = 0;

    script_entries<Entry> cache_;
    core::static_interface<IXmlCache> xml_;

private:
    bool follow_includes_;
    std::string name_;
};

} // namespace velmo::resources_impl
