// The maker the particles front uses for drawable emitter objects.
#pragma once

#include <memory>

namespace velmo {
class AEmitter;
}

namespace velmo::engine_impl {
std::shared_ptr<AEmitter> MakeMagicEmitterObject(const char* name, float x, float y, bool play);
}
