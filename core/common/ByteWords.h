#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Looking at text eight bytes at a time, as one little-endian word: the
// first byte is the word's lowest.
namespace zentrol::ByteWords {

constexpr uint64_t ones = 0x0101010101010101ull;
constexpr uint64_t highs = 0x8080808080808080ull;

inline uint64_t wordAt(std::string_view text, size_t at)
{
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    return word;
}

// The high bit of each byte that is an upper-case ASCII letter, in a word of
// ASCII bytes: w + (0x80 - 'A')… sets a byte's high bit when the byte is 'A'
// or above and w + (0x80 - 'Z' - 1)… when it is above 'Z', neither carrying
// into the next byte.
constexpr uint64_t upperCaseLetters(uint64_t word)
{
    return (word + ones * (0x80 - 'A')) & ~(word + ones * (0x80 - 'Z' - 1)) & highs;
}

// The high bit of each byte of the word that is `byte`, exact for every
// byte: nothing carries from one byte into the next.
constexpr uint64_t bytesEqual(uint64_t word, char byte)
{
    constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ (ones * static_cast<unsigned char>(byte));
    return ~(((x & lows) + lows) | x | lows);
}

// Calls `look(word, at, keep)` for the words of `text`, which has eight
// bytes or more, from `from` on, until it returns false; false then. The
// last word covers the rest: `keep` marks the bytes of a word that no word
// before it covered.
template <class Look>
bool eachWord(std::string_view text, size_t from, Look&& look)
{
    size_t at = from;
    for (; at + 8 <= text.size(); at += 8)
        if (!look(wordAt(text, at), at, ~uint64_t{0})) return false;
    if (at >= text.size()) return true;
    const size_t last = text.size() - 8;
    return look(wordAt(text, last), last, ~uint64_t{0} << (8 * (at - last)));
}

// Whether `holds` is true of a word of `text`, which has eight bytes or
// more; the last word covers the rest, some of it a second time.
template <class Holds>
bool anyWord(std::string_view text, Holds&& holds)
{
    return !eachWord(text, 0, [&](uint64_t word, size_t, uint64_t) { return !holds(word); });
}

}  // namespace zentrol::ByteWords
