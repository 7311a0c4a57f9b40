// Starting and stopping the engine.  The entry calls CreateEngine once with
// its description and ini-fill callback, runs the loop, and calls
// DestroyEngine once afterwards, also when CreateEngine threw: the shutdown
// undoes exactly the stages the start reached, in reverse order.
#pragma once

#include "kernel/ini.h"

#include <functional>

namespace velmo {

// Reads the ini files into the description; true when it did.
using FillIniCallback = std::function<bool(engine::ini&)>;

// Throws what a failing stage throws (core::crush_exception for a crash
// report); the engine is then half started and DestroyEngine cleans up.
void CreateEngine(engine::ini& description, FillIniCallback fill_ini);
void DestroyEngine();

} // namespace velmo
