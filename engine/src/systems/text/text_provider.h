// Creation and life of the text service; only the engine start and shutdown
// use this header.
#pragma once

#include "core/static_interface.h"

namespace velmo {
class IText;
}

namespace velmo::engine_impl {

class ITextProvider : public core::ISingleton {
public:
    virtual core::static_interface<IText> GetTextSystem() = 0;
};

// Makes the service the singleton instance (it logs nothing).
core::static_interface<ITextProvider> CreateTextSystem();

} // namespace velmo::engine_impl
