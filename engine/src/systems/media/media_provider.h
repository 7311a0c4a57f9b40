// Creation and life of the media system; only the engine start and shutdown
// (and tests) use this header.
#pragma once

#include "core/static_interface.h"

namespace velmo {
class IMedia;
class IMediaInternal;
} // namespace velmo

namespace velmo::engine_impl {

class IMediaProvider : public core::ISingleton {
public:
    virtual core::static_interface<IMedia> GetMediaSystem() = 0;
    virtual core::static_interface<IMediaInternal> GetMediaInternalSystem() = 0;
};

// Makes the system the singleton instance; logs "Media system creating...".
core::static_interface<IMediaProvider> CreateMediaSystem();

} // namespace velmo::engine_impl
