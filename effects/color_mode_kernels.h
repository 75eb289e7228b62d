// The color mode kernels, included twice by effects/color_mode.cpp: once
// for the baseline processor and once compiled for AVX2
// (effects/kernel_builds.h). No includes here.

// The single-precision weights of MonoLuminance, used as doubles. Each is a
// float, so each is an integer multiple of 2^-27 (red 40131100, green
// 78785808, blue 15300821 in that unit). The products with a byte and the two
// sums stay below 2^9 with at most 36 significant bits, so the double sum is
// exact and its truncation is the integer sum shifted right by 27.
constexpr double kMonoRed = 0.29899999499320984;
constexpr double kMonoGreen = 0.5870000123977661;
constexpr double kMonoBlue = 0.11400000005960464;
constexpr uint64_t kMonoRed27 = 40131100;
constexpr uint64_t kMonoGreen27 = 78785808;
constexpr uint64_t kMonoBlue27 = 15300821;
static_assert(kMonoRed * 134217728.0 == 40131100.0);
static_assert(kMonoGreen * 134217728.0 == 78785808.0);
static_assert(kMonoBlue * 134217728.0 == 15300821.0);

// Natural Sepia, in units of 2^-22: one row per output channel.
constexpr int32_t kNaturalSepia[3][3] = {
    {1648361, 3225419, 792723},
    {1463812, 2877292, 704643},
    {1140850, 2239758, 549453},
};

// Offsets added to Luma21 by Blue Sepia and Sepia x1..x3, in units of 2^-21.
constexpr int32_t kTintOffsets[4][3] = {
    {-24746394, 14784922, -11072963},
    {41964012, -5158994, -86570432},
    {83928024, -10317988, -173140864},
    {125892036, -15476982, -259711296},
};

// Saturation boost in HSV space, hue and value kept, without the six-way
// switch. The largest byte keeps its value (trunc(hi / 255.0 * 255.0) == hi
// for every byte) and the smallest becomes the table's P byte; only the
// middle byte needs the hue. Its hue fraction within the sector, y =
// (unit[mid] - unit[lo]) / d, is exactly the magnitude of the sector's hue
// quotient, because a difference of two table values changes only its sign
// when the operands swap. Each sector then adds y to its start (or takes it
// from the start of the next one), subtracts the whole part, and the middle
// byte comes from T (hue rising) or Q (hue falling) with the same roundings
// as the six-way HSV table. Ties come out the same either way: a middle byte
// equal to the largest gets V, and one equal to the smallest gets P.
// Returns the new middle byte of a pixel (meaningless for a gray one).
inline uint8_t VividMiddle(int R, int G, int B, int hi, int lo, int mid, const double* unit,
                           const double* saturation) {
    // Which HSV branch: red is tested first, then green, then blue.
    const bool rMax = R == hi;
    const bool gMax = !rMax && G == hi;
    const bool falling = rMax ? G < B : (gMax ? B < R : R < G);
    const double start = rMax ? (falling ? 6.0 : 0.0) : (gMax ? 2.0 : 4.0);
    const double whole = falling ? start - 1.0 : start;
    const double v = unit[hi];
    const double d = hi == lo ? 1.0 : v - unit[lo];  // gray: every byte is kept
    const double y = (unit[mid] - unit[lo]) / d;
    const double f = (start + (falling ? -y : y)) - whole;
    const double g = falling ? f : 1.0 - f;
    return (uint8_t)(int)(((1.0 - g * saturation[hi * 256 + lo]) * v) * 255.0);
}

// Both rising and falling, g is 1 - y in exact arithmetic, and S' * hi is
// (1 + boost) * (hi - lo) or, where S' is cut to 1, hi. So the middle byte
// is the truncation of hi - K * (hi - mid) with K = min(1 + boost,
// hi / (hi - lo)). That estimate, in floats, is within 1e-4 of the double
// result (K is within 2^-23 of its value relative to it, K * (hi - mid) is
// at most hi, each rounding after it at most 2^-24 of a value below 256,
// and the double steps add less than 1e-12). Where its fraction lies at
// least kVividMargin from a whole number, both truncate alike; the others
// (middle bytes on a whole number or near one) take the double steps.
constexpr float kVividMargin = 1.0f / 1024.0f;

// The doubtful middle bytes (a sixth to a tenth of a photo's pixels: with
// the boost a tenth or a fifth, every 10th or 5th step from the largest
// byte lands on a whole number) come from few distinct colors, so their
// double results are kept in a small direct-mapped cache: each entry holds
// a color (red << 16 | green << 8 | blue) above its byte. White is never
// doubtful, so the all-ones entry means empty. Without a cache (null) every
// one takes the double steps.
constexpr int kVividCacheBits = 14;
constexpr uint32_t kVividCacheEmpty = 0xFFFFFFFFu;

inline uint8_t ExactVividMiddle(int R, int G, int B, const double* unit, const double* saturation,
                                uint32_t* cache) {
    const int hi = R > G ? (R > B ? R : B) : (G > B ? G : B);
    const int lo = R < G ? (R < B ? R : B) : (G < B ? G : B);
    const int mid = R + G + B - hi - lo;
    if (cache == nullptr) return VividMiddle(R, G, B, hi, lo, mid, unit, saturation);
    const uint32_t color = (uint32_t)R << 16 | (uint32_t)G << 8 | (uint32_t)B;
    uint32_t& entry = cache[(color * 2654435761u) >> (32 - kVividCacheBits)];
    if (entry >> 8 == color) return (uint8_t)entry;
    const uint8_t m = VividMiddle(R, G, B, hi, lo, mid, unit, saturation);
    entry = color << 8 | m;
    return m;
}

// Writes the new bytes of one pixel in place, by the double steps.
inline void VividPixel(uint8_t* q, const double* unit, const double* saturation,
                       const int32_t* low) {
    const int R = q[0], G = q[1], B = q[2];
    const int rg = R > G ? R : G, rgLo = R < G ? R : G;
    const int hi = rg > B ? rg : B, lo = rgLo < B ? rgLo : B;
    const int mid = R + G + B - hi - lo;
    const uint8_t m = VividMiddle(R, G, B, hi, lo, mid, unit, saturation);
    const uint8_t l = (uint8_t)low[hi * 256 + lo];
    q[0] = R == hi ? (uint8_t)R : (R == lo ? l : m);
    q[1] = G == hi ? (uint8_t)G : (G == lo ? l : m);
    q[2] = B == hi ? (uint8_t)B : (B == lo ? l : m);
}

#if VR_KERNEL_AVX2
// Pixels 0..3 at q in the low 128-bit lane (bytes 0..11), pixels 4..7 in
// the high lane (bytes 12..23). Reads 28 bytes from q.
inline __m256i LoadPixels8(const uint8_t* q) {
    return _mm256_setr_m128i(_mm_loadu_si128((const __m128i*)q),
                             _mm_loadu_si128((const __m128i*)(q + 12)));
}

// Writes pixels 0..7 to q (24 bytes) from the first 12 bytes of each
// 128-bit lane of `out`. The low lane's 4 spare bytes land on bytes
// 12..15, which the high lane's 12 bytes then overwrite.
inline void StorePixels8(uint8_t* q, __m256i out) {
    const __m128i high = _mm256_extracti128_si256(out, 1);
    _mm_storeu_si128((__m128i*)q, _mm256_castsi256_si128(out));
    _mm_storel_epi64((__m128i*)(q + 12), high);
    const int32_t last = _mm_extract_epi32(high, 2);
    __builtin_memcpy(q + 20, &last, 4);
}

// Pixels 0..7 at q, in place, the table reads gathered. Reads 28 bytes
// from q and writes the first 24. A doubtful middle byte is looked up in
// the cache; the pixels whose color is not there keep the estimate, and
// their bits are returned (bit i for pixel i) with their original colors
// in `colors`, for the caller to correct.
inline unsigned VividPixels8(uint8_t* q, float gain, const int32_t* low, const uint32_t* cache,
                             uint32_t* colors) {
    const __m256i bytes = LoadPixels8(q);
    // Byte c of every pixel (c = 0, 1, 2) in the low byte of its lane.
    auto pick = [&](char c) {
        const __m128i lane = _mm_setr_epi8(c, -1, -1, -1, (char)(c + 3), -1, -1, -1, (char)(c + 6),
                                           -1, -1, -1, (char)(c + 9), -1, -1, -1);
        return _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(lane));
    };
    const __m256i R = pick(0), G = pick(1), B = pick(2);
    const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(R, G), B);
    const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(R, G), B);
    const __m256i mid =
        _mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(R, G), B), hi), lo);
    const __m256i pair = _mm256_add_epi32(_mm256_slli_epi32(hi, 8), lo);
    const __m256 hiFloat = _mm256_cvtepi32_ps(hi);
    const __m256 k = _mm256_min_ps(
        _mm256_set1_ps(gain), _mm256_div_ps(hiFloat, _mm256_cvtepi32_ps(_mm256_sub_epi32(hi, lo))));
    const __m256i l = _mm256_i32gather_epi32((const int*)low, pair, 4);
    const __m256 estimate =
        _mm256_sub_ps(hiFloat, _mm256_mul_ps(k, _mm256_cvtepi32_ps(_mm256_sub_epi32(hi, mid))));
    __m256i m = _mm256_cvttps_epi32(estimate);
    const __m256 fraction = _mm256_sub_ps(estimate, _mm256_cvtepi32_ps(m));
    const __m256 near =
        _mm256_or_ps(_mm256_cmp_ps(fraction, _mm256_set1_ps(kVividMargin), _CMP_LT_OQ),
                     _mm256_cmp_ps(fraction, _mm256_set1_ps(1.0f - kVividMargin), _CMP_GT_OQ));
    const __m256i end = _mm256_or_si256(_mm256_cmpeq_epi32(mid, hi), _mm256_cmpeq_epi32(mid, lo));
    const __m256i doubt = _mm256_andnot_si256(end, _mm256_castps_si256(near));
    // The cache is read for all eight pixels, doubtful or not: a sixth to
    // a third of a photo's steps hold a doubtful one, scattered, so a
    // branch on them mispredicts far more than the read costs, and a read
    // that waited for the estimate (a masked gather) would hold up every
    // step.
    const __m256i color =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(R, 16), _mm256_slli_epi32(G, 8)), B);
    __m256i hit = _mm256_setzero_si256();
    if (cache != nullptr) {
        const __m256i slot = _mm256_srli_epi32(
            _mm256_mullo_epi32(color, _mm256_set1_epi32((int)2654435761u)), 32 - kVividCacheBits);
        const __m256i entry = _mm256_i32gather_epi32((const int*)cache, slot, 4);
        hit = _mm256_and_si256(doubt, _mm256_cmpeq_epi32(_mm256_srli_epi32(entry, 8), color));
        m = _mm256_blendv_epi8(m, _mm256_and_si256(entry, _mm256_set1_epi32(0xFF)), hit);
    }
    const unsigned missed =
        (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(hit, doubt)));
    if (missed != 0) _mm256_storeu_si256((__m256i*)colors, color);
    // Back in the bytes as loaded: each pixel's largest, smallest, new middle
    // and new smallest byte copied to its three byte places, so that every
    // byte is chosen by comparing it with its pixel's largest and smallest.
    const __m256i spread = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1));
    const __m256i keep = _mm256_cmpeq_epi8(bytes, _mm256_shuffle_epi8(hi, spread));
    const __m256i toLow = _mm256_cmpeq_epi8(bytes, _mm256_shuffle_epi8(lo, spread));
    StorePixels8(q, _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_shuffle_epi8(m, spread),
                                                          _mm256_shuffle_epi8(l, spread), toLow),
                                       bytes, keep));
    return missed;
}
#endif

#if VR_KERNEL_AVX2
// Writes the exact middle byte of the pixels of q whose bits are set, from
// their original colors. Kept out of line: the misses are rare, and inside
// the loop their scalar work would take the registers of the vector steps.
__attribute__((noinline, cold)) void FixVividMisses(uint8_t* q, unsigned missed,
                                                    const uint32_t* colors, const double* unit,
                                                    const double* saturation, uint32_t* cache) {
    for (; missed != 0; missed &= missed - 1) {
        const int i = __builtin_ctz(missed);
        const int R = colors[i] >> 16, G = (colors[i] >> 8) & 0xFF, B = colors[i] & 0xFF;
        // The three bytes differ: exactly one is neither largest nor
        // smallest.
        const int c = (R < G) != (R < B) ? 0 : ((G < R) != (G < B) ? 1 : 2);
        q[3 * i + c] = ExactVividMiddle(R, G, B, unit, saturation, cache);
    }
}
#endif

void VividRow(uint8_t* p, int width, const double* unit, const double* saturation, float gain,
              const int32_t* low, uint32_t* cache) {
    int x = 0;
#if VR_KERNEL_AVX2
    alignas(32) uint32_t colors[8];
    for (; 3 * x + 28 <= 3 * width; x += 8) {
        uint8_t* q = p + 3 * x;
        _mm_prefetch((const char*)q + 4096, _MM_HINT_T0);  // the pass waits on memory otherwise
        const unsigned missed = VividPixels8(q, gain, low, cache, colors);
        if (missed != 0) FixVividMisses(q, missed, colors, unit, saturation, cache);
    }
#else
    (void)gain;  // the baseline build takes the double steps for every pixel
    (void)cache;
#endif
    for (; x < width; ++x) VividPixel(p + 3 * x, unit, saturation, low);
}

// The weighted sum wR r + wG g + wB b of three bytes in 16-bit lanes. Each
// weight is split as w = a * 2^16 + b; the sum is then top * 2^16 + low,
// with top the sum of the a * x products, the high halves of the b * x
// products and the carry out of the sum of their low halves (0, 1 or 2),
// and low that sum modulo 2^16. A high half is at most 254, so top fits 16
// bits when the a weights do (checked by the callers).
template <int32_t wR, int32_t wG, int32_t wB>
inline uint16_t WeightedSum16(uint16_t r, uint16_t g, uint16_t b, uint16_t& low) {
    constexpr uint16_t aR = wR >> 16, aG = wG >> 16, aB = wB >> 16;
    constexpr uint16_t bR = wR & 0xFFFF, bG = wG & 0xFFFF, bB = wB & 0xFFFF;
    const uint16_t loR = (uint16_t)(r * bR), loG = (uint16_t)(g * bG), loB = (uint16_t)(b * bB);
    const uint16_t hiR = (uint16_t)(((uint32_t)r * bR) >> 16);
    const uint16_t hiG = (uint16_t)(((uint32_t)g * bG) >> 16);
    const uint16_t hiB = (uint16_t)(((uint32_t)b * bB) >> 16);
    const uint16_t s1 = (uint16_t)(loR + loG);
    low = (uint16_t)(s1 + loB);
    const uint16_t carry = (uint16_t)((s1 < loR) + (low < s1));
    return (uint16_t)(aR * r + aG * g + aB * b + hiR + hiG + hiB + carry);
}

// One Natural Sepia channel in 16-bit lanes: (w0 r + w1 g + w2 b) >> 22.
template <int kChannel>
inline uint8_t SepiaChannel16(uint16_t r, uint16_t g, uint16_t b) {
    constexpr const int32_t* w = kNaturalSepia[kChannel];
    static_assert(((w[0] >> 16) + (w[1] >> 16) + (w[2] >> 16)) * 255 + 3 * 254 + 2 < 65536);
    uint16_t low;
    const uint16_t top = WeightedSum16<w[0], w[1], w[2]>(r, g, b, low);
    const uint16_t v = (uint16_t)(top >> 6);
    return (uint8_t)(v < 255 ? v : 255);
}

// Runs `recolor(r, g, b, outR, outG, outB)` on every pixel of a row, over
// blocks of the row split into red, green and blue planes of 16-bit values
// and interleaved back: a loop over planes has no interleave, so it
// vectorises at full width in 16-bit lanes.
template <class Recolor>
inline void RecolorByPlanes(uint8_t* p, int width, Recolor recolor) {
    constexpr int kBlock = 256;
    uint16_t r[kBlock], g[kBlock], b[kBlock];
    uint8_t outR[kBlock], outG[kBlock], outB[kBlock];
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int n = width - x0 < kBlock ? width - x0 : kBlock;
        uint8_t* q = p + 3 * x0;
        for (int i = 0; i < n; ++i) {
            r[i] = q[3 * i];
            g[i] = q[3 * i + 1];
            b[i] = q[3 * i + 2];
        }
        for (int i = 0; i < n; ++i) recolor(r[i], g[i], b[i], outR[i], outG[i], outB[i]);
        for (int i = 0; i < n; ++i) {
            q[3 * i] = outR[i];
            q[3 * i + 1] = outG[i];
            q[3 * i + 2] = outB[i];
        }
    }
}

// Blend toward the gray level y = Luma21 >> 21: keep 3/4, 1/2, 1/4 or none.
// On the color planes, in 16-bit lanes: Luma21 = top * 2^16 + low as
// WeightedSum16 gives it, so y is top >> 5.
template <int kStep>
void FadeRow(uint8_t* p, int width) {
    RecolorByPlanes(
        p, width,
        [](uint16_t r, uint16_t g, uint16_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
            uint16_t low;
            const uint16_t y =
                (uint16_t)(WeightedSum16<kLuma21Red, kLuma21Green, kLuma21Blue>(r, g, b, low) >> 5);
            auto fade = [y](uint16_t v) {
                if constexpr (kStep == 1) {
                    return (uint8_t)((uint16_t)(y + 3 * v) >> 2);
                } else if constexpr (kStep == 2) {
                    return (uint8_t)((uint16_t)(v + y) >> 1);
                } else if constexpr (kStep == 3) {
                    return (uint8_t)((uint16_t)(v + 3 * y) >> 2);
                } else {
                    return (uint8_t)y;
                }
            };
            outR = fade(r);
            outG = fade(g);
            outB = fade(b);
        });
}

#if VR_KERNEL_AVX2
// Natural Sepia in 32-bit lanes, eight pixels at a time. Each weight is
// split as w = h * 2^7 + l (l < 2^7, h < 2^15), so w * c = l * c +
// h * (c << 7), two products that fit the signed 16-bit operands of madd
// (c << 7 is at most 32640). Each lane holds one pixel as three pairs,
// (R, G), (R << 7, G << 7) and (B, B << 7), and three madds per channel
// give its whole sum, below 2^31 (at most 5666503 * 255). Shifted by 22,
// a channel is at most 344; the two unsigned saturating packs that gather
// the bytes clamp it to 255.
template <int kChannel>
inline __m256i SepiaSum8(__m256i rg, __m256i rg7, __m256i bb7) {
    constexpr const int32_t* w = kNaturalSepia[kChannel];
    static_assert((w[0] >> 7) < 32768 && (w[1] >> 7) < 32768 && (w[2] >> 7) < 32768);
    static_assert((int64_t)(w[0] + w[1] + w[2]) * 255 < ((int64_t)1 << 31));
    const __m256i low = _mm256_set1_epi32((w[1] & 127) << 16 | (w[0] & 127));
    const __m256i high = _mm256_set1_epi32((w[1] >> 7) << 16 | (w[0] >> 7));
    const __m256i blue = _mm256_set1_epi32((w[2] >> 7) << 16 | (w[2] & 127));
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg, low), _mm256_madd_epi16(rg7, high)),
                         _mm256_madd_epi16(bb7, blue));
    return _mm256_srli_epi32(sum, 22);
}

// Pixels 0..7 at q, in place. Reads 28 bytes from q and writes the first 24.
inline void NaturalSepiaPixels8(uint8_t* q) {
    const __m256i bytes = LoadPixels8(q);
    const __m256i pickRG = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1));
    const __m256i pickBB = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, -1, 2, -1, 5, -1, 5, -1, 8, -1, 8, -1, 11, -1, 11, -1));
    const __m256i rg = _mm256_shuffle_epi8(bytes, pickRG);
    const __m256i rg7 = _mm256_slli_epi16(rg, 7);
    const __m256i bb7 =
        _mm256_mullo_epi16(_mm256_shuffle_epi8(bytes, pickBB), _mm256_set1_epi32(128 << 16 | 1));
    const __m256i r = SepiaSum8<0>(rg, rg7, bb7);
    const __m256i g = SepiaSum8<1>(rg, rg7, bb7);
    const __m256i b = SepiaSum8<2>(rg, rg7, bb7);
    // Per 128-bit lane: bytes r0..3 g0..3 b0..3 b0..3, then interleaved.
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packus_epi32(r, g), _mm256_packus_epi32(b, b));
    const __m128i interleaveLane =
        _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    StorePixels8(q, _mm256_shuffle_epi8(packed, _mm256_broadcastsi128_si256(interleaveLane)));
}
#endif

// Natural Sepia: the three matrix rows applied to the color planes.
void NaturalSepiaRow(uint8_t* p, int width) {
#if VR_KERNEL_AVX2
    int x = 0;
    for (; 3 * x + 28 <= 3 * width; x += 8) {
        _mm_prefetch((const char*)p + 3 * x + 4096, _MM_HINT_T0);  // see VividRow
        NaturalSepiaPixels8(p + 3 * x);
    }
    p += 3 * x;
    width -= x;
#endif
    RecolorByPlanes(
        p, width,
        [](uint16_t r, uint16_t g, uint16_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
            outR = SepiaChannel16<0>(r, g, b);
            outG = SepiaChannel16<1>(r, g, b);
            outB = SepiaChannel16<2>(r, g, b);
        });
}

// Gray plus a fixed color offset; only the luminance of the pixel counts.
// On the color planes, in 16-bit lanes: Luma21 = top * 2^16 + low as
// WeightedSum16 gives them. An offset split the same way adds its high half
// and the carry out of low plus its low half; the result, at most 8160 +
// 1920 and at least -3963, is then shifted by the remaining 5 bits.
void TintedSepiaRow(uint8_t* p, int width, const int32_t* offsets) {
    static_assert(((kLuma21Red >> 16) + (kLuma21Green >> 16) + (kLuma21Blue >> 16)) * 255 +
                      3 * 254 + 2 <
                  32768 - 1920);
    const int16_t offHiR = (int16_t)(offsets[0] >> 16), offHiG = (int16_t)(offsets[1] >> 16);
    const int16_t offHiB = (int16_t)(offsets[2] >> 16);
    const uint16_t offLoR = (uint16_t)(offsets[0] & 0xFFFF);
    const uint16_t offLoG = (uint16_t)(offsets[1] & 0xFFFF);
    const uint16_t offLoB = (uint16_t)(offsets[2] & 0xFFFF);
    RecolorByPlanes(
        p, width,
        [=](uint16_t r, uint16_t g, uint16_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
            uint16_t low;
            const int16_t top =
                (int16_t)WeightedSum16<kLuma21Red, kLuma21Green, kLuma21Blue>(r, g, b, low);
            const uint16_t lowR = (uint16_t)(low + offLoR), lowG = (uint16_t)(low + offLoG);
            const uint16_t lowB = (uint16_t)(low + offLoB);
            const int16_t vR = (int16_t)((int16_t)(top + offHiR + (lowR < low)) >> 5);
            const int16_t vG = (int16_t)((int16_t)(top + offHiG + (lowG < low)) >> 5);
            const int16_t vB = (int16_t)((int16_t)(top + offHiB + (lowB < low)) >> 5);
            outR = (uint8_t)(vR < 0 ? 0 : (vR > 255 ? 255 : vR));
            outG = (uint8_t)(vG < 0 ? 0 : (vG > 255 ? 255 : vG));
            outB = (uint8_t)(vB < 0 ? 0 : (vB > 255 ? 255 : vB));
        });
}

// Duotone: the user's color in the shadows, white in the highlights:
// c' = (L * 255 + (255 - L) * tint) >> 8 per channel, at most 255 * 255.
// On the color planes, in 16-bit lanes. Each luminance weight (units of
// 2^-27) is split as w = a * 2^11 + c, so
// (sum of w x) >> 27 is (sum of a x + f) >> 16 with f = (sum of 32 c x) >> 16;
// a and 32 c fit 16 bits, and each of the two shifted sums is the sum of
// the high halves of its products plus the carries out of the sum of the
// low halves (with f added to the low halves of the second).
void MonoColorRow(uint8_t* p, int width, const int32_t* tint) {
    constexpr uint16_t aR = kMonoRed27 >> 11, aG = kMonoGreen27 >> 11, aB = kMonoBlue27 >> 11;
    constexpr uint16_t cR = (kMonoRed27 & 2047) << 5, cG = (kMonoGreen27 & 2047) << 5;
    constexpr uint16_t cB = (kMonoBlue27 & 2047) << 5;
    static_assert(((uint64_t)aR << 11) + (cR >> 5) == kMonoRed27 &&
                  ((uint64_t)aG << 11) + (cG >> 5) == kMonoGreen27 &&
                  ((uint64_t)aB << 11) + (cB >> 5) == kMonoBlue27);
    const uint16_t tR = (uint16_t)tint[0], tG = (uint16_t)tint[1], tB = (uint16_t)tint[2];
    RecolorByPlanes(
        p, width,
        [=](uint16_t R, uint16_t G, uint16_t B, uint8_t& outR, uint8_t& outG, uint8_t& outB) {
            // f = (32 cR R + 32 cG G + 32 cB B) >> 16, below 2^10.
            const uint16_t fR = (uint16_t)(R * cR), fG = (uint16_t)(G * cG),
                           fB = (uint16_t)(B * cB);
            const uint16_t f1 = (uint16_t)(fR + fG), f2 = (uint16_t)(f1 + fB);
            const uint16_t f = (uint16_t)((((uint32_t)R * cR) >> 16) + (((uint32_t)G * cG) >> 16) +
                                          (((uint32_t)B * cB) >> 16) + (f1 < fR) + (f2 < f1));
            // L = (aR R + aG G + aB B + f) >> 16.
            const uint16_t lR = (uint16_t)(R * aR), lG = (uint16_t)(G * aG),
                           lB = (uint16_t)(B * aB);
            const uint16_t s1 = (uint16_t)(lR + lG), s2 = (uint16_t)(s1 + lB);
            const uint16_t s3 = (uint16_t)(s2 + f);
            const uint16_t l =
                (uint16_t)((((uint32_t)R * aR) >> 16) + (((uint32_t)G * aG) >> 16) +
                           (((uint32_t)B * aB) >> 16) + (s1 < lR) + (s2 < s1) + (s3 < s2));
            const uint16_t dark = (uint16_t)(255 - l), light = (uint16_t)(l * 255);
            outR = (uint8_t)((uint16_t)(light + dark * tR) >> 8);
            outG = (uint8_t)((uint16_t)(light + dark * tG) >> 8);
            outB = (uint8_t)((uint16_t)(light + dark * tB) >> 8);
        });
}

void NegativeRow(uint8_t* p, int width) {
    const int n = 3 * width;
    for (int i = 0; i < n; ++i) p[i] = (uint8_t)(255 - p[i]);
}

void RecolorPicture(uint8_t** rows, int width, int height, int colorMode, PackedColor monoColor) {
    if (colorMode <= kColorVivid4) {
        const VividTables& t = GetVividTables();
        const int k = colorMode - kColorVivid1;
        const float gain = (float)(1.0 + 0.1 * (k + 1));  // 1 + the boost
        // The cache only saves time: without memory for it, each doubtful
        // byte takes the double steps.
        std::unique_ptr<uint32_t[]> cache(new (std::nothrow) uint32_t[1u << kVividCacheBits]);
        if (cache) std::fill_n(cache.get(), 1u << kVividCacheBits, kVividCacheEmpty);
        for (int y = 0; y < height; ++y) {
            VividRow(rows[y], width, t.unit, t.saturation[k], gain, t.low[k], cache.get());
        }
        return;
    }
    const int32_t tint[3] = {PackedRed(monoColor), PackedGreen(monoColor), PackedBlue(monoColor)};
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        switch (colorMode) {
        case kColorFade1:
            FadeRow<1>(p, width);
            break;
        case kColorFade2:
            FadeRow<2>(p, width);
            break;
        case kColorFade3:
            FadeRow<3>(p, width);
            break;
        case kColorFade4:
            FadeRow<4>(p, width);
            break;
        case kColorNaturalSepia:
            NaturalSepiaRow(p, width);
            break;
        case kColorBlueSepia:
        case kColorSepia1:
        case kColorSepia2:
        case kColorSepia3:
            TintedSepiaRow(p, width, kTintOffsets[colorMode - kColorBlueSepia]);
            break;
        case kColorMonoColor:
            MonoColorRow(p, width, tint);
            break;
        default:
            NegativeRow(p, width);
            break;
        }
    }
}
