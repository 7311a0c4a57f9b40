// Files put beside the file they come from under the first free one of a
// family of numbered names ("profiles.xml.damaged", "profiles.xml.damaged-2"
// ...).  Nothing is ever replaced.  A name is looked at itself, never
// through a link: a link of any kind takes its name, one that leads nowhere
// too.  Copies are of the file a link leads to, never of the link.
#pragma once

#include <functional>
#include <string>

namespace velmo {

// "<stem><ext>", then "<stem>-2<ext>", "<stem>-3<ext>" ... `count` names in
// all.  More copies than that means something keeps breaking the file; the
// earlier ones are enough to look at.
struct NumberedNames {
    std::string stem;
    std::string ext;
    int count = 100;

    // The n-th name, counted from 1.
    std::string Name(int n) const;
};

// Something standing at `path`, the link itself when it is one.
bool IsNameTaken(const std::string& path);

// Asks `put` to put something at each name in turn that nothing stands at,
// and returns the first name where it did.  `put` must replace nothing; when
// it fails and the name is taken now (taken in between), the next name is
// tried, and any other failure ends the search.  A taken name is passed
// over, except that `serves`, when given, is asked about a regular file
// there (never about a link): true returns that name as if put there.
// Empty when no name was free or `put` failed.
std::string PutAtFreeName(const NumberedNames& names, const std::function<bool(const std::string& name)>& put,
                          const std::function<bool(const std::string& name)>& serves = {});

// Makes `to`, where nothing may stand, a copy of the regular file at `from`
// (of the file a link there leads to): a second link to that file where the
// disk allows one, else its bytes written and flushed.  False, with nothing
// left at `to`, when `from` is no regular file, `to` is taken or the copy
// could not be made whole.
bool CopyFileNew(const std::string& from, const std::string& to);

} // namespace velmo
