// Contrast. The measuring pass keeps the exact summation order of the mean
// (rows from the last to the first, samples from the last to the first, each
// row sum divided by the width before it is added), because the mean decides
// the ends and a different rounding could move a byte. Rows are independent
// until their sums are added, so four rows are summed side by side, which
// keeps the floating-point adder busy without changing any sum. The mapping
// pass goes through a 256-entry table.
#include "effects/contrast.h"

#include "effects/cpu_dispatch.h"

namespace {

// What the measuring pass finds: the lowest, highest and mean sample.
struct Measure {
    double lowest;
    double highest;
    double mean;
};

namespace base {
#include "effects/contrast_kernels.inc"
}  // namespace base

#if VR_AVX2_BUILD
VR_BEGIN_AVX2
namespace avx2 {
#include "effects/contrast_kernels.inc"
}  // namespace avx2
VR_END_AVX2
#endif
}  // namespace

ContrastRange ComputeContrastRange(double lowest, double highest, double mean, int contrast) {
    ContrastRange r;
    if (contrast <= 1) {
        r.lower = lowest;
        r.upper = highest;
    } else {
        static constexpr double kShrink[6] = {0.875, 0.75, 0.625, 0.5, 0.375, 0.25};
        const double k = contrast <= 7 ? kShrink[contrast - 2] : 0.25;
        r.lower = (lowest - mean) * k + mean;
        r.upper = (highest - mean) * k + mean;
    }
    r.range = r.upper - r.lower;
    return r;
}

void ApplyContrast(uint8_t** rows, int width, int height, bool gray, int contrast) {
    // An empty picture has no mean (it would be 0 / 0).
    if (contrast == 0 || rows == nullptr || width <= 0 || height <= 0) return;

#if VR_AVX2_BUILD
    const bool avx2Build = UseAvx2Build();
    const Measure m = avx2Build ? avx2::MeasurePicture(rows, width, height, gray)
                                      : base::MeasurePicture(rows, width, height, gray);
#else
    const Measure m = base::MeasurePicture(rows, width, height, gray);
#endif
    const ContrastRange r = ComputeContrastRange(m.lowest, m.highest, m.mean, contrast);
    const double step = r.range / 255.0;

    // When the ends coincide every byte is at or below the lower end or at
    // or above the upper one, so the division by the zero step never runs.
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        const double v = i;
        if (v <= r.lower) {
            map[i] = 0;
        } else if (v >= r.upper) {
            map[i] = 255;
        } else {
            map[i] = (uint8_t)(int)((v - r.lower) / step);
        }
    }

    const int n = gray ? width : 3 * width;
#if VR_AVX2_BUILD
    if (avx2Build) {
        avx2::MapPicture(rows, n, height, map);
        return;
    }
#endif
    base::MapPicture(rows, n, height, map);
}
