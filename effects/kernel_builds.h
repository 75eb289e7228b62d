// Compiles the kernel file named by VR_KERNEL_FILE twice: as namespace base
// for any x86-64, and, where effects/kernel_dispatch.h allows it, as
// namespace avx2 for processors with AVX2 (elsewhere avx2 names the base
// copy, so VR_KERNEL needs no condition). Inside the file VR_KERNEL_AVX2
// tells which build it is in. Include this inside the caller's anonymous
// namespace, after effects/kernel_dispatch.h and after defining
// VR_KERNEL_FILE; it is included once per kernel file, so it has no include
// guard.
#ifndef VR_AVX2_BUILD
#error "effects/kernel_dispatch.h must come first"
#endif

namespace base {
#define VR_KERNEL_AVX2 0
#include VR_KERNEL_FILE
#undef VR_KERNEL_AVX2
}  // namespace base

#if VR_AVX2_BUILD
// GCC takes the target from its own pragma; clang ignores that pragma and
// needs the attribute on every function instead.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define VR_KERNEL_AVX2 1
#include VR_KERNEL_FILE
#undef VR_KERNEL_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
namespace avx2 = base;
#endif

#undef VR_KERNEL_FILE
