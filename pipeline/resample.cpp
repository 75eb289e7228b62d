// Resampling with the Catmull-Rom cubic, separable, in fixed point.
//
// Filter: Catmull-Rom. It interpolates (an enlarged picture keeps the
// source's values at the source's pixel centres) and keeps edges sharper
// than Mitchell's B = C = 1/3, whose slight blur a photo that has just been
// scaled down does not need; its single small negative lobe gives a faint
// overshoot at hard edges, clamped to 0..255, and none of the repeated
// ringing of longer windows. When scaling down, the kernel is widened by
// the reduction so that every source pixel counts; past the edges the edge
// pixel repeats.
//
// Values stay gamma-encoded, as the decoder gives them: the DCT-scaled
// decode before this step, which does most of the reduction, works on them
// too, and for the last step of at most about 2x linear light changes
// little for what it costs.
//
// Each output row is made in two passes: the source rows under the kernel
// are summed into one middle row of 16-bit values with 6 fractional bits
// (columns side by side, two rows at a time, which vectorises), then the
// middle row is filtered across into the output row. Weights are 2^14 fixed
// point and sum to exactly 2^14, so a flat picture stays flat; the rounding
// of the middle row costs at most about 1/64 level, which keeps every result
// within one level of the exact two-dimensional sum. The SSE2 passes across
// add the same products in exact integers as the plain loops, so both give
// the same bytes.
#include "pipeline/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kWeightBits = 14;
constexpr int kMiddleBits = 6;  // fractional bits of the middle row
// The SSE2 pass reads up to this many values past a pixel's last tap.
constexpr size_t kMiddlePadding = 8;

double CatmullRom(double x) {
    x = std::fabs(x);
    if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

// The taps of every output position along one side: where they start in
// the source, how many, and their weights. Each position's weights are
// padded with a zero to an even count (the padding tap stays inside the
// source), so they can be taken in pairs.
struct Taps {
    std::vector<uint32_t> start;
    std::vector<uint32_t> count;   // even
    std::vector<uint32_t> offset;  // into weights
    std::vector<int16_t> weights;
};

bool MakeTaps(uint32_t inSide, uint32_t outSide, Taps* taps) try {
    const double scale = (double)inSide / outSide;
    const double stretch = std::max(scale, 1.0);
    const double radius = 2 * stretch;
    taps->start.resize(outSide);
    taps->count.resize(outSide);
    taps->offset.resize(outSide);
    taps->weights.clear();
    std::vector<double> w;
    for (uint32_t o = 0; o < outSide; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int64_t first = (int64_t)std::floor(centre - radius);
        const int64_t last = (int64_t)std::ceil(centre + radius);
        const int64_t lo = std::max<int64_t>(first, 0);
        const int64_t hi = std::min<int64_t>(last, (int64_t)inSide - 1);
        w.assign((size_t)(hi - lo + 1), 0.0);
        double sum = 0;
        for (int64_t i = first; i <= last; ++i) {
            const double k = CatmullRom((double)(i - centre) / stretch);
            w[(size_t)(std::clamp(i, lo, hi) - lo)] += k;
            sum += k;
        }
        size_t a = 0, b = w.size();
        while (a + 1 < b && w[a] == 0) ++a;
        while (b - 1 > a && w[b - 1] == 0) --b;
        int64_t begin = lo + (int64_t)a;
        size_t n = b - a;
        std::vector<int16_t> q(n + 1, 0);
        int total = 0;
        size_t largest = 0;
        for (size_t i = 0; i < n; ++i) {
            q[i] = (int16_t)std::lround(w[a + i] / sum * (1 << kWeightBits));
            total += q[i];
            if (w[a + i] > w[a + largest]) largest = i;
        }
        // The rounding's remainder goes to the largest weight.
        q[largest] = (int16_t)(q[largest] + (1 << kWeightBits) - total);
        if (n % 2) {
            // An odd count gets a zero tap: after the last one, or before
            // the first when the last one is the source's edge.
            if (begin + (int64_t)n < (int64_t)inSide) {
                ++n;
            } else if (begin > 0) {
                q.insert(q.begin(), 0);
                q.pop_back();
                --begin;
                ++n;
            }
            // A source of one pixel keeps its single tap.
        }
        taps->start[o] = (uint32_t)begin;
        taps->count[o] = (uint32_t)n;
        taps->offset[o] = (uint32_t)taps->weights.size();
        taps->weights.insert(taps->weights.end(), q.begin(), q.begin() + (ptrdiff_t)n);
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

// The source rows under one output row's kernel, summed column by column,
// two rows at a time.
void SumRows(uint8_t* const* rows, const int16_t* weights, uint32_t count, size_t length,
             int16_t* middle) {
    constexpr size_t kBlock = 1024;
    int32_t acc[kBlock];
    for (size_t x0 = 0; x0 < length; x0 += kBlock) {
        const size_t n = std::min(kBlock, length - x0);
        for (size_t i = 0; i < n; ++i) acc[i] = 1 << (kWeightBits - kMiddleBits - 1);
        uint32_t k = 0;
        for (; k + 1 < count; k += 2) {
            const uint8_t* r0 = rows[k] + x0;
            const uint8_t* r1 = rows[k + 1] + x0;
            const int16_t w0 = weights[k], w1 = weights[k + 1];
            for (size_t i = 0; i < n; ++i) acc[i] += (int16_t)r0[i] * w0 + (int16_t)r1[i] * w1;
        }
        if (k < count) {
            const uint8_t* r = rows[k] + x0;
            const int16_t w = weights[k];
            for (size_t i = 0; i < n; ++i) acc[i] += (int16_t)r[i] * w;
        }
        for (size_t i = 0; i < n; ++i)
            middle[x0 + i] = (int16_t)(acc[i] >> (kWeightBits - kMiddleBits));
    }
}

inline uint8_t ToByte(int32_t acc) {
    const int32_t v = (acc + (1 << (kWeightBits + kMiddleBits - 1))) >> (kWeightBits + kMiddleBits);
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The middle row filtered across into an output row: the plain loops.
void FilterAcross(const int16_t* middle, const Taps& taps, uint32_t width, int channels,
                  uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x) {
        const int16_t* w = taps.weights.data() + taps.offset[x];
        const int16_t* in = middle + (size_t)taps.start[x] * channels;
        const uint32_t n = taps.count[x];
        for (int c = 0; c < channels; ++c) {
            int32_t sum = 0;
            for (uint32_t k = 0; k < n; ++k) sum += w[k] * in[(size_t)k * channels + c];
            out[(size_t)x * channels + c] = ToByte(sum);
        }
    }
}

#if defined(__SSE2__)
// The same for color, two taps of all three channels at once: the three
// values of tap k and of tap k + 1 are interleaved into (r, r'), (g, g'),
// (b, b') pairs and multiplied by (w, w') with one pmaddwd.
void FilterAcrossColor(const int16_t* middle, const Taps& taps, uint32_t width, uint8_t* out) {
    const __m128i round = _mm_set1_epi32(1 << (kWeightBits + kMiddleBits - 1));
    for (uint32_t x = 0; x < width; ++x) {
        const int16_t* w = taps.weights.data() + taps.offset[x];
        const int16_t* in = middle + (size_t)taps.start[x] * 3;
        const uint32_t n = taps.count[x];
        __m128i sum = round;
        uint32_t k = 0;
        for (; k + 1 < n; k += 2) {
            const __m128i v = _mm_loadu_si128((const __m128i*)(in + 3 * k));
            const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 6));
            int32_t pair;
            memcpy(&pair, w + k, 4);
            const __m128i weights = _mm_set_epi32(0, pair, pair, pair);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, weights));
        }
        if (k < n) {  // a source one pixel wide
            const __m128i v = _mm_loadu_si128((const __m128i*)(in + 3 * k));
            const __m128i pairs = _mm_unpacklo_epi16(v, _mm_setzero_si128());
            const __m128i weights = _mm_set_epi32(0, w[k] & 0xFFFF, w[k] & 0xFFFF, w[k] & 0xFFFF);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, weights));
        }
        sum = _mm_srai_epi32(sum, kWeightBits + kMiddleBits);
        // Saturating packs limit to 0..255.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), _mm_setzero_si128());
        const uint32_t rgb = (uint32_t)_mm_cvtsi128_si32(bytes);
        out[3 * x] = (uint8_t)rgb;
        out[3 * x + 1] = (uint8_t)(rgb >> 8);
        out[3 * x + 2] = (uint8_t)(rgb >> 16);
    }
}

// The same for gray: eight taps at once, the rest two at a time.
void FilterAcrossGray(const int16_t* middle, const Taps& taps, uint32_t width, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x) {
        const int16_t* w = taps.weights.data() + taps.offset[x];
        const int16_t* in = middle + taps.start[x];
        const uint32_t n = taps.count[x];
        __m128i sum = _mm_setzero_si128();
        uint32_t k = 0;
        for (; k + 8 <= n; k += 8)
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_loadu_si128((const __m128i*)(in + k)),
                                                    _mm_loadu_si128((const __m128i*)(w + k))));
        for (; k + 1 < n; k += 2) {
            int32_t values, weights;
            memcpy(&values, in + k, 4);
            memcpy(&weights, w + k, 4);
            sum = _mm_add_epi32(
                sum, _mm_madd_epi16(_mm_cvtsi32_si128(values), _mm_cvtsi32_si128(weights)));
        }
        sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 8));
        sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
        int32_t total = _mm_cvtsi128_si32(sum);
        if (k < n) total += w[k] * in[k];  // a source one pixel wide
        out[x] = ToByte(total);
    }
}
#endif

}  // namespace

bool ResampleRows(const ImageRows& source, ImageRows* target, bool plainLoops) {
    const int c = source.bytesPerPixel;
    Taps across, down;
    if (!MakeTaps(source.width, target->width, &across) ||
        !MakeTaps(source.height, target->height, &down))
        return false;
    const size_t length = (size_t)source.width * c;
    std::unique_ptr<int16_t[]> middle(new (std::nothrow) int16_t[length + kMiddlePadding]());
    if (!middle) return false;
    for (uint32_t y = 0; y < target->height; ++y) {
        SumRows(source.rows + down.start[y], down.weights.data() + down.offset[y], down.count[y],
                length, middle.get());
#if defined(__SSE2__)
        if (!plainLoops) {
            if (c == 3)
                FilterAcrossColor(middle.get(), across, target->width, target->rows[y]);
            else
                FilterAcrossGray(middle.get(), across, target->width, target->rows[y]);
            continue;
        }
#endif
        FilterAcross(middle.get(), across, target->width, c, target->rows[y]);
    }
    return true;
}
