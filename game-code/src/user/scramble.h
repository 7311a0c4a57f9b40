// The optional whole-file scramble of the profiles and high-score files:
// every whole 32-bit little-endian word of a block is XORed with a key, the
// last 1 to 3 bytes each with the byte at the same position of a 4-byte
// table.  Applying it twice restores the block.  Key and table are start-up
// settings (the ini's "Game" section), so a build can change them; the
// defaults are the values the saved files have always used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct GameIni;

struct ScrambleKey {
    std::uint32_t word = 0x6c2e7d40u;
    std::array<std::uint8_t, 4> tail = {0xa5, 0x3c, 0x96, 0xe1};
};

// A hook that alters a byte block in place (the profiles file's and the high
// scores' save and load hooks).
using DataHook = std::function<void(unsigned char* data, std::size_t size)>;

void ScrambleBytes(unsigned char* data, std::size_t size, const ScrambleKey& key);

// The key of the settings: hexadecimal texts, the table as four bytes split at
// blanks or commas.  A text that does not parse keeps that part's default
// (logged).
ScrambleKey ParseScrambleKey(const std::string& word, const std::string& table);
ScrambleKey GetScrambleKey(const GameIni& ini);

// The hook over `key`.
DataHook MakeScrambleHook(const ScrambleKey& key);
