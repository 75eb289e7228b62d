// The vignette kernels (the spans of the mask's rings, and blending),
// included twice by effects/vignette.cpp: once for the baseline processor
// and once compiled for AVX2 (effects/kernel_builds.h). No includes here.

// spans[c] = the half-extent min(hp, trunc(sqrt(w2[c] * (1 - ii / j2[c]))))
// of `count` rings at line distance sqrt(ii). The AVX2 build computes four
// at once with the same correctly rounded operations.
void RingSpans(const double* w2, const double* j2, double ii, int hp, int count, int32_t* spans) {
    int c = 0;
#if VR_KERNEL_AVX2
    const __m256d one = _mm256_set1_pd(1.0), square = _mm256_set1_pd(ii);
    const __m256d limit = _mm256_set1_pd((double)hp);
    for (; c + 4 <= count; c += 4) {
        const __m256d q = _mm256_div_pd(square, _mm256_loadu_pd(j2 + c));
        const __m256d e =
            _mm256_sqrt_pd(_mm256_mul_pd(_mm256_loadu_pd(w2 + c), _mm256_sub_pd(one, q)));
        _mm_storeu_si128((__m128i*)(spans + c), _mm256_cvttpd_epi32(_mm256_min_pd(e, limit)));
    }
#endif
    for (; c < count; ++c) {
        const double e = std::sqrt(w2[c] * (1.0 - ii / j2[c]));
        spans[c] = e >= hp ? hp : (int32_t)e;
    }
}

// new = ((255 - w) * color + w * old) >> 8, except that 255 keeps the byte
// and 0 takes the color as it is. The sum is at most 255 * 255, so it is
// kept in 16 bits, which lets the loop work on twice the bytes per step.
inline void BlendBytes(uint8_t* __restrict p, const uint8_t* __restrict weights,
                       const uint8_t* __restrict colors, int count) {
    int i = 0;
#if VR_KERNEL_AVX2
    // The sum is 255 c + w (old - c), which lies in 0..65025, so it comes out
    // right in 16 bits even though w (old - c) alone does not fit them: one
    // product per byte instead of two.
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi8(-1);
    for (; i + 32 <= count; i += 32) {
        const __m256i w = _mm256_loadu_si256((const __m256i*)(weights + i));
        const __m256i c = _mm256_loadu_si256((const __m256i*)(colors + i));
        const __m256i old = _mm256_loadu_si256((const __m256i*)(p + i));
        auto half = [&](__m256i w16, __m256i c16, __m256i o16) {
            const __m256i c255 = _mm256_sub_epi16(_mm256_slli_epi16(c16, 8), c16);
            const __m256i sum =
                _mm256_add_epi16(c255, _mm256_mullo_epi16(w16, _mm256_sub_epi16(o16, c16)));
            return _mm256_srli_epi16(sum, 8);
        };
        const __m256i lo = half(_mm256_unpacklo_epi8(w, zero), _mm256_unpacklo_epi8(c, zero),
                                _mm256_unpacklo_epi8(old, zero));
        const __m256i hi = half(_mm256_unpackhi_epi8(w, zero), _mm256_unpackhi_epi8(c, zero),
                                _mm256_unpackhi_epi8(old, zero));
        __m256i mixed = _mm256_packus_epi16(lo, hi);
        mixed = _mm256_blendv_epi8(mixed, old, _mm256_cmpeq_epi8(w, full));
        mixed = _mm256_blendv_epi8(mixed, c, _mm256_cmpeq_epi8(w, zero));
        _mm256_storeu_si256((__m256i*)(p + i), mixed);
    }
#endif
    for (; i < count; ++i) {
        const uint16_t w = weights[i], c = colors[i], old = p[i];
        const uint16_t sum = (uint16_t)((uint16_t)((255 - w) * c) + (uint16_t)(w * old));
        const uint8_t mixed = (uint8_t)(sum >> 8);
        p[i] = w == 255 ? (uint8_t)old : (w == 0 ? (uint8_t)c : mixed);
    }
}

// Asks for the bytes 4 KB past [p, p + count) ahead of their use: the
// blend is otherwise bound by memory latency. Prefetching never faults,
// even past the end of a row.
inline void FetchAhead(const uint8_t* p, int count) {
    for (int i = 0; i < count; i += 64) __builtin_prefetch(p + 4096 + i);
}

// Copies the color bytes of `colors` (a whole number of pixels, kBlendPiece
// of them) over `count` bytes.
inline void FillColor(uint8_t* p, const uint8_t* colors, size_t count) {
    const size_t piece = 3 * (size_t)kBlendPiece;
    for (; count > piece; count -= piece, p += piece) memcpy(p, colors, piece);
    memcpy(p, colors, count);
}

// Gray pixels, a piece at a time as `colors` holds kBlendPiece of them.
inline void BlendGray(uint8_t* p, const uint8_t* weights, const uint8_t* colors, int count) {
    for (int x0 = 0; x0 < count; x0 += 3 * kBlendPiece) {
        const int n = count - x0 < 3 * kBlendPiece ? count - x0 : 3 * kBlendPiece;
        FetchAhead(p + x0, n);
        BlendBytes(p + x0, weights + x0, colors, n);
    }
}

// Color pixels: the weight of each pixel is spread to its three bytes in a
// small buffer, a piece of the row at a time, and the piece blended.
// `colors` holds the color bytes of kBlendPiece pixels.
inline void BlendPixels(uint8_t* __restrict p, const uint8_t* __restrict weights,
                        const uint8_t* __restrict colors, int count) {
    uint8_t spread[3 * kBlendPiece];
    for (int x0 = 0; x0 < count; x0 += kBlendPiece) {
        const int n = count - x0 < kBlendPiece ? count - x0 : kBlendPiece;
        const uint8_t* __restrict w = weights + x0;
        int x = 0;
#if VR_KERNEL_AVX2
        // Sixteen weights to 48 bytes, three shuffles.
        const __m128i to0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
        const __m128i to1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
        const __m128i to2 =
            _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
        for (; x + 16 <= n; x += 16) {
            const __m128i v = _mm_loadu_si128((const __m128i*)(w + x));
            _mm_storeu_si128((__m128i*)(spread + 3 * x), _mm_shuffle_epi8(v, to0));
            _mm_storeu_si128((__m128i*)(spread + 3 * x + 16), _mm_shuffle_epi8(v, to1));
            _mm_storeu_si128((__m128i*)(spread + 3 * x + 32), _mm_shuffle_epi8(v, to2));
        }
#endif
        for (; x < n; ++x) spread[3 * x] = spread[3 * x + 1] = spread[3 * x + 2] = w[x];
        FetchAhead(p + 3 * (size_t)x0, 3 * n);
        BlendBytes(p + 3 * (size_t)x0, spread, colors, 3 * n);
    }
}

// Blends every row outside its runs: the ends of pure color are filled
// with the color, the run of 255 is skipped, the rest is blended.
// `colors` holds the color bytes of kBlendPiece color pixels, or the gray
// level 3 * kBlendPiece times.
void BlendPicture(uint8_t** rows, int width, int height, bool gray, const uint8_t* const* mask,
                  const VignetteRowRuns* runs, const uint8_t* colors) {
    const size_t channels = gray ? 1 : 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* m = mask[y];
        uint8_t* p = rows[y];
        const VignetteRowRuns r = runs[y];
        FillColor(p, colors, (size_t)r.colorEnd * channels);
        FillColor(p + (size_t)r.colorBegin * channels, colors,
                  (size_t)(width - r.colorBegin) * channels);
        if (gray) {
            BlendGray(p + r.colorEnd, m + r.colorEnd, colors, r.keepBegin - r.colorEnd);
            BlendGray(p + r.keepEnd, m + r.keepEnd, colors, r.colorBegin - r.keepEnd);
        } else {
            BlendPixels(p + 3 * (size_t)r.colorEnd, m + r.colorEnd, colors,
                        r.keepBegin - r.colorEnd);
            BlendPixels(p + 3 * (size_t)r.keepEnd, m + r.keepEnd, colors, r.colorBegin - r.keepEnd);
        }
    }
}
