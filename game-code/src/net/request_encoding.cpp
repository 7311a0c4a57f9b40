/*
 * Encodes request text through a 96-byte substitution table and builds that table from hexadecimal
 * text. Both functions refuse bad input as a whole rather than producing part of a result.
 */
#include "net/request_encoding.h"

#include "utils/convert.h"

namespace net {

bool EncodeRequest(std::string& document, const std::string& table)
{
    if (table.size() != request_table_size)
        return false;
    // Building the result in a separate string means a refused byte leaves the caller's document
    // untouched.
    std::string encoded;
    encoded.reserve(document.size());
    for (const char c : document) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\t')
            encoded += "\\t";
        else if (byte == '\n')
            encoded += "\\n";
        else if (byte >= 32 && byte <= 127)
            encoded += table[byte - 32];
        else
            return false;
    }
    document = std::move(encoded);
    return true;
}

std::string ParseRequestTable(const std::string& hex)
{
    if (hex.size() != request_table_size * 2)
        return std::string();
    std::string table;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = velmo::convert::hex_digit(hex[i]);
        const int low = velmo::convert::hex_digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::string();
        // Each digit pair forms one byte; "4a", for example, gives 4 * 16 + 10 = 74.
        table += static_cast<char>(high * 16 + low);
    }
    return table;
}

} // namespace net
