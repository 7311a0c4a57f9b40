// Starting and stopping the engine.  The entry calls CreateEngine once with
// its description and ini-fill callback, runs the loop, and calls
// DestroyEngine once afterwards, also when CreateEngine threw: the shutdown
// undoes exactly the stages the start reached, in reverse order.
#pragma once

#include "engine/ini.h"

#include <functional>
#include <stdexcept>

namespace velmo {

// Reads the ini files into the description; true when it did.
using FillIniCallback = std::function<bool(engine::ini&)>;

// Thrown by the ini callback when the program cannot run but wants its log
// to say why: the start goes on to the save folder and the log, then throws
// the refusal on (before the window), so the caller can log it.  Anything
// else the callback throws stops the start at once.
class start_refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws what a failing stage throws (core::crush_exception for a crash
// report); the engine is then half started and DestroyEngine cleans up.
void CreateEngine(engine::ini& description, FillIniCallback fill_ini);
void DestroyEngine();

} // namespace velmo
