// The host thread's floating-point rounding mode, read and set as fegetround and fesetround do.
// On x86-64 with GCC or clang they are the coprocessor's control word and SSE's MXCSR, set here
// directly: the C library keeps those two functions in its maths library, which the program
// otherwise need not load.
#pragma once

#include <cfenv>

namespace pc {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// FE_TONEAREST, FE_DOWNWARD, FE_UPWARD or FE_TOWARDZERO: the x87 control word's rounding bits.
inline int HostRounding() {
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control & 0xC00;
}

// Both units round by `mode` (one of the four), as fesetround leaves them.
inline void SetHostRounding(int mode) {
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~0xC00) | (mode & 0xC00));
  __asm__ volatile("fldcw %0" : : "m"(control));
  unsigned int sse = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(sse));
  sse = (sse & ~0x6000u) | (static_cast<unsigned int>(mode & 0xC00) << 3);
  __asm__ volatile("ldmxcsr %0" : : "m"(sse));
}

#else

inline int HostRounding() {
  return std::fegetround();
}
inline void SetHostRounding(int mode) {
  std::fesetround(mode);
}

#endif

}  // namespace pc
