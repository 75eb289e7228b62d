// Choosing between the two builds of a pixel kernel: the baseline x86-64
// build, and the same source compiled for AVX2, chosen at run time when the
// processor has it. The kernels are integer (or double with contraction
// off), so both builds give the same bytes; the AVX2 one only runs wider.
//
// A kernel file is included twice, once in a namespace of its own under
// VR_BEGIN_AVX2 / VR_END_AVX2. The AVX2 build is left out for Windows, where
// GCC cannot keep 32-byte stack slots aligned for spilled vector registers.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define VR_AVX2_BUILD 1
#define VR_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VR_END_AVX2 _Pragma("GCC pop_options")
#else
#define VR_AVX2_BUILD 0
#endif

// True when the AVX2 build exists and this processor can run it.
inline bool UseAvx2Build() {
#if VR_AVX2_BUILD
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
