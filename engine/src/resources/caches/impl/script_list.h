// The scripts a cache has loaded, by id.  Id 0 is reserved; an unloaded
// script frees its slot and the next script loaded takes the lowest free one,
// so ids stay small.  Paths are kept normalised (lower case, '/').
#pragma once

#include <string>
#include <vector>

namespace velmo::resources_impl {

class CScriptList {
public:
    CScriptList();
    virtual ~CScriptList() = default;

    // The id the path got: the lowest free slot, else a new one; 0 for a null
    // or empty path.  The same path added twice gets two ids.
    unsigned long Add(const char* path);
    // The lowest id holding the path; 0 when none does (or for null, empty).
    unsigned long Find(const char* path) const;
    // The stored path; the shared empty string for an id beyond the list.
    const std::string& Get(unsigned long id) const;
    // False for 0, an id beyond the list and a free slot.
    bool Remove(unsigned long id);
    // The id removed, or 0.
    unsigned long Remove(const char* path);
    // Back to the reserved slot only.
    void Clear();
    // The lowest index from 1 holding exactly `text`, or the list's size.
    unsigned long IndexOf(const std::string& text) const;

private:
    std::vector<std::string> paths_;
};

} // namespace velmo::resources_impl
