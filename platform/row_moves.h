// Rows of pixels copied or filled with whole moves: 16, 8, 4, 2 or 1 bytes at a time, the last
// move of a row overlapping the one before it instead of finishing byte by byte. A row of the
// sprites and bars is a few to a few dozen bytes: a library memcpy or memset per row costs more
// than the row itself, and the compiler turns a plain byte loop into such a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

namespace row_moves {

// N bytes from `from` to `to` in one load and one store (a constant-size memcpy is one move).
template <std::size_t N>
inline void Move(std::uint8_t* to, const std::uint8_t* from) {
  std::uint8_t held[N];
  std::memcpy(held, from, N);
  std::memcpy(to, held, N);
}

// A row's 16-byte moves, each an explicit load and store of a vector register: a loop of
// constant-size memcpy calls would be merged back into one call of memcpy.
struct Block {
  std::uint64_t low, high;
};

inline Block Load(const std::uint8_t* from) {
  Block b;
  std::memcpy(&b, from, sizeof b);
  return b;
}

inline void Store(std::uint8_t* to, const Block& b) {
  std::memcpy(to, &b, sizeof b);
}

}  // namespace row_moves

// Copies `count` bytes; `to` and `from` do not overlap.
inline void CopyRow(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  using row_moves::Block;
  using row_moves::Load;
  using row_moves::Move;
  using row_moves::Store;
  if (count >= 16) {
    // The last block ends at the row's end; those before it are whole.
    const Block last = Load(from + count - 16);
    for (std::size_t i = 0; i + 16 < count; i += 16) Store(to + i, Load(from + i));
    Store(to + count - 16, last);
  } else if (count >= 8) {
    Move<8>(to, from);
    Move<8>(to + count - 8, from + count - 8);
  } else if (count >= 4) {
    Move<4>(to, from);
    Move<4>(to + count - 4, from + count - 4);
  } else if (count >= 2) {
    Move<2>(to, from);
    Move<2>(to + count - 2, from + count - 2);
  } else if (count == 1) {
    to[0] = from[0];
  }
}

// Fills `count` bytes with `value`.
inline void FillRow(std::uint8_t* to, std::uint8_t value, std::size_t count) {
  using row_moves::Block;
  using row_moves::Store;
  std::uint64_t word = value * 0x0101010101010101ULL;
  // An empty instruction that the compiler must take to change the word: a loop storing a value
  // it cannot see (clang sees 0 when erasing) is not one it turns back into a call of memset.
  __asm__("" : "+r"(word));
  if (count >= 16) {
    const Block block{word, word};
    for (std::size_t i = 0; i + 16 < count; i += 16) Store(to + i, block);
    Store(to + count - 16, block);
  } else if (count >= 8) {
    std::memcpy(to, &word, 8);
    std::memcpy(to + count - 8, &word, 8);
  } else if (count >= 4) {
    std::memcpy(to, &word, 4);
    std::memcpy(to + count - 4, &word, 4);
  } else if (count >= 2) {
    std::memcpy(to, &word, 2);
    std::memcpy(to + count - 2, &word, 2);
  } else if (count == 1) {
    to[0] = value;
  }
}

}  // namespace pc
