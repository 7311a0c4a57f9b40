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
    enum class Answer : int {
        held,      // this object holds the lock
        taken,     // another process holds it
        no_access, // the lock file cannot be opened or created (see `error`)
    };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    static std::string LockPath(const std::string& folder);

    // `error` gets the system's errno of a no_access answer.
    Answer Acquire(const std::string& folder, int* error = nullptr);

private:
    int fd_ = -1;
};

// The start stopped on purpose, the player already told why: the program
// ends with `status` (0 when another copy runs, 1 when the game cannot run).
struct StartStopped {
    int status;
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
// game's control types and the game object.  Throws StartStopped when another
// copy runs (before this one's log, window and sound exist), when the game's
// content is missing or damaged (after the log exists, so it says so), or when
// the save folder or its lock cannot be had; each is told on standard error
// and, the one-copy case apart, in an alert.  DestroyEngine still follows.
// Whatever else fails is thrown.
std::shared_ptr<CGame> StartMarvanta(velmo::engine::ini& description, CInstanceLock& lock);

// The whole program; returns its exit status.
int RunMarvanta();
