// The blur kernels, included twice by effects/blur.cpp: once for the
// baseline processor and once compiled for AVX2 (effects/kernel_builds.h).
// No includes here; blur.cpp includes what the code needs.

// Sum of the kernel weights at offsets -before..after from `pos` that fall
// inside 0..size-1.
template <class K>
inline uint32_t WindowWeight(int pos, int size) {
    uint32_t sum = 0;
    for (int k = -K::kBefore; k <= K::kAfter; ++k) {
        if (pos + k >= 0 && pos + k < size) sum += K::kWeights[k + K::kBefore];
    }
    return sum;
}

// Inner sum of one byte of a border column: only in-picture positions.
template <class K>
inline uint32_t BorderColumnSum(const uint8_t* src, int width, int channels, int x) {
    uint32_t sum = 0;
    for (int k = -K::kBefore; k <= K::kAfter; ++k) {
        if (x + k >= 0 && x + k < width) {
            sum += K::kWeights[k + K::kBefore] * (uint32_t)src[(ptrdiff_t)k * channels];
        }
    }
    return sum;
}

struct Binomial3 {
    static constexpr int kBefore = 1, kAfter = 1, kShift = 4;
    static constexpr bool kPairs = false;
    static constexpr uint32_t kWeights[3] = {1, 2, 1};

    static void RowInterior(const uint8_t* s, uint16_t* d, ptrdiff_t begin, ptrdiff_t end,
                            ptrdiff_t c, uint16_t*, uint16_t*) {
        for (ptrdiff_t i = begin; i < end; ++i) {
            d[i] = (uint16_t)(s[i - c] + s[i + c] + 2 * s[i]);
        }
    }

    // At most 16 * 255: exact in 16 bits.
    template <bool kMix>
    static void ColumnInterior(const uint16_t* const* t, uint8_t* dst, ptrdiff_t begin,
                               ptrdiff_t end) {
        const uint16_t *t0 = t[0], *t1 = t[1], *t2 = t[2];
        for (ptrdiff_t i = begin; i < end; ++i) {
            const uint16_t sum = (uint16_t)(t0[i] + t2[i] + 2 * t1[i]);
            const uint8_t v = (uint8_t)(sum >> kShift);
            dst[i] = kMix ? (uint8_t)((v + dst[i]) >> 1) : v;
        }
    }
};

struct Binomial5 {
    static constexpr int kBefore = 2, kAfter = 2, kShift = 8;
    static constexpr bool kPairs = false;
    static constexpr uint32_t kWeights[5] = {1, 4, 6, 4, 1};

    static void RowInterior(const uint8_t* s, uint16_t* d, ptrdiff_t begin, ptrdiff_t end,
                            ptrdiff_t c, uint16_t*, uint16_t*) {
        for (ptrdiff_t i = begin; i < end; ++i) {
            d[i] = (uint16_t)((s[i - 2 * c] + s[i + 2 * c]) + 4 * (s[i - c] + s[i + c]) + 6 * s[i]);
        }
    }

    // At most 256 * 255: exact in 16 bits.
    template <bool kMix>
    static void ColumnInterior(const uint16_t* const* t, uint8_t* dst, ptrdiff_t begin,
                               ptrdiff_t end) {
        const uint16_t *t0 = t[0], *t1 = t[1], *t2 = t[2], *t3 = t[3], *t4 = t[4];
        for (ptrdiff_t i = begin; i < end; ++i) {
            const uint16_t sum = (uint16_t)((t0[i] + t4[i]) + 4 * (t1[i] + t3[i]) + 6 * t2[i]);
            const uint8_t v = (uint8_t)(sum >> kShift);
            dst[i] = kMix ? (uint8_t)((v + dst[i]) >> 1) : v;
        }
    }
};

// The vector part of the 7-tap column pass, for kRows output rows at once
// (row j from ring rows t[j] .. t[j + 6], into dst[j]): returns where the
// scalar loop takes over. Two rows share seven of their eight ring rows, so
// each is loaded once for both. Every pair sum (t0 + t6, t1 + t5, t2 + t4)
// is at most 2 * 64 * 255 = 32640 and t3 at most 64 * 255, so all four fit
// signed words; each word pair (outer, next) and (inner, t3) is multiplied
// by (1, 6) and (15, 20) and added into one 32-bit lane, exactly the total
// of the scalar loop. The shifted totals (at most 255) are packed back to
// bytes; packing undoes the interleaving, lane by lane. The baseline build
// leaves the whole row to the scalar loop, which the compiler vectorises.
#if VR_KERNEL_AVX2
template <bool kMix, int kRows>
ptrdiff_t ColumnInteriorVector(const uint16_t* const* t, uint8_t* const* dst, ptrdiff_t begin,
                               ptrdiff_t end) {
    const __m256i outerNext = _mm256_set1_epi32(1 | (6 << 16));
    const __m256i innerMiddle = _mm256_set1_epi32(15 | (20 << 16));
    // Sixteen results of output row j as words, in order, from the ring
    // rows loaded into r.
    auto sixteen = [&](const __m256i* r, int j, ptrdiff_t i) {
        const __m256i outer = _mm256_add_epi16(r[j], r[j + 6]);
        const __m256i next = _mm256_add_epi16(r[j + 1], r[j + 5]);
        const __m256i inner = _mm256_add_epi16(r[j + 2], r[j + 4]);
        const __m256i middle = r[j + 3];
        const __m256i low =
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(outer, next), outerNext),
                             _mm256_madd_epi16(_mm256_unpacklo_epi16(inner, middle), innerMiddle));
        const __m256i high =
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(outer, next), outerNext),
                             _mm256_madd_epi16(_mm256_unpackhi_epi16(inner, middle), innerMiddle));
        __m256i v = _mm256_packs_epi32(_mm256_srli_epi32(low, 12), _mm256_srli_epi32(high, 12));
        if (kMix) {
            const __m256i old = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(dst[j] + i)));
            v = _mm256_srli_epi16(_mm256_add_epi16(v, old), 1);
        }
        return v;
    };
    ptrdiff_t i = begin;
    for (; i + 32 <= end; i += 32) {
        __m256i words[kRows][2];
        for (int half = 0; half < 2; ++half) {
            __m256i r[6 + kRows];
            for (int k = 0; k < 6 + kRows; ++k)
                r[k] = _mm256_loadu_si256((const __m256i*)(t[k] + i + 16 * half));
            for (int j = 0; j < kRows; ++j) words[j][half] = sixteen(r, j, i + 16 * half);
        }
        for (int j = 0; j < kRows; ++j) {
            const __m256i bytes = _mm256_packus_epi16(words[j][0], words[j][1]);
            _mm256_storeu_si256((__m256i*)(dst[j] + i), _mm256_permute4x64_epi64(bytes, 0xD8));
        }
    }
    return i;
}
#else
template <bool kMix, int kRows>
ptrdiff_t ColumnInteriorVector(const uint16_t* const*, uint8_t* const*, ptrdiff_t begin,
                               ptrdiff_t) {
    return begin;
}
#endif

// The vector part of the 7-tap row pass: returns where the scalar loop takes
// over. Neighbouring taps are interleaved byte by byte and one unsigned by
// signed multiply-add of each pair gives 1 * a + 6 * b, 15 * c + 20 * d and
// 15 * e + 6 * f as words (at most 35 * 255, so never saturated); with the
// last tap the words add up to the scalar sum. The interleaving works
// within each half of a register, so the two results are put back in
// order before they are stored.
#if VR_KERNEL_AVX2
inline ptrdiff_t RowInteriorVector(const uint8_t* s, uint16_t* d, ptrdiff_t begin, ptrdiff_t end,
                                   ptrdiff_t c) {
    const __m256i w16 = _mm256_set1_epi16(1 | (6 << 8));
    const __m256i w1520 = _mm256_set1_epi16(15 | (20 << 8));
    const __m256i w156 = _mm256_set1_epi16(15 | (6 << 8));
    const __m256i zero = _mm256_setzero_si256();
    auto load = [&](ptrdiff_t i) { return _mm256_loadu_si256((const __m256i*)(s + i)); };
    ptrdiff_t i = begin;
    for (; i + 32 <= end; i += 32) {
        // The pass waits on memory otherwise (prefetching never faults).
        _mm_prefetch((const char*)s + i + 4096, _MM_HINT_T0);
        const __m256i a = load(i - 3 * c), b = load(i - 2 * c), cc = load(i - c), m = load(i);
        const __m256i e = load(i + c), f = load(i + 2 * c), g = load(i + 3 * c);
        const __m256i low = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w16),
                             _mm256_maddubs_epi16(_mm256_unpacklo_epi8(cc, m), w1520)),
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(e, f), w156),
                             _mm256_unpacklo_epi8(g, zero)));
        const __m256i high = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w16),
                             _mm256_maddubs_epi16(_mm256_unpackhi_epi8(cc, m), w1520)),
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(e, f), w156),
                             _mm256_unpackhi_epi8(g, zero)));
        // low holds bytes 0-7 and 16-23, high 8-15 and 24-31.
        _mm256_storeu_si256((__m256i*)(d + i), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256((__m256i*)(d + i + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return i;
}
#else
inline ptrdiff_t RowInteriorVector(const uint8_t*, uint16_t*, ptrdiff_t begin, ptrdiff_t,
                                   ptrdiff_t) {
    return begin;
}
#endif

struct Binomial7 {
    static constexpr int kBefore = 3, kAfter = 3, kShift = 12;
    static constexpr uint32_t kWeights[7] = {1, 6, 15, 20, 15, 6, 1};

    // At most 64 * 255: exact in 16 bits.
    static void RowInterior(const uint8_t* s, uint16_t* d, ptrdiff_t begin, ptrdiff_t end,
                            ptrdiff_t c, uint16_t*, uint16_t*) {
        for (ptrdiff_t i = RowInteriorVector(s, d, begin, end, c); i < end; ++i) {
            d[i] = (uint16_t)((s[i - 3 * c] + s[i + 3 * c]) + 6 * (s[i - 2 * c] + s[i + 2 * c]) +
                              15 * (s[i - c] + s[i + c]) + 20 * s[i]);
        }
    }

    // The total reaches 4096 * 255, so it is summed in 32 bits; the pairs of
    // rows with the same weight (at most 2 * 64 * 255) are added in 16 bits
    // first, which leaves four values to widen instead of seven. The vector
    // loops below do the same sums with multiply-adds of word pairs.
    template <bool kMix>
    static void ColumnInterior(const uint16_t* const* t, uint8_t* dst, ptrdiff_t begin,
                               ptrdiff_t end) {
        ColumnScalar<kMix>(t, dst, ColumnInteriorVector<kMix, 1>(t, &dst, begin, end), end);
    }

    // Two rows at once: row y from t[0] .. t[6] into dst[0], row y + 1 from
    // t[1] .. t[7] into dst[1].
    static constexpr bool kPairs = true;
    template <bool kMix>
    static void ColumnInteriorPair(const uint16_t* const* t, uint8_t* const* dst, ptrdiff_t begin,
                                   ptrdiff_t end) {
        begin = ColumnInteriorVector<kMix, 2>(t, dst, begin, end);
        ColumnScalar<kMix>(t, dst[0], begin, end);
        ColumnScalar<kMix>(t + 1, dst[1], begin, end);
    }

    template <bool kMix>
    static void ColumnScalar(const uint16_t* const* t, uint8_t* dst, ptrdiff_t begin,
                             ptrdiff_t end) {
        const uint16_t *t0 = t[0], *t1 = t[1], *t2 = t[2], *t3 = t[3], *t4 = t[4], *t5 = t[5],
                       *t6 = t[6];
        for (ptrdiff_t i = begin; i < end; ++i) {
            const uint16_t outer = (uint16_t)(t0[i] + t6[i]), next = (uint16_t)(t1[i] + t5[i]),
                           inner = (uint16_t)(t2[i] + t4[i]);
            const uint32_t sum =
                (uint32_t)outer + 6 * (uint32_t)next + 15 * (uint32_t)inner + 20 * (uint32_t)t3[i];
            const uint8_t v = (uint8_t)(sum >> kShift);
            dst[i] = kMix ? (uint8_t)((v + dst[i]) >> 1) : v;
        }
    }
};

struct Box16 {
    static constexpr int kBefore = 7, kAfter = 8, kShift = 8;
    static constexpr uint32_t kWeights[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    // Sums of 2, 4, 8 and then 16 neighbours, each level one add per byte:
    // a[j] = s[j] + s[j+c], b[j] = a[j] + a[j+2c], a[j] = b[j] + b[j+4c],
    // d[j+7c] = a[j] + a[j+8c]. The largest sum, 16 * 255, fits 16 bits.
    static void RowInterior(const uint8_t* s, uint16_t* d, ptrdiff_t begin, ptrdiff_t end,
                            ptrdiff_t c, uint16_t* a, uint16_t* b) {
        const ptrdiff_t count = end - begin;  // interior bytes
        const ptrdiff_t first = begin - 7 * c;
        s += first;
        d += begin;
        for (ptrdiff_t j = 0; j < count + 14 * c; ++j) a[j] = (uint16_t)(s[j] + s[j + c]);
        for (ptrdiff_t j = 0; j < count + 12 * c; ++j) b[j] = (uint16_t)(a[j] + a[j + 2 * c]);
        for (ptrdiff_t j = 0; j < count + 8 * c; ++j) a[j] = (uint16_t)(b[j] + b[j + 4 * c]);
        for (ptrdiff_t j = 0; j < count; ++j) d[j] = (uint16_t)(a[j] + a[j + 8 * c]);
    }
};

// Writes the inner (row) sums of one source row.
template <class K>
void RowPass(const uint8_t* src, uint16_t* dst, int width, int channels, uint16_t* scratchA,
             uint16_t* scratchB) {
    const ptrdiff_t c = channels;
    K::RowInterior(src, dst, K::kBefore * c, (ptrdiff_t)(width - K::kAfter) * c, c, scratchA,
                   scratchB);
    for (int x = 0; x < K::kBefore; ++x) {
        for (int ch = 0; ch < channels; ++ch) {
            const ptrdiff_t i = x * c + ch;
            dst[i] = (uint16_t)BorderColumnSum<K>(src + i, width, channels, x);
        }
    }
    for (int x = width - K::kAfter; x < width; ++x) {
        for (int ch = 0; ch < channels; ++ch) {
            const ptrdiff_t i = x * c + ch;
            dst[i] = (uint16_t)BorderColumnSum<K>(src + i, width, channels, x);
        }
    }
}

template <bool kMix>
inline void Store(uint8_t* dst, uint32_t value) {
    *dst = kMix ? (uint8_t)((value + *dst) >> 1) : (uint8_t)value;
}

// Writes a row whose column totals are `total(i)`, each divided by the
// in-picture weight of its window's columns times `rowWeight`: only the
// border columns when
// the interior is written already (`bordersOnly`), or every column (the top
// and bottom bands).
template <class K, bool kMix, class Total>
void DividedColumnsOut(uint8_t* dst, int width, int channels, uint32_t rowWeight, bool bordersOnly,
                       Total total) {
    for (int x = 0; x < width; ++x) {
        if (bordersOnly && x == K::kBefore) x = width - K::kAfter;  // skip the interior
        const uint32_t divisor = WindowWeight<K>(x, width) * rowWeight;
        for (int ch = 0; ch < channels; ++ch) {
            const ptrdiff_t i = (ptrdiff_t)x * channels + ch;
            Store<kMix>(dst + i, total(i) / divisor);
        }
    }
}

// The binomial kernels: a ring of kBefore + 1 + kAfter row-sum rows, and one
// more so that a kernel with kPairs can write two rows from one ring.
template <class K, bool kMix>
void BlurBinomial(uint8_t** rows, int width, int height, int channels, uint16_t* ring,
                  RowHandOut* handOut) {
    constexpr int kTaps = K::kBefore + 1 + K::kAfter;
    const size_t n = (size_t)width * channels;
    auto sums = [&](int r) { return ring + (size_t)(r % (kTaps + 1)) * n; };
    uint32_t fullWeight = 0;
    for (uint32_t w : K::kWeights) fullWeight += w;
    const ptrdiff_t c = channels;
    const ptrdiff_t begin = K::kBefore * c, end = (ptrdiff_t)(width - K::kAfter) * c;
    // The border columns of an interior row whose ring rows start at t.
    auto borders = [&](uint8_t* dst, const uint16_t* const* t) {
        DividedColumnsOut<K, kMix>(dst, width, channels, fullWeight, true, [&](ptrdiff_t i) {
            uint32_t sum = 0;
            for (int k = 0; k < kTaps; ++k) sum += K::kWeights[k] * t[k][i];
            return sum;
        });
    };

    for (int r = 0; r < K::kAfter; ++r)
        RowPass<K>(rows[r], sums(r), width, channels, nullptr, nullptr);
    for (int y = 0; y < height; ++y) {
        if (y + K::kAfter < height) {
            RowPass<K>(rows[y + K::kAfter], sums(y + K::kAfter), width, channels, nullptr, nullptr);
        }
        uint8_t* dst = rows[y];
        if constexpr (K::kPairs) {
            if (y >= K::kBefore && y + 1 + K::kAfter < height) {
                RowPass<K>(rows[y + 1 + K::kAfter], sums(y + 1 + K::kAfter), width, channels,
                           nullptr, nullptr);
                const uint16_t* t[kTaps + 1];
                for (int k = 0; k <= kTaps; ++k) t[k] = sums(y - K::kBefore + k);
                uint8_t* const pair[2] = {dst, rows[y + 1]};
                K::template ColumnInteriorPair<kMix>(t, pair, begin, end);
                borders(pair[0], t);
                borders(pair[1], t + 1);
                handOut->RowDone(y);
                handOut->RowDone(++y);
                continue;
            }
        }
        if (y >= K::kBefore && y + K::kAfter < height) {
            const uint16_t* t[kTaps];
            for (int k = 0; k < kTaps; ++k) t[k] = sums(y - K::kBefore + k);
            K::template ColumnInterior<kMix>(t, dst, begin, end);
            borders(dst, t);
        } else {
            const int first = y - K::kBefore < 0 ? 0 : y - K::kBefore;
            const int last = y + K::kAfter >= height ? height - 1 : y + K::kAfter;
            DividedColumnsOut<K, kMix>(dst, width, channels, WindowWeight<K>(y, height), false,
                                       [&](ptrdiff_t i) {
                                           uint32_t sum = 0;
                                           for (int r = first; r <= last; ++r) {
                                               sum += K::kWeights[r - y + K::kBefore] * sums(r)[i];
                                           }
                                           return sum;
                                       });
        }
        handOut->RowDone(y);
    }
}

// The box: a ring of 17 row-sum rows and a running column sum that gains the
// row entering the window and loses the row leaving it. The column sum of a
// full window is at most 256 * 255, so 16-bit arithmetic is exact.
template <bool kMix>
void BlurBox(uint8_t** rows, int width, int height, int channels, uint16_t* ring, uint16_t* column,
             uint16_t* scratchA, uint16_t* scratchB, RowHandOut* handOut) {
    using K = Box16;
    constexpr int kSlots = K::kBefore + 1 + K::kAfter + 1;
    const size_t n = (size_t)width * channels;
    auto sums = [&](int r) { return ring + (size_t)(r % kSlots) * n; };

    for (size_t i = 0; i < n; ++i) column[i] = 0;
    for (int r = 0; r < K::kAfter; ++r) {
        uint16_t* s = sums(r);
        RowPass<K>(rows[r], s, width, channels, scratchA, scratchB);
        for (size_t i = 0; i < n; ++i) column[i] = (uint16_t)(column[i] + s[i]);
    }
    for (int y = 0; y < height; ++y) {
        const int entering = y + K::kAfter, leaving = y - K::kAfter;
        if (entering < height) {
            uint16_t* s = sums(entering);
            RowPass<K>(rows[entering], s, width, channels, scratchA, scratchB);
            if (leaving >= 0) {
                const uint16_t* o = sums(leaving);
                for (size_t i = 0; i < n; ++i) column[i] = (uint16_t)(column[i] + s[i] - o[i]);
            } else {
                for (size_t i = 0; i < n; ++i) column[i] = (uint16_t)(column[i] + s[i]);
            }
        } else if (leaving >= 0) {
            const uint16_t* o = sums(leaving);
            for (size_t i = 0; i < n; ++i) column[i] = (uint16_t)(column[i] - o[i]);
        }
        uint8_t* dst = rows[y];
        auto total = [&](ptrdiff_t i) { return (uint32_t)column[i]; };
        if (y >= K::kBefore && y + K::kAfter < height) {
            const ptrdiff_t begin = (ptrdiff_t)K::kBefore * channels;
            const ptrdiff_t end = (ptrdiff_t)(width - K::kAfter) * channels;
            for (ptrdiff_t i = begin; i < end; ++i) {
                const uint8_t v = (uint8_t)(column[i] >> K::kShift);
                dst[i] = kMix ? (uint8_t)((v + dst[i]) >> 1) : v;
            }
            DividedColumnsOut<K, kMix>(dst, width, channels, 16, true, total);
        } else {
            DividedColumnsOut<K, kMix>(dst, width, channels, WindowWeight<K>(y, height), false,
                                       total);
        }
        handOut->RowDone(y);
    }
}

// count * size in bytes, or false when that overflows.
bool CheckedBytes(size_t count, size_t size, size_t* bytes) {
    if (size != 0 && count > SIZE_MAX / size) return false;
    *bytes = count * size;
    return true;
}

template <class K, bool kMix>
void RunBinomial(uint8_t** rows, int width, int height, int channels, RowHandOut* handOut) {
    constexpr int kTaps = K::kBefore + 1 + K::kAfter;
    if (width < kTaps || height < kTaps) return;
    size_t bytes;
    if (!CheckedBytes((size_t)width * channels, (kTaps + 1) * sizeof(uint16_t), &bytes)) return;
    uint16_t* ring = (uint16_t*)malloc(bytes);
    if (ring == nullptr) return;
    BlurBinomial<K, kMix>(rows, width, height, channels, ring, handOut);
    free(ring);
}

template <bool kMix>
void RunBox(uint8_t** rows, int width, int height, int channels, RowHandOut* handOut) {
    constexpr int kWindow = Box16::kBefore + 1 + Box16::kAfter;
    constexpr int kRows = kWindow + 1 + 3;  // the ring, the column sum, two scratch rows
    if (width < kWindow || height < kWindow) return;
    const size_t n = (size_t)width * channels;
    size_t bytes;
    if (!CheckedBytes(n, kRows * sizeof(uint16_t), &bytes)) return;
    uint16_t* block = (uint16_t*)malloc(bytes);
    if (block == nullptr) return;
    uint16_t* ring = block;
    uint16_t* column = ring + (kWindow + 1) * n;
    uint16_t* scratchA = column + n;
    uint16_t* scratchB = scratchA + n;
    BlurBox<kMix>(rows, width, height, channels, ring, column, scratchA, scratchB, handOut);
    free(block);
}

// Tells `handOut` of each row as it is final.
void BlurPicture(uint8_t** rows, int width, int height, int channels, int blur,
                 RowHandOut* handOut) {
    switch (blur) {
    case kBlurSoftFocus:
        RunBinomial<Binomial7, true>(rows, width, height, channels, handOut);
        break;
    case kBlurSuperSoftFocus:
        RunBox<true>(rows, width, height, channels, handOut);
        break;
    case kBlurLight:
        RunBinomial<Binomial3, false>(rows, width, height, channels, handOut);
        break;
    case kBlurMedium:
        RunBinomial<Binomial5, false>(rows, width, height, channels, handOut);
        break;
    case kBlurStrong:
        RunBinomial<Binomial7, false>(rows, width, height, channels, handOut);
        break;
    default:
        break;
    }
}
