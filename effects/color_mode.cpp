// Color modes, applied row by row (the sepias and Mono Color split each row
// into color planes, block by block, so that their arithmetic vectorises in
// 16-bit lanes; the AVX2 build of Natural Sepia takes eight pixels at a
// time in 32-bit lanes instead); the integer families (Fade, the sepias,
// Negative) are fixed point with shifts, Vivid is the double-precision HSV
// round trip, estimated in floats where the estimate cannot truncate
// differently, with the parts that depend only on a pixel's largest and
// smallest byte read from tables, and Mono Color uses an exact integer form
// of its double luminance.
#include "effects/color_mode.h"

#include <algorithm>
#include <memory>
#include <new>

#include "effects/kernel_dispatch.h"

#if VR_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

// What Vivid x1..x4 need per pixel that depends only on its largest and
// smallest byte, indexed by largest * 256 + smallest: the boosted saturation
// S' and the new smallest byte P, computed by the HSV steps themselves.
struct VividTables {
    double unit[256];  // byte / 255.0
    double saturation[4][256 * 256];
    int32_t low[4][256 * 256];  // 32 bits, so that eight can be gathered at once
};

void FillVividTables(VividTables& t) {
    static constexpr double kBoosts[4] = {0.1, 0.2, 0.3, 0.4};
    for (int i = 0; i < 256; ++i) t.unit[i] = i / 255.0;
    for (int k = 0; k < 4; ++k) {
        for (int hi = 1; hi < 256; ++hi) {
            for (int lo = 0; lo < hi; ++lo) {
                const double v = t.unit[hi];
                const double s = (v - t.unit[lo]) / v;
                double s2 = s + s * kBoosts[k];
                if (s2 > 1.0) s2 = 1.0;
                t.saturation[k][hi * 256 + lo] = s2;
                t.low[k][hi * 256 + lo] = (uint8_t)(int)(((1.0 - s2) * v) * 255.0);
            }
        }
    }
}

// Filled once, on the first Vivid picture (3 MB, about a millisecond),
// in static storage: far too large for a thread's stack.
const VividTables& GetVividTables() {
    static VividTables tables;
    static const bool filled = (FillVividTables(tables), true);
    (void)filled;
    return tables;
}

#define VR_KERNEL_FILE "effects/color_mode_kernels.h"
#include "effects/kernel_builds.h"
}  // namespace

int MonoLuminance(int red, int green, int blue) {
    using namespace base;
    return (int)(((double)red * kMonoRed + (double)green * kMonoGreen) + (double)blue * kMonoBlue);
}

void ApplyColorMode(uint8_t** rows, int width, int height, int colorMode, PackedColor monoColor) {
    if (rows == nullptr || width <= 0 || height <= 0) return;
    if (colorMode < kColorVivid1 || colorMode > kColorNegative) return;
    VR_KERNEL(RecolorPicture)(rows, width, height, colorMode, monoColor);
}
