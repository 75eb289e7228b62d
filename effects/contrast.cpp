// Contrast. The measuring pass keeps the exact summation order of the mean
// (rows from the last to the first, samples from the last to the first, each
// row sum divided by the width before it is added), because the mean decides
// the ends and a different rounding could move a byte. Rows are independent
// until their sums are added, so several rows are summed side by side, which
// keeps the floating-point adder busy without changing any sum; the AVX2
// build also computes the luminances four at a time before summing them.
// Auto needs no mean and skips it; in the AVX2 build it scans the rows in
// integer luminance and measures in doubles only the rows that hold the
// extremes. A color picture under a Level first takes its mean from that
// integer scan, with a bound on its distance from the exact one, and is
// measured in the fixed order only when the bound leaves a byte of the map
// in doubt. The mapping pass goes through a fixed-point line when one
// reproduces the 256-entry table exactly, and through the table otherwise.
#include "effects/contrast.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "effects/kernel_dispatch.h"

#if VR_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

// What the measuring pass finds: the lowest, highest and mean sample.
struct Measure {
    double lowest;
    double highest;
    double mean;
};

// A fixed-point form of the byte map: clamp((byte * scale - offset) >>
// shift) to 0..255. The products stay below 2^30.
struct LinearMap {
    int32_t scale;
    int32_t offset;
    int32_t shift;
};

inline int LinearMapByte(const LinearMap& f, int byte) {
    const int32_t t = (byte * f.scale - f.offset) >> f.shift;
    return t < 0 ? 0 : (t > 255 ? 255 : t);
}

// Looks for a fixed-point form that gives every one of the 256 entries of
// `map`, which rises linearly from 0 to 255 between the two ends. For each
// trial scale, every entry bounds the offset from one or both sides; the
// offset picked within the bounds is then checked against the whole table.
// A false result (for example a stretch too steep for the precision) leaves
// the table to do the mapping.
bool FindLinearMap(const uint8_t* map, double step, LinearMap* f) {
    if (!(step > 0.0)) return false;
    const double slope = 1.0 / step;  // output levels per input level
    if (slope > 16384.0) return false;
    int shift = 22;
    while (shift > 0 && slope * 256.0 * (double)(1 << shift) >= 1073741824.0) --shift;
    const double scaled = slope * (double)(1 << shift);
    for (int64_t scale = (int64_t)scaled - 2; scale <= (int64_t)scaled + 3; ++scale) {
        if (scale <= 0) continue;
        const int64_t one = (int64_t)1 << shift;
        int64_t low = INT64_MIN, high = INT64_MAX;  // low < offset <= high
        for (int i = 0; i < 256; ++i) {
            const int64_t x = i * scale;
            // out(i) = clamp(floor((x - offset) / one)) must equal map[i]
            if (map[i] > 0) high = std::min(high, x - map[i] * one);
            if (map[i] < 255) low = std::max(low, x - (map[i] + 1) * one);
        }
        if (low >= high) continue;
        const int64_t offset = high;
        if (offset < -(int64_t)1 << 30 || offset > (int64_t)1 << 30) continue;
        const LinearMap trial{(int32_t)scale, (int32_t)offset, shift};
        bool same = true;
        for (int i = 0; i < 256 && same; ++i) same = LinearMapByte(trial, i) == map[i];
        if (same) {
            *f = trial;
            return true;
        }
    }
    return false;
}

// The same in 16-bit words, for gentler stretches: the byte and `fraction`
// make the word byte * 256 + fraction, whose product with `scale` keeps its
// high 16 bits; `offset` is taken off them, stopping at 0, and the rest is
// shifted right by `shift` and clamped to 0..255 as a signed 16-bit value
// (the vector form's unsigned saturating pack).
struct WordMap {
    uint16_t scale;
    uint16_t offset;
    uint8_t fraction;
    uint8_t shift;
};

inline int WordMapByte(const WordMap& f, int byte) {
    const uint32_t m = ((uint32_t)(byte << 8 | f.fraction) * f.scale) >> 16;
    const uint32_t t = (m > f.offset ? m - f.offset : 0) >> f.shift;
    const int16_t v = (int16_t)(uint16_t)t;
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Looks for a WordMap that gives every entry of `map`. Unclamped, the word
// form is floor((byte * 256 scale - offset') / 2^(16 + shift)) with
// offset' = offset * 2^16 - fraction * scale. For the finest shift that
// keeps the slope's scale within 16 bits and the two below it, and a few
// scales around the slope, every entry bounds offset' as in FindLinearMap;
// each fraction then gives the largest offset within the upper bound, and
// the first trial within both bounds that reproduces the table is taken.
// False for stretches steeper than 255 levels per level, or when no trial
// fits.
bool FindWordMap(const uint8_t* map, double step, WordMap* f) {
    if (!(step > 0.0)) return false;
    const double slope = 1.0 / step;
    if (!(slope * 256.0 < 65536.0)) return false;
    int finest = 0;
    while (finest < 7 && slope * (double)(1 << (9 + finest)) < 65536.0) ++finest;
    for (int shift = finest; shift >= 0 && shift >= finest - 2; --shift) {
        const int64_t one = (int64_t)1 << (16 + shift);
        const double scaled = slope * (double)(1 << (8 + shift));
        for (int64_t scale = (int64_t)scaled - 2; scale <= (int64_t)scaled + 3; ++scale) {
            if (scale <= 0 || scale > 65535) continue;
            int64_t low = INT64_MIN, high = INT64_MAX;  // low < offset' <= high
            for (int i = 0; i < 256; ++i) {
                const int64_t x = i * 256 * scale;
                if (map[i] > 0) high = std::min(high, x - map[i] * one);
                if (map[i] < 255) low = std::max(low, x - (map[i] + 1) * one);
            }
            if (low >= high) continue;
            for (int fraction = 0; fraction < 256; ++fraction) {
                const int64_t offset = (high + fraction * scale) >> 16;
                if (offset < 0 || offset > 65535 || offset * 65536 - fraction * scale <= low) {
                    continue;
                }
                const WordMap trial{(uint16_t)scale, (uint16_t)offset, (uint8_t)fraction,
                                    (uint8_t)shift};
                bool same = true;
                for (int i = 0; i < 256 && same; ++i) same = WordMapByte(trial, i) == map[i];
                if (same) {
                    *f = trial;
                    return true;
                }
            }
        }
    }
    return false;
}

#define VR_KERNEL_FILE "effects/contrast_kernels.h"
#include "effects/kernel_builds.h"

// The byte map of the ends r. When the ends coincide every byte is at or
// below the lower end or at or above the upper one, so the division by the
// zero step never runs.
void FillContrastMap(const ContrastRange& r, uint8_t* map) {
    const double step = r.range / 255.0;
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
}

// Whether the ends computed from every mean within `error` of the one that
// gave r map every byte as r does. With u = 2^-53: each end is a rounding
// of e(m) = (extreme - m) k + m (k <= 1), three roundings of values below
// 256, so within 2^-43 of it; e moves by at most |m - m'| between two
// means. So both ends stay within D = error + 2^-40 (the rest covers the
// two roundings and that of the comparisons here) of r's. A byte v at or
// below r.lower - D, or above r.lower + D, takes the same side of every
// such lower end, and likewise of the upper end. Between them the map is
// the truncation of q = fl(fl(v - lower) / step): the numerator moves by
// at most D + 2^-44, the step by a factor within 1 +- rho with rho =
// (2 D + 2^-42) / range + 2^-51, and q (below 256) by less than Q = 2 ((D +
// 2^-42) / step + 256 rho) + 2^-38 when rho < 1/4. Where q - Q and q + Q
// have the same whole part, the byte does not move.
bool MapHoldsNear(const ContrastRange& r, double error) {
    const double d = error + 0x1p-40;
    const double step = r.range / 255.0;
    const double rho = (2.0 * d + 0x1p-42) / r.range + 0x1p-51;
    if (!(rho < 0.25)) return false;  // also a zero range
    const double q = 2.0 * ((d + 0x1p-42) / step + 256.0 * rho) + 0x1p-38;
    for (int i = 0; i < 256; ++i) {
        const double v = i;
        if (v <= r.lower - d) continue;
        if (!(v > r.lower + d)) return false;
        if (v >= r.upper + d) continue;
        if (!(v < r.upper - d)) return false;
        const double t = (v - r.lower) / step;
        if (std::floor(std::max(t - q, 0.0)) != std::floor(t + q)) return false;
    }
    return true;
}

// The map of a color picture under a Level from an estimated mean, without
// summing the double luminances in their fixed order: the exact extremes
// and the sum of the integer luminances L = 299 R + 587 G + 114 B come
// from one integer scan, and the estimate is sum / (1000 width height).
// False (the caller then measures the exact mean) where the estimate is
// not close enough to settle every byte, or the build has no scan.
//
// How far the exact mean can be from the estimate, with u = 2^-53: a
// pixel's double luminance (three products by rounded weights and two
// sums, each a relative error of at most u) is within 4.01 u * 255 <
// 2^-43 of L / 1000, and so is their real mean from the L mean. The exact
// mean sums w nonnegative values per row (w - 1 roundings), divides, sums
// h rows and divides: a relative error below 1.01 (w + h + 2) u, under
// (w + h + 2) 2^-44 for a mean below 256. The estimate is one rounding
// (2^-45) from the L mean, the sum and 1000 w h being exact below 2^53.
bool EstimatedColorMap(uint8_t** rows, int width, int height, int contrast, ContrastRange* r,
                       uint8_t* map) {
    Measure m;
    uint64_t lumaSum;
    if (!VR_KERNEL(MeasureColorExtremes)(rows, width, height, &m, &lumaSum)) return false;
    const double pixels = (double)width * height;
    if (pixels >= 0x1p43 || lumaSum >= (uint64_t)1 << 53) return false;
    const double mean = (double)lumaSum / (1000.0 * pixels);
    const double error = 0x1p-42 + ((double)width + height + 2.0) * 0x1p-44;
    *r = ComputeContrastRange(m.lowest, m.highest, mean, contrast);
    if (!MapHoldsNear(*r, error)) return false;
    FillContrastMap(*r, map);
    return true;
}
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

ContrastRange MeasureContrastRange(uint8_t** rows, int width, int height, bool gray, int contrast) {
    // Auto (and the negative values taken as Auto) uses the extremes alone.
    const bool needMean = contrast > 1;
    const Measure m = VR_KERNEL(MeasurePicture)(rows, width, height, gray, needMean);
    return ComputeContrastRange(m.lowest, m.highest, m.mean, contrast);
}

void ApplyContrast(uint8_t** rows, int width, int height, bool gray, int contrast) {
    // An empty picture has no mean (it would be 0 / 0).
    if (contrast == 0 || rows == nullptr || width <= 0 || height <= 0) return;
    // A color picture under a Level takes the map of an estimated mean
    // when that settles every byte (nearly always): the same map as the
    // exact mean gives, at the cost of an integer scan.
    ContrastRange r;
    uint8_t map[256];
    if (gray || contrast <= 1 || !EstimatedColorMap(rows, width, height, contrast, &r, map)) {
        r = MeasureContrastRange(rows, width, height, gray, contrast);
        FillContrastMap(r, map);
    }
    const double step = r.range / 255.0;

    const int n = gray ? width : 3 * width;
    WordMap w;
    LinearMap f;
    if (FindWordMap(map, step, &w)) {
        VR_KERNEL(MapPictureWords)(rows, n, height, w);
    } else if (FindLinearMap(map, step, &f)) {
        VR_KERNEL(MapPictureLinear)(rows, n, height, f);
    } else {
        VR_KERNEL(MapPicture)(rows, n, height, map);
    }
}
