#include "user/player_uuid.h"

#include <boost/uuid/random_generator.hpp>

boost::uuids::uuid MakePlayerUuid()
{
    // One generator for the process: seeding it reads the system's entropy
    // source, which is worth doing once only.
    static boost::uuids::random_generator generator;
    return generator();
}
