// The save folder: where the engine and the game keep what they write (the
// log, profiles, options, high scores).  The folder is chosen and created on
// the first question and never changes afterwards; the answer always ends
// with '/'.
#pragma once

#include <cstddef>
#include <string>

namespace velmo {

class IStore {
public:
    // Location rules of the settings and of GetFolder(location).
    enum : int { location_exec = 0, location_work = 1, location_auto = 2, location_portable = 3 };

    virtual ~IStore() = default;

    // Resolves the folder for `location` the first time (a crash report when no
    // folder can be had) and returns the resolved text, which stays valid while
    // the store lives.  Once resolved, every call returns the same text.
    virtual const char* GetFolder(int location) = 0;
    // The same for the configured rule; every caller uses this form.
    virtual const char* GetFolder() = 0;
};

// How the store picks its folder, open to a program that needs to know the
// folder before the store exists (to take a lock there, say).  Chooses the
// program's folder or the user's work folder for `location` and creates
// `in_exec` or `in_work` under it level by level; `folder` gets the result,
// ending with '/', when the answer is ok.  A null `folder` only checks the
// location, creating nothing.
enum class SaveFolderAnswer : int { ok, no_folder, unknown_location, not_created_in_exec, not_created_in_work };
SaveFolderAnswer ResolveSaveFolder(int location, const std::string& in_exec, const std::string& in_work,
                                   std::string* folder);

// Moves a file the player's machine wrote but the game cannot use (options
// that no longer parse, a broken archive) out of the way, so that a fresh one
// can be written and the old one is still there to look at: it becomes
// "<path>.damaged", or "<path>.damaged-2", "-3" ... when that name is taken
// (by anything, a link that leads nowhere too).  Nothing is ever replaced.
// Returns the new path; empty when the file could not be moved (no OS
// services, no such file, no free name).  A file that is there but could not
// be moved is kept: nothing writes over it for the rest of the run
// (IsFileKept).
std::string SetFileAside(const std::string& path);

// The file at `path` could not be set aside and must not be written over.
bool IsFileKept(const std::string& path);
// Keeps the file at `path` as it is for the rest of the run, as one that
// could not be set aside: it holds what must not be lost (what the game
// could not read, or could not move out of the way), and nothing writes
// over it (IsFileKept).
void KeepFile(const std::string& path);

// Keeps a copy of the damaged file at `path` under the first free
// "<path>.damaged[-n]" name and leaves the file itself in place, so that a
// mended file can replace it in one rename (WriteFileWhole) and the folder
// never lacks it.  The copy is a second link to the file (to the file a link
// at `path` leads to, never to the link) where the disk has them, else its
// bytes written and flushed.  An earlier copy that holds the same bytes
// serves.  Returns the copy's path; empty when none could be made.
std::string CopyFileAside(const std::string& path);

// Writes `size` bytes as the whole content of the disk file `path`, whole or
// not at all: a temporary file beside it, flushed to the disk, renamed over
// it.  False, with the old file as it was, when anything failed or the file
// is kept.
bool WriteFileWhole(const std::string& path, const void* data, std::size_t size);

} // namespace velmo
