// Fuzzes the reading of the trophy server's reply: the first two bytes
// choose the HTTP status, the rest is the body.  The result must be one of
// the known codes or UNKNOWN, and the address must fit the reply buffer.
#include "net/trophy_sender.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int status = data[0] * 256 + data[1] - 1;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    const net::TrophyReply reply = net::InterpretReply(status, body);
    if (reply.result < 0 || reply.result > static_cast<int>(net::TrophySendResult::Unknown) ||
        reply.address.size() > 511)
        std::abort();
    return 0;
}
