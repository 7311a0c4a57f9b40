/*
 * Keeps script paths in a vector indexed by id, where an empty string marks a free slot and index
 * 0 is never handed out. Add reuses the lowest empty slot that IndexOf finds. Find normalises the
 * query the same way Add normalises what it stores. Remove only clears a slot, so other ids keep
 * their positions.
 */
#include "resources/caches/impl/script_list.h"

#include "core/text.h"

namespace velmo::resources_impl {

CScriptList::CScriptList() : paths_(1) {}

unsigned long CScriptList::Add(const char* path)
{
    if (path == nullptr || *path == '\0')
        return 0;
    // A free slot holds an empty path, so IndexOf of the empty string finds the lowest one. With
    // size 3 and slot 2 free, id 2 is reused; with no free slot it returns 3 and a slot is
    // appended.
    const unsigned long id = IndexOf(core::empty_string);
    if (id == paths_.size())
        paths_.emplace_back();
    paths_[id] = path;
    core::normalize_path(paths_[id]);
    return id;
}

unsigned long CScriptList::Find(const char* path) const
{
    if (path == nullptr || *path == '\0')
        return 0;
    std::string normal = path;
    core::normalize_path(normal);
    const unsigned long id = IndexOf(normal);
    return id < paths_.size() ? id : 0;
}

const std::string& CScriptList::Get(unsigned long id) const
{
    return id < paths_.size() ? paths_[id] : core::empty_string;
}

bool CScriptList::Remove(unsigned long id)
{
    if (id == 0 || id >= paths_.size() || paths_[id].empty())
        return false;
    paths_[id].clear();
    return true;
}

unsigned long CScriptList::Remove(const char* path)
{
    const unsigned long id = Find(path);
    return Remove(id) ? id : 0;
}

void CScriptList::Clear()
{
    paths_.assign(1, std::string());
}

unsigned long CScriptList::IndexOf(const std::string& text) const
{
    for (unsigned long id = 1; id < paths_.size(); ++id)
        if (paths_[id] == text)
            return id;
    return paths_.size();
}

} // namespace velmo::resources_impl
