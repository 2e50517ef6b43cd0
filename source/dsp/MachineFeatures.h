#pragma once

// Whether this processor runs AVX2 code. Read when the program loads, before
// any block: the machine does not change under us, and the audio thread only
// reads a flag.
namespace machine
{
#if defined(__x86_64__) || defined(__i386__)
inline const bool hasAvx2 = __builtin_cpu_supports ("avx2");
#else
inline constexpr bool hasAvx2 = false;
#endif
} // namespace machine
