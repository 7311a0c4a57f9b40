/*
 * Frees a referrable with delete this, so it must come from new.
 */
#include "core/referrable.h"

namespace velmo::core {

void referrable::delete_self()
{
    delete this;
}

} // namespace velmo::core
