// The one process-wide random source: a linear-congruential generator
// (seed = seed * 214013 + 2531011, unsigned 32-bit).  An explicit seed gives
// the same sequence every run; seed 0 takes fresh entropy from the system.
// Single-threaded: the seed is unguarded.
#pragma once

#include <cstdint>

namespace velmo::core {

void seed_random(std::uint32_t seed);
// The current state of the generator.
std::uint32_t random_seed();

// A number in [lo, hi], both ends reachable; the whole int range works.
// hi < lo is an error report and gives lo (the generator still advances).
int random_int(int lo, int hi);
// A number in [lo, hi], both ends reachable, in steps of (hi - lo) / 65535.
float random_float(float lo, float hi);

} // namespace velmo::core
