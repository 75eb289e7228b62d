// Contrast. The measuring pass keeps the exact summation order of the mean
// (rows from the last to the first, samples from the last to the first, each
// row sum divided by the width before it is added), because the mean decides
// the ends and a different rounding could move a byte. Rows are independent
// until their sums are added, so four rows are summed side by side, which
// keeps the floating-point adder busy without changing any sum. The mapping
// pass goes through a 256-entry table.
#include "effects/contrast.h"

namespace {

struct Measure {
    double lowest;
    double highest;
    double mean;
};

// Gray samples are bytes: every partial sum of a row is an integer far below
// 2^53, so an integer sum converts to the same double as a double sum would.
Measure MeasureGray(uint8_t** rows, int width, int height) {
    int lowest = 255, highest = 0;
    double total = 0.0;
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* p = rows[y];
        uint64_t sum = 0;
        int lo = 255, hi = 0;
        for (int x = 0; x < width; ++x) {
            const int v = p[x];
            sum += (uint64_t)v;
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        lowest = lo < lowest ? lo : lowest;
        highest = hi > highest ? hi : highest;
        total += (double)sum / width;
    }
    return {(double)lowest, (double)highest, total / height};
}

struct LumaTables {
    double red[256], green[256], blue[256];
};

// Luminance of one pixel: (G * 0.587 + R * 0.299) + B * 0.114, the products
// read from tables that hold exactly the same doubles.
inline double PixelLuma(const LumaTables& t, const uint8_t* q) {
    return (t.green[q[1]] + t.red[q[0]]) + t.blue[q[2]];
}

// Color pictures are measured by luminance. The lowest luminance is searched
// from 1.0 and the highest from 0.0, so the lower end of a color picture is
// never above 1.
Measure MeasureColor(uint8_t** rows, int width, int height) {
    LumaTables t;
    for (int i = 0; i < 256; ++i) {
        t.red[i] = i * 0.299;
        t.green[i] = i * 0.587;
        t.blue[i] = i * 0.114;
    }
    double lo[4] = {1.0, 1.0, 1.0, 1.0};
    double hi[4] = {0.0, 0.0, 0.0, 0.0};
    double total = 0.0;
    int y = height - 1;
    for (; y >= 3; y -= 4) {
        const uint8_t* p[4] = {rows[y], rows[y - 1], rows[y - 2], rows[y - 3]};
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int x = width - 1; x >= 0; --x) {
            for (int k = 0; k < 4; ++k) {
                const double l = PixelLuma(t, p[k] + 3 * x);
                sum[k] += l;
                lo[k] = l < lo[k] ? l : lo[k];
                hi[k] = l > hi[k] ? l : hi[k];
            }
        }
        for (int k = 0; k < 4; ++k) total += sum[k] / width;
    }
    for (; y >= 0; --y) {
        const uint8_t* p = rows[y];
        double sum = 0.0;
        for (int x = width - 1; x >= 0; --x) {
            const double l = PixelLuma(t, p + 3 * x);
            sum += l;
            lo[0] = l < lo[0] ? l : lo[0];
            hi[0] = l > hi[0] ? l : hi[0];
        }
        total += sum / width;
    }
    Measure m{lo[0], hi[0], total / height};
    for (int k = 1; k < 4; ++k) {
        m.lowest = lo[k] < m.lowest ? lo[k] : m.lowest;
        m.highest = hi[k] > m.highest ? hi[k] : m.highest;
    }
    return m;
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

void ApplyContrast(uint8_t** rows, int width, int height, bool gray, int contrast) {
    // An empty picture has no mean (it would be 0 / 0).
    if (contrast == 0 || rows == nullptr || width <= 0 || height <= 0) return;

    const Measure m = gray ? MeasureGray(rows, width, height) : MeasureColor(rows, width, height);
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
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int i = 0; i < n; ++i) p[i] = map[p[i]];
    }
}
