// Choosing between the two builds of the pixel kernels: the baseline x86-64
// build, and the same source compiled for AVX2, chosen at run time when the
// processor has it. The kernels are integer (or double with contraction
// off), so both builds give the same bytes; the AVX2 one only runs wider.
//
// A kernel file is compiled twice by effects/kernel_builds.h, as namespace
// base and as namespace avx2; a call goes through VR_KERNEL(name), which
// picks the copy the current choice asks for.
#pragma once

// Whether the Windows programs carry the AVX2 copies. MinGW's GCC does not
// keep 32-byte stack slots aligned for spilled vector registers, so AVX2
// code there is safe only when the assembler makes every aligned vector
// move unaligned; CMakeLists.txt sets this to 1 when it does.
#ifndef VR_AVX2_IN_WINDOWS_BUILD
#define VR_AVX2_IN_WINDOWS_BUILD 0
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    (!defined(_WIN32) || VR_AVX2_IN_WINDOWS_BUILD)
#define VR_AVX2_BUILD 1
#else
#define VR_AVX2_BUILD 0
#endif

enum KernelBuild { kBaseline, kAvx2, kAuto };

// Sets which build the kernels run from now on, for every thread: kAuto
// (the start, unless the environment variable VR_KERNEL_BUILD says
// "baseline" or "avx2") takes AVX2 where the processor has it. False when
// the build asked for cannot run here (no AVX2 copies in this program, or
// a processor without AVX2); the kernels then keep to the baseline build.
bool ForceKernelBuild(KernelBuild build);

// True when the kernels run their AVX2 copies.
bool UseAvx2Build();

// The copy of kernel `name` that the current choice runs, for example
// VR_KERNEL(BlurPicture)(rows, width, height, channels, blur).
#define VR_KERNEL(name) (UseAvx2Build() ? avx2::name : base::name)
