#pragma once

#include <cstdint>

// The Mandarin reading table generated at build time (see MakeReadingTable.cpp). Code point c has the
// reading set kBlocks[kPageBlock[c >> 8] * 256 + (c & 0xFF)] when c >> 8 < kPageCount, else none (set 0);
// set s is the syllables kSetSyllables[kSetStart[s] .. kSetStart[s + 1]), whose first letters are the
// bits of kSetInitials[s] ('a' is bit 0); syllable y is kSyllableText[kSyllableStart[y] .. kSyllableStart[y + 1]),
// toneless, ü written as v.
namespace jnh::store::readings::table {

extern const char kSyllableText[];
extern const std::uint16_t kSyllableStart[];
extern const unsigned kPageCount;
extern const std::uint16_t kPageBlock[];
extern const std::uint16_t kBlocks[];
extern const std::uint32_t kSetStart[];
extern const std::uint16_t kSetSyllables[];
extern const std::uint32_t kSetInitials[];

} // namespace jnh::store::readings::table
