// The plane kernels of the outline-and-shadow effect that vectorise well
// only with the shuffles of newer x86 processors (the interleaved red, green,
// blue bytes), included twice by effects/outline_shadow_planes.cpp: once for
// the baseline processor and once compiled for AVX2
// (effects/kernel_builds.h). No includes here.

constexpr uint16_t kRedHigh = kLumaRed >> 13, kRedLow = kLumaRed & 8191;
constexpr uint16_t kGreenHigh = kLumaGreen >> 13, kGreenLow = kLumaGreen & 8191;
constexpr uint16_t kBlueHigh = kLumaBlue >> 13, kBlueLow = kLumaBlue & 8191;

#if VR_KERNEL_AVX2
// The luminance of the first pixels of a row, 32 at a time, as the scalar
// loop computes it; returns how many are done. Every weight part is below
// 2^15, so (red, green) and (blue, 0) go into word pairs that one
// multiply-add turns into red * R + green * G and blue * B in 32 bits. Each
// half of a register takes four pixels (12 bytes) of its own load.
int LumaPiecesAvx2(const uint8_t* in, uint8_t* out, int width) {
    const __m256i redGreen = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1));
    const __m256i blue = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1));
    const __m256i highRG = _mm256_set1_epi32(kRedHigh | (kGreenHigh << 16));
    const __m256i lowRG = _mm256_set1_epi32(kRedLow | (kGreenLow << 16));
    const __m256i highB = _mm256_set1_epi32(kBlueHigh);
    const __m256i lowB = _mm256_set1_epi32(kBlueLow);
    // Eight luminances in 32-bit lanes: pixels p..p+3 low, p+4..p+7 high.
    auto eight = [&](const uint8_t* p) {
        const __m256i bytes = _mm256_setr_m128i(_mm_loadu_si128((const __m128i*)p),
                                                _mm_loadu_si128((const __m128i*)(p + 12)));
        const __m256i rg = _mm256_shuffle_epi8(bytes, redGreen);
        const __m256i b = _mm256_shuffle_epi8(bytes, blue);
        const __m256i high =
            _mm256_add_epi32(_mm256_madd_epi16(rg, highRG), _mm256_madd_epi16(b, highB));
        const __m256i low =
            _mm256_add_epi32(_mm256_madd_epi16(rg, lowRG), _mm256_madd_epi16(b, lowB));
        return _mm256_srli_epi32(_mm256_add_epi32(high, _mm256_srli_epi32(low, 13)), 14);
    };
    // After the packs the groups of four pixels (group k: pixels 4k..4k+3)
    // stand in the order 0, 2, 4, 6, 1, 3, 5, 7; the permutation puts them
    // back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    // The last load of a step reads 16 bytes from pixel x + 28 on, 4 bytes
    // past the step's 32 pixels.
    for (; x + 34 <= width; x += 32) {
        const uint8_t* p = in + 3 * (size_t)x;
        // The pass waits on memory otherwise (prefetching never faults).
        _mm_prefetch((const char*)p + 4096, _MM_HINT_T0);
        _mm_prefetch((const char*)p + 4096 + 64, _MM_HINT_T0);
        const __m256i words0 = _mm256_packus_epi32(eight(p), eight(p + 24));
        const __m256i words1 = _mm256_packus_epi32(eight(p + 48), eight(p + 72));
        const __m256i bytes = _mm256_packus_epi16(words0, words1);
        _mm256_storeu_si256((__m256i*)(out + x), _mm256_permutevar8x32_epi32(bytes, order));
    }
    return x;
}
#endif

// The luminance of a row of color pixels, in integers: see kLumaRed.
void LumaRowColor(const uint8_t* __restrict in, uint8_t* __restrict out, int width) {
    int x = 0;
#if VR_KERNEL_AVX2
    x = LumaPiecesAvx2(in, out, width);
#endif
    for (; x < width; ++x) {
        const uint16_t red = in[3 * x], green = in[3 * x + 1], blue = in[3 * x + 2];
        const uint32_t high =
            (uint32_t)red * kRedHigh + (uint32_t)green * kGreenHigh + (uint32_t)blue * kBlueHigh;
        const uint32_t low =
            (uint32_t)red * kRedLow + (uint32_t)green * kGreenLow + (uint32_t)blue * kBlueLow;
        out[x] = (uint8_t)((high + (low >> 13)) >> 14);
    }
}

// Paints the color pixels of a piece whose marks byte is 0 with the color
// whose 16 pixels `pattern` holds, and returns how many pixels it looked
// at; the caller paints the rest. The AVX2 build looks at 32 marks at a
// time: none marked is skipped, all marked are copied over, and otherwise
// each 16 pixels take the color where their marks, spread to the three
// bytes of each pixel, say so. The baseline build leaves every pixel to the
// caller.
int PaintMarkedColor(uint8_t* pixels, const uint8_t* marks, int n, const uint8_t* pattern) {
    int x = 0;
#if VR_KERNEL_AVX2
    const __m128i spread[3] = {
        _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
        _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
    __m128i color[3];
    for (int k = 0; k < 3; ++k) color[k] = _mm_loadu_si128((const __m128i*)(pattern + 16 * k));
    // 16 pixels from pixel i, `marked` holding 0xFF at their marked ones.
    auto paint16 = [&](int i, __m128i marked, int bits) {
        __m128i* p = (__m128i*)(pixels + 3 * (size_t)i);
        for (int k = 0; k < 3; ++k) {
            const __m128i v = bits == 0xFFFF ? color[k]
                                             : _mm_blendv_epi8(_mm_loadu_si128(p + k), color[k],
                                                               _mm_shuffle_epi8(marked, spread[k]));
            _mm_storeu_si128(p + k, v);
        }
    };
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 32 <= n; x += 32) {
        const __m256i marked =
            _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i*)(marks + x)), zero);
        const uint32_t bits = (uint32_t)_mm256_movemask_epi8(marked);
        if (bits == 0) continue;
        if (bits & 0xFFFF) paint16(x, _mm256_castsi256_si128(marked), (int)(bits & 0xFFFF));
        if (bits >> 16) paint16(x + 16, _mm256_extracti128_si256(marked, 1), (int)(bits >> 16));
    }
#else
    (void)pixels, (void)marks, (void)n, (void)pattern;
#endif
    return x;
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
#if VR_KERNEL_AVX2
// The first pixels of OutlineSpan, 32 at a time, in 16-bit lanes throughout;
// returns how many are done. The mean is the high half of the sum times
// R = ceil(65536 / count). For the counts here count * R = 65536 + 2, so
// for sums up to count * 255 the product exceeds sum / count by at most
// 2 * 255 / 65536, less than the 1 / count that separates a fraction from
// the next whole mean: it truncates to the same integer as the division.
template <int count>
int OutlineSpanAvx2(const uint16_t* columns, const uint8_t* own, uint8_t* out, int n,
                    int16_t shift) {
    constexpr int kReciprocal = (65536 + count - 1) / count;
    static_assert(count * kReciprocal == 65536 + 2, "the error bound above");
    const __m256i reciprocal = _mm256_set1_epi16((short)kReciprocal);
    const __m256i level = _mm256_set1_epi16(shift);
    auto load = [&](int i) { return _mm256_loadu_si256((const __m256i*)(columns + i)); };
    // 0xFFFF where pixel i + k is darker than its limit.
    auto marked = [&](int i) {
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(load(i), load(i + 1)), load(i + 2));
        const __m256i limit = _mm256_sub_epi16(_mm256_mulhi_epu16(sum, reciprocal), level);
        const __m256i pixels = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(own + i)));
        return _mm256_cmpgt_epi16(limit, pixels);
    };
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i bytes =
            _mm256_permute4x64_epi64(_mm256_packs_epi16(marked(i), marked(i + 16)), 0xD8);
        _mm256_storeu_si256((__m256i*)(out + i), _mm256_xor_si256(bytes, _mm256_set1_epi8(-1)));
    }
    return i;
}
#endif

template <int count>
void OutlineSpan(const uint16_t* __restrict columns, const uint8_t* __restrict own,
                 uint8_t* __restrict out, int n, int level) {
    // Sums reach 9 x 255 and `mean - level` stays within -256..511, so
    // 16-bit lanes hold every value.
    const int16_t shift = (int16_t)level;
    int i = 0;
#if VR_KERNEL_AVX2
    i = OutlineSpanAvx2<count>(columns, own, out, n, shift);
#endif
    for (; i < n; ++i) {
        const uint16_t sum = (uint16_t)(columns[i] + columns[i + 1] + columns[i + 2]);
        const int16_t limit = (int16_t)((int16_t)(sum / count) - shift);
        out[i] = (int16_t)own[i] < limit ? 0 : 255;
    }
}
