// Color modes. Every mode is one loop over the pixels of a row; the integer
// families (Fade, the sepias, Negative) are fixed point with shifts, Vivid is
// double precision exactly as the HSV round trip below spells it, and Mono
// Color uses an exact integer form of its double luminance.
#include "effects/color_mode.h"

#include <cmath>

#include "effects/cpu_dispatch.h"

namespace {
namespace base {
#include "effects/color_mode_kernels.inc"
}  // namespace base

#if VR_AVX2_BUILD
VR_BEGIN_AVX2
namespace avx2 {
#include "effects/color_mode_kernels.inc"
}  // namespace avx2
VR_END_AVX2
#endif
}  // namespace

int MonoLuminance(int red, int green, int blue) {
    using namespace base;
    return (int)(((double)red * kMonoRed + (double)green * kMonoGreen) + (double)blue * kMonoBlue);
}

void ApplyColorMode(uint8_t** rows, int width, int height, int colorMode, PackedColor monoColor) {
    if (rows == nullptr || width <= 0 || height <= 0) return;
    if (colorMode < kColorVivid1 || colorMode > kColorNegative) return;
#if VR_AVX2_BUILD
    if (UseAvx2Build()) {
        avx2::RecolorPicture(rows, width, height, colorMode, monoColor);
        return;
    }
#endif
    base::RecolorPicture(rows, width, height, colorMode, monoColor);
}
