/*
 * Keeps one process-wide flag for whether the AVX2 kernel copies run. It starts from the processor
 * check unless VR_KERNEL_BUILD is "baseline"; ForceKernelBuild overwrites it and UseAvx2Build
 * reads it.
 */
#include "effects/kernel_dispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool ProcessorHasAvx2() {
#if VR_AVX2_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Whether the AVX2 copies run. Benchmarks compare the builds by setting
// VR_KERNEL_BUILD before the program starts.
std::atomic<bool>& Avx2Chosen() {
    static std::atomic<bool> chosen = [] {
        const char* asked = std::getenv("VR_KERNEL_BUILD");
        const bool baseline = asked != nullptr && std::strcmp(asked, "baseline") == 0;
        return !baseline && ProcessorHasAvx2();
    }();
    return chosen;
}

}  // namespace

bool ForceKernelBuild(KernelBuild build) {
    static const bool available = ProcessorHasAvx2();
    const bool avx2 = build != kBaseline && available;
    Avx2Chosen().store(avx2, std::memory_order_relaxed);
    // Only a request for kAvx2 can fail: kAuto without AVX2 stores false yet returns true.
    return build != kAvx2 || avx2;
}

bool UseAvx2Build() { return Avx2Chosen().load(std::memory_order_relaxed); }
