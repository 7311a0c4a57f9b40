// What tests may ask of the engine start besides its public entry points.
#pragma once

namespace velmo::engine_impl {

// 0 before the start; 1 kernel, 2 resources, 3 systems begun, 4 text,
// 5 values, 6 media, 7 particle systems, 8 particles front, 9 controls,
// 10 observers, 11 cursor, 12 loop (all started).
int GetEngineStage();
// 0 none, 1 the pyro system, 2 also the Magic Particles system.
int GetParticleStage();

} // namespace velmo::engine_impl
