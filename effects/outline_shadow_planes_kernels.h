// The plane kernels of the outline-and-shadow effect that vectorise well
// only with the shuffles of newer x86 processors (the interleaved red, green,
// blue bytes), included twice by effects/outline_shadow_planes.cpp: once for
// the baseline processor and once compiled for AVX2
// (effects/kernel_builds.h). No includes here.

// The luminance of a row of color pixels, in integers: see kLumaRed.
void LumaRowColor(const uint8_t* __restrict in, uint8_t* __restrict out, int width) {
    constexpr uint16_t redHigh = kLumaRed >> 13, redLow = kLumaRed & 8191;
    constexpr uint16_t greenHigh = kLumaGreen >> 13, greenLow = kLumaGreen & 8191;
    constexpr uint16_t blueHigh = kLumaBlue >> 13, blueLow = kLumaBlue & 8191;
    for (int x = 0; x < width; ++x) {
        const uint16_t red = in[3 * x], green = in[3 * x + 1], blue = in[3 * x + 2];
        const uint32_t high =
            (uint32_t)red * redHigh + (uint32_t)green * greenHigh + (uint32_t)blue * blueHigh;
        const uint32_t low =
            (uint32_t)red * redLow + (uint32_t)green * greenLow + (uint32_t)blue * blueLow;
        out[x] = (uint8_t)((high + (low >> 13)) >> 14);
    }
}

inline uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t Max(uint8_t a, uint8_t b) { return a < b ? b : a; }
inline uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
    return Max(Min(a, b), Min(Max(a, b), c));
}

// Interior of one output row of the median: columns 1 .. width-2 from the
// rows above, at and below. Each column of three is sorted; the median of the
// nine values is then the median of (largest column minimum, median of the
// column medians, smallest column maximum), which needs only minimum and
// maximum operations.
void MedianRowInterior(const uint8_t* __restrict above, const uint8_t* __restrict at,
                       const uint8_t* __restrict below, uint8_t* __restrict out, int width) {
    for (int x = 1; x < width - 1; ++x) {
        uint8_t a0 = above[x - 1], b0 = at[x - 1], c0 = below[x - 1];
        uint8_t a1 = above[x], b1 = at[x], c1 = below[x];
        uint8_t a2 = above[x + 1], b2 = at[x + 1], c2 = below[x + 1];
        uint8_t lo0 = Min(Min(a0, b0), c0), hi0 = Max(Max(a0, b0), c0), mid0 = Median3(a0, b0, c0);
        uint8_t lo1 = Min(Min(a1, b1), c1), hi1 = Max(Max(a1, b1), c1), mid1 = Median3(a1, b1, c1);
        uint8_t lo2 = Min(Min(a2, b2), c2), hi2 = Max(Max(a2, b2), c2), mid2 = Median3(a2, b2, c2);
        uint8_t maxLo = Max(Max(lo0, lo1), lo2);
        uint8_t minHi = Min(Min(hi0, hi1), hi2);
        out[x] = Median3(maxLo, Median3(mid0, mid1, mid2), minHi);
    }
}

// Outline test for `n` pixels whose window has the same count of values;
// `columns` holds the column sums from the pixel left of the first one.
template <int count>
void OutlineSpan(const uint16_t* __restrict columns, const uint8_t* __restrict own,
                 uint8_t* __restrict out, int n, int level) {
    // Sums reach 9 x 255 and `mean - level` stays within -256..511, so
    // 16-bit lanes hold every value.
    const int16_t shift = (int16_t)level;
    for (int i = 0; i < n; ++i) {
        const uint16_t sum = (uint16_t)(columns[i] + columns[i + 1] + columns[i + 2]);
        const int16_t limit = (int16_t)((int16_t)(sum / count) - shift);
        out[i] = (int16_t)own[i] < limit ? 0 : 255;
    }
}
