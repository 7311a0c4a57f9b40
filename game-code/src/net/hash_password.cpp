/*
 * Builds the password digest from a 64-word block holding the password's bytes. Each of 64 rounds
 * mixes one block word, together with a symmetric Fibonacci weight and its index, into four
 * running words through sixteen additions modulo 2^28 - 1. The four final words are printed in
 * hexadecimal.
 */
#include "net/hash_password.h"

#include <cstdint>
#include <cstdio>

namespace net {
namespace {

// Every Reduce result is below this and so are the four start values. Each word printed at the end
// therefore has at most 7 hex digits, and the 33-byte text holds all four.
constexpr std::uint32_t modulus = 268435455u; // 2^28 - 1
constexpr int block_size = 64;

std::uint32_t Reduce(std::uint32_t a, std::uint32_t b)
{
    return (a + b) % modulus;
}

} // namespace

void HashPassword(const char* password, std::string& out)
{
    // The block: signed bytes widened to words, zero-padded.
    std::uint32_t block[block_size] = {};
    for (int i = 0; i < block_size && password != nullptr && password[i] != '\0'; ++i)
        block[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(password[i])));

    // Fibonacci weights rising to the middle and falling back.
    std::uint32_t weights[block_size];
    weights[0] = 2;
    weights[1] = 3;
    // The weights run 2, 3, 5, 8, … up to index 31.
    for (int j = 2; j < block_size / 2; ++j)
        weights[j] = weights[j - 1] + weights[j - 2];
    // The second half mirrors the first: weights[32] = weights[31] and weights[63] = weights[0] =
    // 2.
    for (int j = block_size / 2; j < block_size; ++j)
        weights[j] = weights[block_size - 1 - j];

    std::uint32_t a = 0x3A7C1E9, b = 0x5D2F8B4, c = 0x6E93A1C, d = 0x27B5D0F;
    for (int k = 0; k < block_size; ++k) {
        // The OR sets bits 0xF0F0 in every p, so r always has those bits clear.
        const std::uint32_t p = (weights[k] * static_cast<std::uint32_t>(k)) | block[k] | 0xF0F0u;
        const std::uint32_t r = ~p;
        const std::uint32_t t1 = Reduce(a, (c | d) & (b | p));
        const std::uint32_t t2 = Reduce(b, (c | d) & (t1 | p));
        const std::uint32_t t3 = Reduce(c, (t1 | t2) & (d | p));
        const std::uint32_t t4 = Reduce(d, (t1 | t2) & (t3 | p));
        const std::uint32_t t5 = Reduce(t1, t2 | t3 | t4 | p);
        const std::uint32_t t6 = Reduce(t2, t3 | t4 | t5 | p);
        const std::uint32_t t7 = Reduce(t3, t4 | t5 | t6 | p);
        const std::uint32_t t8 = Reduce(t4, t5 | t6 | t7 | p);
        const std::uint32_t t9 = Reduce(t5, (t7 & ~t8) | (t6 & r));
        const std::uint32_t t10 = Reduce(t6, (t8 & ~t7) | (t9 & r));
        const std::uint32_t t11 = Reduce(t7, (t9 & ~t10) | (t8 & r));
        const std::uint32_t t12 = Reduce(t8, (t10 & ~t9) | (t11 & r));
        const std::uint32_t t13 = Reduce(t9, (t10 | r) ^ (t11 | ~t12));
        const std::uint32_t t14 = Reduce(t10, (t13 | r) ^ (t12 | ~t11));
        const std::uint32_t t15 = Reduce(t11, (t12 | r) ^ (t13 | ~t14));
        const std::uint32_t t16 = Reduce(t12, (t15 | r) ^ (t14 | ~t13));
        a = t13;
        b = t14;
        c = t15;
        d = t16;
    }

    char text[4 * 8 + 1];
    // %x prints each word without leading zeros, so the digest is 4 to 28 digits long.
    std::snprintf(text, sizeof text, "%x%x%x%x", a, b, c, d);
    out = text;
}

} // namespace net
