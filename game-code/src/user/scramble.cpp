/*
 * XOR-scrambles byte blocks with a key taken from start-up settings. ParseScrambleKey builds a
 * ScrambleKey from two texts, keeping the built-in word or tail for each part that fails and
 * logging it. MakeScrambleHook wraps ScrambleBytes over a captured copy of that key.
 */
#include "user/scramble.h"

#include "core/handles.h"
#include "ini_files.h"
#include "kernel/log.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A hexadecimal number of at most 32 bits, the whole text; false otherwise.
bool parse_hex(const std::string& text, std::uint32_t& out)
{
    const char* begin = text.c_str();
    // A lone "0x" keeps its prefix and then fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        begin += 2;
    // Eight digits at most, so the value always fits 32 bits.
    if (*begin == '\0' || std::strlen(begin) > 8)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(begin, &end, 16);
    // strtoul accepts a sign, so a leading one is refused here.
    if (end == nullptr || *end != '\0' || *begin == '-' || *begin == '+')
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

void log_bad_setting(const char* name, const std::string& text)
{
    if (velmo::kernel_log.is_available())
        velmo::kernel_log->Warning("Scramble: setting %s \"%s\" is not valid, the built-in value stays.", name,
                                   text.c_str());
}

} // namespace

void ScrambleBytes(unsigned char* data, std::size_t size, const ScrambleKey& key)
{
    const std::size_t words = size / 4;
    for (std::size_t i = 0; i < words; ++i) {
        // Byte b of a word takes key bits 8b to 8b+7. For a 6-byte block, bytes 0-3 use the word
        // and bytes 4 and 5 use tail[0] and tail[1].
        unsigned char* p = data + i * 4;
        for (int b = 0; b < 4; ++b)
            p[b] ^= static_cast<unsigned char>(key.word >> (8 * b));
    }
    for (std::size_t i = words * 4; i < size; ++i)
        data[i] ^= key.tail[i - words * 4];
}

ScrambleKey ParseScrambleKey(const std::string& word, const std::string& table)
{
    ScrambleKey key;
    if (!parse_hex(word, key.word)) {
        key.word = ScrambleKey().word;
        log_bad_setting("scramble_key", word);
    }
    std::vector<std::uint32_t> bytes;
    std::string item;
    bool valid = true;
    // The loop runs one past the end and reads a blank there, which flushes the last item. Empty
    // items between separators are skipped, and the first bad item stops the loop.
    for (std::size_t i = 0; i <= table.size() && valid; ++i) {
        const char c = i < table.size() ? table[i] : ' ';
        if (c == ' ' || c == ',' || c == '\t') {
            std::uint32_t value = 0;
            if (!item.empty())
                valid = parse_hex(item, value) && value <= 0xff && (bytes.push_back(value), true);
            item.clear();
        } else {
            item += c;
        }
    }
    // Only a table of exactly four bytes replaces the tail; "1, 2,3 ff" qualifies.
    if (valid && bytes.size() == key.tail.size()) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            key.tail[i] = static_cast<std::uint8_t>(bytes[i]);
    } else {
        log_bad_setting("scramble_table", table);
    }
    return key;
}

ScrambleKey GetScrambleKey(const GameIni& ini)
{
    return ParseScrambleKey(ini.scramble_key, ini.scramble_table);
}

DataHook MakeScrambleHook(const ScrambleKey& key)
{
    return [key](unsigned char* data, std::size_t size) { ScrambleBytes(data, size, key); };
}
