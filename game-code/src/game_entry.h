// The program's start and end: the engine start with the game's description
// and ini files, the one-copy lock, the run of the game object and the
// handling of whatever escapes them.
#pragma once

#include "core/unique_interface.h"

#include <exception>
#include <memory>
#include <string>

class CGame;

// Keeps "<folder>/marvanta.lock" locked while it lives, so a second copy of
// the game sees the first one.  The lock goes with the process, also when
// the process dies.
class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    static std::string LockPath(const std::string& folder);

    // False when another process holds the lock (or the file cannot be
    // opened); true when this object holds it.
    bool Acquire(const std::string& folder);

private:
    int fd_ = -1;
};

// Where the crash texts go; each may be absent.
class ICrashSink {
public:
    virtual bool HasLog() = 0;
    virtual void LogCritical(const std::string& text) = 0;
    virtual bool HasAlerts() = 0;
    virtual void Alert(const std::string& text, const std::string& caption) = 0;

protected:
    ~ICrashSink() = default;
};

// Reports the exception that ended the program; returns the exit status 1.
int ReportProgramCrash(std::exception_ptr error, ICrashSink& sink);

// Everything before the run loop: the description and ini files, the engine
// start with the one-copy lock taken as soon as the save folder is known, the
// game's control types and the game object.  Null, with the engine started
// only up to its file system, when another copy runs (DestroyEngine still
// follows).  Whatever else fails is thrown.
std::shared_ptr<CGame> StartMarvanta(velmo::engine::ini& description, CInstanceLock& lock);

// The whole program; returns its exit status.
int RunMarvanta();
