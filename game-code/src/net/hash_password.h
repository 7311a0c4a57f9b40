// The digest under which the player's trophy-server password travels and is
// remembered: the server only ever receives this digest, and the player
// record keeps nothing else of the password.
#pragma once

#include <string>

namespace net {

// Writes the digest of `password` (NUL-terminated; only its first 64 bytes
// count) into `out`: four words in lower-case hexadecimal, no leading zeros.
void HashPassword(const char* password, std::string& out);

} // namespace net
