// The contrast kernels, included twice by effects/contrast.cpp: once for
// the baseline processor and once compiled for AVX2
// (effects/kernel_builds.h). No includes here; the Measure record is defined
// by contrast.cpp. VR_KERNEL_AVX2 is 1 in the AVX2 copy, which has its own
// vector forms of the color measuring and of the fixed-point mapping.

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

#if VR_KERNEL_AVX2
// The AVX2 build computes four luminances at once into a buffer of up to
// kLumaRows rows by kLumaChunk pixels, then adds them to the row sums from
// the buffer, each row's samples in the same order as the plain loop, with
// the rows side by side. Only the sums have to keep their order; the lowest
// and highest are the same whichever way the samples are visited.
constexpr int kLumaRows = 8;
constexpr int kLumaChunk = 256;

// Luminances of pixels begin..end-1 of a row into out[0..end-begin), each
// computed as (G * 0.587 + R * 0.299) + B * 0.114 with the products and sums
// in that order, as the plain formula has them. Four pixels
// are read as one 16-byte load (never past the end of the row, which has
// `width` pixels); the bytes of each channel are spread into 32-bit lanes
// and converted to doubles exactly.
inline __m256d Luma4(const uint8_t* q) {
    const __m128i pickR = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m128i pickG =
        _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m128i pickB =
        _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m128i v = _mm_loadu_si128((const __m128i*)q);
    const __m256d r = _mm256_cvtepi32_pd(_mm_shuffle_epi8(v, pickR));
    const __m256d g = _mm256_cvtepi32_pd(_mm_shuffle_epi8(v, pickG));
    const __m256d b = _mm256_cvtepi32_pd(_mm_shuffle_epi8(v, pickB));
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, _mm256_set1_pd(0.587)),
                                       _mm256_mul_pd(r, _mm256_set1_pd(0.299))),
                         _mm256_mul_pd(b, _mm256_set1_pd(0.114)));
}

// Sixteen pixels per step, their extremes folded together before they meet
// the running ones, so that the running minimum and maximum are not one long
// chain; then four at a time; then one at a time near the end of the row.
template <bool kKeep>
inline void LumaSpan(const uint8_t* p, int begin, int end, int width, double* out, __m256d& lo,
                     __m256d& hi, double& loTail, double& hiTail) {
    const int rowBytes = 3 * width;
    int x = begin;
    for (; x + 16 <= end && 3 * (x + 12) + 16 <= rowBytes; x += 16) {
        const uint8_t* q = p + 3 * x;
        if (!kKeep) _mm_prefetch((const char*)q + 4096, _MM_HINT_T0);  // see MapRows
        const __m256d l0 = Luma4(q), l1 = Luma4(q + 12), l2 = Luma4(q + 24), l3 = Luma4(q + 36);
        lo = _mm256_min_pd(lo, _mm256_min_pd(_mm256_min_pd(l0, l1), _mm256_min_pd(l2, l3)));
        hi = _mm256_max_pd(hi, _mm256_max_pd(_mm256_max_pd(l0, l1), _mm256_max_pd(l2, l3)));
        if (kKeep) {
            double* o = out + (x - begin);
            _mm256_storeu_pd(o, l0);
            _mm256_storeu_pd(o + 4, l1);
            _mm256_storeu_pd(o + 8, l2);
            _mm256_storeu_pd(o + 12, l3);
        }
    }
    for (; x + 4 <= end && 3 * x + 16 <= rowBytes; x += 4) {
        const __m256d l = Luma4(p + 3 * x);
        lo = _mm256_min_pd(lo, l);
        hi = _mm256_max_pd(hi, l);
        if (kKeep) _mm256_storeu_pd(out + (x - begin), l);
    }
    for (; x < end; ++x) {
        const uint8_t* q = p + 3 * x;
        const double l = ((double)q[1] * 0.587 + (double)q[0] * 0.299) + (double)q[2] * 0.114;
        loTail = l < loTail ? l : loTail;
        hiTail = l > hiTail ? l : hiTail;
        if (kKeep) out[x - begin] = l;
    }
}

// Auto needs only the lowest and highest luminance. A pixel's double
// luminance is within 1e-13 of L / 1000 with the integer L = 299 R + 587 G
// + 114 B, and two different L are at least 1 / 1000 apart, so the darkest
// and brightest pixels are among those of the lowest and highest L. The
// rows are first scanned in integers (eight pixels per step), and only the
// rows holding the picture's lowest or highest L are measured in doubles.
// Sets the lowest and highest L of one row and returns the sum of its L.
inline uint64_t RowLumaScan(const uint8_t* p, int width, int32_t* rowLowest, int32_t* rowHighest) {
    // Per 32-bit lane: red and green as two 16-bit halves, blue alone.
    const __m256i pickRG = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1));
    const __m256i pickB = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1));
    const __m256i weightsRG = _mm256_set1_epi32(587 << 16 | 299);
    const __m256i weightB = _mm256_set1_epi32(114);
    // Eight pixels per step while 28 bytes remain to be read (x <= width -
    // 10). Each 32-bit lane adds at most 8192 L of at most 255000, below
    // 2^31, before the lanes are added into 64 bits.
    constexpr int kSumSteps = 8192;
    __m256i lo = _mm256_set1_epi32(INT32_MAX), hi = _mm256_set1_epi32(-1);
    uint64_t sum = 0;
    int x = 0;
    while (x + 10 <= width) {
        const int stop = width - 9 - x > 8 * kSumSteps ? x + 8 * kSumSteps : width - 9;
        __m256i lanes = _mm256_setzero_si256();
        for (; x < stop; x += 8) {
            const uint8_t* q = p + 3 * x;
            _mm_prefetch((const char*)q + 4096, _MM_HINT_T0);
            const __m256i bytes = _mm256_setr_m128i(_mm_loadu_si128((const __m128i*)q),
                                                    _mm_loadu_si128((const __m128i*)(q + 12)));
            const __m256i l =
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(bytes, pickRG), weightsRG),
                                 _mm256_madd_epi16(_mm256_shuffle_epi8(bytes, pickB), weightB));
            lo = _mm256_min_epi32(lo, l);
            hi = _mm256_max_epi32(hi, l);
            lanes = _mm256_add_epi32(lanes, l);
        }
        alignas(32) uint32_t sums[8];
        _mm256_store_si256((__m256i*)sums, lanes);
        for (int k = 0; k < 8; ++k) sum += sums[k];
    }
    alignas(32) int32_t los[8], his[8];
    _mm256_store_si256((__m256i*)los, lo);
    _mm256_store_si256((__m256i*)his, hi);
    int32_t low = INT32_MAX, high = -1;
    for (int k = 0; k < 8; ++k) {
        low = los[k] < low ? los[k] : low;
        high = his[k] > high ? his[k] : high;
    }
    for (; x < width; ++x) {
        const uint8_t* q = p + 3 * x;
        const int32_t l = 299 * q[0] + 587 * q[1] + 114 * q[2];
        low = l < low ? l : low;
        high = l > high ? l : high;
        sum += (uint64_t)l;
    }
    *rowLowest = low;
    *rowHighest = high;
    return sum;
}

// Adds the samples of `count` buffered rows, last sample first, to their row
// sums. Each row's sum is its own chain of additions, in the plain order.
template <int kCount>
inline void AddSpans(const double (*buf)[kLumaChunk], int from, int to, double* sum) {
    for (int i = to - 1; i >= from; --i) {
        for (int k = 0; k < kCount; ++k) sum[k] += buf[k][i];
    }
}

// The same for a full block of eight rows, four rows to a register: four
// samples of each of four rows are loaded and transposed, so that one vector
// addition adds one sample to each of four row sums, still last sample first.
inline void AddSpans8(const double (*buf)[kLumaChunk], int n, double* sum) {
    const int whole = n & ~3;
    AddSpans<kLumaRows>(buf, whole, n, sum);
    __m256d acc[2] = {_mm256_loadu_pd(sum), _mm256_loadu_pd(sum + 4)};
    for (int i = whole - 4; i >= 0; i -= 4) {
        for (int h = 0; h < 2; ++h) {
            const double(*b)[kLumaChunk] = buf + 4 * h;
            const __m256d a0 = _mm256_loadu_pd(b[0] + i), a1 = _mm256_loadu_pd(b[1] + i);
            const __m256d a2 = _mm256_loadu_pd(b[2] + i), a3 = _mm256_loadu_pd(b[3] + i);
            const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
            const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
            // cj: sample i + j of rows 0..3
            const __m256d c0 = _mm256_permute2f128_pd(t0, t2, 0x20);
            const __m256d c1 = _mm256_permute2f128_pd(t1, t3, 0x20);
            const __m256d c2 = _mm256_permute2f128_pd(t0, t2, 0x31);
            const __m256d c3 = _mm256_permute2f128_pd(t1, t3, 0x31);
            acc[h] = _mm256_add_pd(acc[h], c3);
            acc[h] = _mm256_add_pd(acc[h], c2);
            acc[h] = _mm256_add_pd(acc[h], c1);
            acc[h] = _mm256_add_pd(acc[h], c0);
        }
    }
    _mm256_storeu_pd(sum, acc[0]);
    _mm256_storeu_pd(sum + 4, acc[1]);
}

// The lowest and highest of the running extremes (mean left 0).
inline Measure FoldExtremes(__m256d lo, __m256d hi, double loTail, double hiTail) {
    alignas(32) double los[4], his[4];
    _mm256_store_pd(los, lo);
    _mm256_store_pd(his, hi);
    Measure m{loTail, hiTail, 0.0};
    for (int k = 0; k < 4; ++k) {
        m.lowest = los[k] < m.lowest ? los[k] : m.lowest;
        m.highest = his[k] > m.highest ? his[k] : m.highest;
    }
    return m;
}

// The lowest and highest luminance as MeasureColor finds them (mean left
// 0), by the integer scan, and the sum of L over the picture in *lumaSum.
// False, with nothing measured, when there is no memory for the row
// extremes.
bool MeasureColorExtremes(uint8_t** rows, int width, int height, Measure* m, uint64_t* lumaSum) {
    std::unique_ptr<int32_t[]> extremes(new (std::nothrow) int32_t[2 * (size_t)height]);
    if (!extremes) return false;
    int32_t lowest = INT32_MAX, highest = -1;
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        sum += RowLumaScan(rows[y], width, &extremes[2 * y], &extremes[2 * y + 1]);
        lowest = extremes[2 * y] < lowest ? extremes[2 * y] : lowest;
        highest = extremes[2 * y + 1] > highest ? extremes[2 * y + 1] : highest;
    }
    // Only the rows holding the picture's lowest or highest L.
    __m256d lo = _mm256_set1_pd(1.0), hi = _mm256_set1_pd(0.0);
    double loTail = 1.0, hiTail = 0.0;
    for (int y = 0; y < height; ++y) {
        if (extremes[2 * y] != lowest && extremes[2 * y + 1] != highest) continue;
        LumaSpan<false>(rows[y], 0, width, width, nullptr, lo, hi, loTail, hiTail);
    }
    *m = FoldExtremes(lo, hi, loTail, hiTail);
    *lumaSum = sum;
    return true;
}

// Color pictures are measured by luminance. The lowest luminance is searched
// from 1.0 and the highest from 0.0, so the lower end of a color picture is
// never above 1. The mean is summed only when asked for.
Measure MeasureColor(uint8_t** rows, int width, int height, bool needMean) {
    Measure m;
    uint64_t lumaSum;
    if (!needMean && MeasureColorExtremes(rows, width, height, &m, &lumaSum)) return m;
    alignas(32) double buf[kLumaRows][kLumaChunk];
    __m256d lo = _mm256_set1_pd(1.0), hi = _mm256_set1_pd(0.0);
    double loTail = 1.0, hiTail = 0.0;
    double total = 0.0;
    for (int y = 0; y < height && !needMean; ++y) {
        // No memory for the row extremes: every row in doubles.
        LumaSpan<false>(rows[y], 0, width, width, nullptr, lo, hi, loTail, hiTail);
    }
    for (int y = height - 1; y >= 0 && needMean; y -= kLumaRows) {
        const int count = y + 1 < kLumaRows ? y + 1 : kLumaRows;  // rows y, y - 1, ...
        double sum[kLumaRows] = {};
        for (int end = width; end > 0; end -= kLumaChunk) {
            const int begin = end > kLumaChunk ? end - kLumaChunk : 0;
            for (int k = 0; k < count; ++k) {
                // The spans go right to left through the rows, a direction
                // the processor does not fetch ahead on its own: ask for the
                // one after next.
                const uint8_t* row = rows[y - k];
                for (int b = 3 * (begin - 2 * kLumaChunk); b < 3 * (begin - kLumaChunk); b += 64) {
                    if (b >= 0) _mm_prefetch((const char*)row + b, _MM_HINT_T0);
                }
                LumaSpan<true>(row, begin, end, width, buf[k], lo, hi, loTail, hiTail);
            }
            if (count == kLumaRows) {
                AddSpans8(buf, end - begin, sum);
            } else {
                for (int k = 0; k < count; ++k) AddSpans<1>(buf + k, 0, end - begin, sum + k);
            }
        }
        for (int k = 0; k < count; ++k) total += sum[k] / width;
    }
    m = FoldExtremes(lo, hi, loTail, hiTail);
    m.mean = needMean ? total / height : 0.0;
    return m;
}
#else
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
// never above 1. The mean is summed only when asked for.
Measure MeasureColor(uint8_t** rows, int width, int height, bool needMean) {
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
                if (needMean) sum[k] += l;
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
            if (needMean) sum += l;
            lo[0] = l < lo[0] ? l : lo[0];
            hi[0] = l > hi[0] ? l : hi[0];
        }
        total += sum / width;
    }
    Measure m{lo[0], hi[0], needMean ? total / height : 0.0};
    for (int k = 1; k < 4; ++k) {
        m.lowest = lo[k] < m.lowest ? lo[k] : m.lowest;
        m.highest = hi[k] > m.highest ? hi[k] : m.highest;
    }
    return m;
}
#endif

#if !VR_KERNEL_AVX2
// The baseline build has no integer scan: it measures every luminance in
// doubles, mean and all, in one pass.
bool MeasureColorExtremes(uint8_t**, int, int, Measure*, uint64_t*) { return false; }
#endif

Measure MeasurePicture(uint8_t** rows, int width, int height, bool gray, bool needMean) {
    return gray ? MeasureGray(rows, width, height) : MeasureColor(rows, width, height, needMean);
}

// Maps every row in place: in the AVX2 build `map32(q)` maps each whole 32
// bytes at q, and `mapByte(byte)` returns the new value of each byte left.
template <class Map32, class MapByte>
inline void MapRows(uint8_t** rows, int bytesPerRow, int height, Map32 map32, MapByte mapByte) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        int i = 0;
#if VR_KERNEL_AVX2
        for (; i + 32 <= bytesPerRow; i += 32) {
            // Fetched well ahead (prefetching never faults, even past the
            // last row): the pass is otherwise bound by memory latency.
            _mm_prefetch((const char*)p + i + 4096, _MM_HINT_T0);
            map32(p + i);
        }
#else
        (void)map32;
#endif
        for (; i < bytesPerRow; ++i) p[i] = (uint8_t)mapByte(p[i]);
    }
}

// The stretch as fixed point: clamp((byte * scale - offset) >> shift) to
// 0..255, used only when it gives every entry of the table
// (FindLinearMap), so its bytes are the table's. In the AVX2 build 32
// bytes at a time: the products and the offset stay within 32 bits; the
// two saturating packs (32 to 16 bits signed, then 16 to 8 bits unsigned)
// are the clamp to 0..255, and a final lane permutation puts the bytes back
// in order. `f` is copied into the byte step, so the compiler knows the
// stores into the row do not change it.
void MapPictureLinear(uint8_t** rows, int bytesPerRow, int height, const LinearMap& f) {
#if VR_KERNEL_AVX2
    const __m256i vScale = _mm256_set1_epi32(f.scale), vOffset = _mm256_set1_epi32(f.offset);
    const __m128i vShift = _mm_cvtsi32_si128(f.shift);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    auto map32 = [&](uint8_t* q) {
        __m256i t[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)(q + 8 * k)));
            t[k] =
                _mm256_sra_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(v, vScale), vOffset), vShift);
        }
        const __m256i w =
            _mm256_packus_epi16(_mm256_packs_epi32(t[0], t[1]), _mm256_packs_epi32(t[2], t[3]));
        _mm256_storeu_si256((__m256i*)q, _mm256_permutevar8x32_epi32(w, order));
    };
#else
    auto map32 = [](uint8_t*) {};
#endif
    MapRows(rows, bytesPerRow, height, map32, [f](int byte) { return LinearMapByte(f, byte); });
}

// The stretch in 16-bit words (WordMap), used only when it gives every
// entry of the table (FindWordMap). In the AVX2 build 32 bytes at a time:
// interleaving the fraction below each byte makes the words, and the
// unsigned saturating pack back to bytes is the clamp (the interleave and
// the pack both work within 128-bit lanes, so the bytes come back in
// order).
void MapPictureWords(uint8_t** rows, int bytesPerRow, int height, const WordMap& f) {
#if VR_KERNEL_AVX2
    const __m256i vFraction = _mm256_set1_epi8((char)f.fraction);
    const __m256i vScale = _mm256_set1_epi16((short)f.scale);
    const __m256i vOffset = _mm256_set1_epi16((short)f.offset);
    const __m128i vShift = _mm_cvtsi32_si128(f.shift);
    auto map32 = [&](uint8_t* q) {
        const __m256i v = _mm256_loadu_si256((const __m256i*)q);
        auto words = [&](__m256i w) {
            return _mm256_srl_epi16(_mm256_subs_epu16(_mm256_mulhi_epu16(w, vScale), vOffset),
                                    vShift);
        };
        const __m256i low = words(_mm256_unpacklo_epi8(vFraction, v));
        const __m256i high = words(_mm256_unpackhi_epi8(vFraction, v));
        _mm256_storeu_si256((__m256i*)q, _mm256_packus_epi16(low, high));
    };
#else
    auto map32 = [](uint8_t*) {};
#endif
    MapRows(rows, bytesPerRow, height, map32, [f](int byte) { return WordMapByte(f, byte); });
}

void MapPicture(uint8_t** rows, int bytesPerRow, int height, const uint8_t* map) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int i = 0; i < bytesPerRow; ++i) p[i] = map[p[i]];
    }
}
