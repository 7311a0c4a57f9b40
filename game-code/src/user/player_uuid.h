// Player identities: RFC 4122 version 4 (random) UUIDs, as the player
// records and the automatic high-score players carry them.
#pragma once

#include <boost/uuid/uuid.hpp>

// A new random identity.
boost::uuids::uuid MakePlayerUuid();
