// Plane operations of the outline-and-shadow effect. The inner loops are
// plain loops over one row at a time so that the compiler can vectorise
// them; the window operations treat the picture's border separately.
#include "effects/outline_shadow_planes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool HasArea(int width, int height) { return width > 0 && height > 0; }

// Loops that the compiler vectorises well only with the shuffles of newer x86
// processors (the interleaved red, green, blue bytes) get a second copy
// compiled for AVX2, chosen at run time. Both copies compute the same bytes.
#if defined(__GNUC__) && defined(__x86_64__)
#define VR_PLANES_AVX2 1
bool wideVectorsAllowed = true;

bool UseAvx2() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported && wideVectorsAllowed;
}

__attribute__((target("avx2"))) void LumaRowAvx2(const uint8_t* __restrict in,
                                                 uint8_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x) out[x] = PlaneLuminance(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
}
#endif

// Whether any of the eight bytes of `group` is 0.
bool HasZeroByte(uint64_t group) {
    return ((group - 0x0101010101010101ull) & ~group & 0x8080808080808080ull) != 0;
}

uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
uint8_t Max(uint8_t a, uint8_t b) { return a < b ? b : a; }
uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) { return Max(Min(a, b), Min(Max(a, b), c)); }

// Median of the 3 x 3 window around (x, y) clipped to the plane, for the
// border pixels: the values are sorted and the middle one taken; for an even
// count that is the lower of the two middle values.
uint8_t ClippedMedian(const uint8_t* const* source, int width, int height, int x, int y) {
    uint8_t values[9];
    int count = 0;
    for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, height - 1); ++yy)
        for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, width - 1); ++xx)
            values[count++] = source[yy][xx];
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && values[j - 1] > values[j]; --j) std::swap(values[j - 1], values[j]);
    return values[(count - 1) / 2];
}

// Interior of one output row of the median: columns 1 .. width-2 from the
// rows above, at and below. Each column of three is sorted; the median of the
// nine values is then the median of (largest column minimum, median of the
// column medians, smallest column maximum), which needs only minimum and
// maximum operations.
inline __attribute__((always_inline)) void MedianRowInterior(
    const uint8_t* __restrict above, const uint8_t* __restrict at,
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

#ifdef VR_PLANES_AVX2
__attribute__((target("avx2"))) void MedianRowInteriorAvx2(const uint8_t* above, const uint8_t* at,
                                                           const uint8_t* below, uint8_t* out,
                                                           int width) {
    MedianRowInterior(above, at, below, out, width);
}
#endif

void MedianRow(const uint8_t* above, const uint8_t* at, const uint8_t* below, uint8_t* out,
               int width) {
#ifdef VR_PLANES_AVX2
    if (UseAvx2()) return MedianRowInteriorAvx2(above, at, below, out, width);
#endif
    MedianRowInterior(above, at, below, out, width);
}

// Columns of the outline mask handled together: their column sums live in a
// small array on the stack.
constexpr int kOutlineStrip = 1024;

// Outline test for `n` pixels whose window has the same count of values;
// `columns` holds the column sums from the pixel left of the first one.
template <int count>
inline __attribute__((always_inline)) void OutlineSpanBody(const uint16_t* __restrict columns,
                                                           const uint8_t* __restrict own,
                                                           uint8_t* __restrict out, int n,
                                                           int level) {
    // Sums reach 9 x 255 and `mean - level` stays within -256..511, so
    // 16-bit lanes hold every value.
    const int16_t shift = (int16_t)level;
    for (int i = 0; i < n; ++i) {
        const uint16_t sum = (uint16_t)(columns[i] + columns[i + 1] + columns[i + 2]);
        const int16_t limit = (int16_t)((int16_t)(sum / count) - shift);
        out[i] = (int16_t)own[i] < limit ? 0 : 255;
    }
}

#ifdef VR_PLANES_AVX2
template <int count>
__attribute__((target("avx2"))) void OutlineSpanAvx2(const uint16_t* columns, const uint8_t* own,
                                                     uint8_t* out, int n, int level) {
    OutlineSpanBody<count>(columns, own, out, n, level);
}
#endif

template <int count>
void OutlineSpan(const uint16_t* columns, const uint8_t* own, uint8_t* out, int n, int level) {
#ifdef VR_PLANES_AVX2
    if (UseAvx2()) return OutlineSpanAvx2<count>(columns, own, out, n, level);
#endif
    OutlineSpanBody<count>(columns, own, out, n, level);
}

// One pixel on the left or right edge, whose window has one column fewer.
uint8_t OutlineEdgePixel(int own, int sum, int count, int level) {
    return own < sum / count - level ? 0 : 255;
}

// The column sums move down one row: the row that leaves the window is taken
// off, the one that enters is added.
void SlideColumns(uint16_t* __restrict columns, const uint8_t* __restrict leaving,
                  const uint8_t* __restrict entering, int n) {
    if (leaving && entering) {
        for (int i = 0; i < n; ++i) columns[i] = (uint16_t)(columns[i] + entering[i] - leaving[i]);
    } else if (entering) {
        for (int i = 0; i < n; ++i) columns[i] = (uint16_t)(columns[i] + entering[i]);
    } else if (leaving) {
        for (int i = 0; i < n; ++i) columns[i] = (uint16_t)(columns[i] - leaving[i]);
    }
}

// The outline mask of columns x0 .. x1-1. The window sums are running sums:
// every column sum of three rows is updated as the window moves down, and
// each pixel adds the sums of its three columns.
void OutlineStrip(const uint8_t* const* source, uint8_t** mask, int width, int height, int level,
                  int x0, int x1) {
    const int first = x0 > 0 ? x0 - 1 : 0;        // leftmost column read
    const int last = x1 < width ? x1 + 1 : width;  // one past the rightmost
    const int n = last - first;
    uint16_t columns[kOutlineStrip + 2];
    for (int i = 0; i < n; ++i)
        columns[i] = (uint16_t)(source[0][first + i] + (height > 1 ? source[1][first + i] : 0));

    // Interior pixels of this strip, and where their sums start.
    const int from = x0 > 0 ? x0 : 1;
    const int to = x1 < width ? x1 : width - 1;
    for (int y = 0; y < height; ++y) {
        const int rows = 1 + (y > 0) + (y + 1 < height);
        const uint8_t* own = source[y];
        uint8_t* out = mask[y];
        if (to > from) {
            const uint16_t* sums = columns + (from - 1 - first);
            if (rows == 3)
                OutlineSpan<9>(sums, own + from, out + from, to - from, level);
            else if (rows == 2)
                OutlineSpan<6>(sums, own + from, out + from, to - from, level);
            else
                OutlineSpan<3>(sums, own + from, out + from, to - from, level);
        }
        if (x0 == 0) {
            const int sum = columns[0] + (width > 1 ? columns[1] : 0);
            out[0] = OutlineEdgePixel(own[0], sum, rows * (width > 1 ? 2 : 1), level);
        }
        if (x1 == width && width > 1) {
            const int sum = columns[n - 2] + columns[n - 1];
            out[width - 1] = OutlineEdgePixel(own[width - 1], sum, rows * 2, level);
        }
        const uint8_t* leaving = y > 0 ? source[y - 1] + first : nullptr;
        const uint8_t* entering = y + 2 < height ? source[y + 2] + first : nullptr;
        SlideColumns(columns, leaving, entering, n);
    }
}

}  // namespace

uint8_t** MakePlane(int width, int height) {
    if (!HasArea(width, height)) return nullptr;
    uint8_t** plane = new (std::nothrow) uint8_t*[(size_t)height]();
    if (!plane) return nullptr;
    for (int y = 0; y < height; ++y) {
        plane[y] = new (std::nothrow) uint8_t[(size_t)width];
        if (!plane[y]) {
            FreePlane(plane, y);
            return nullptr;
        }
    }
    return plane;
}

void FreePlane(uint8_t** plane, int height) {
    if (!plane) return;
    for (int y = height - 1; y >= 0; --y) delete[] plane[y];
    delete[] plane;
}

void LumaPlane(uint8_t* const* rows, int width, int height, bool gray, uint8_t** plane) {
    if (!rows || !plane || !HasArea(width, height)) return;
    // The products of PlaneLuminance come from tables, summed in the same
    // order, so every byte is the same as PlaneLuminance gives: the
    // interleaved channels keep this loop scalar, and three loads cost less
    // than three conversions and multiplications.
    double weighted[3][256];
    for (int c = 0; c < 256; ++c) {
        weighted[0][c] = c * kPlaneRedWeight;
        weighted[1][c] = c * kPlaneGreenWeight;
        weighted[2][c] = c * kPlaneBlueWeight;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* __restrict in = rows[y];
        uint8_t* __restrict out = plane[y];
        if (gray) {
            std::memcpy(out, in, (size_t)width);
            continue;
        }
#ifdef VR_PLANES_AVX2
        if (UseAvx2()) {
            LumaRowAvx2(in, out, width);
            continue;
        }
#endif
        for (int x = 0; x < width; ++x)
            out[x] = (uint8_t)(int)(weighted[0][in[3 * x]] + weighted[1][in[3 * x + 1]] +
                                    weighted[2][in[3 * x + 2]]);
    }
}

void GroupPlane(uint8_t** plane, int width, int height) {
    if (!plane || !HasArea(width, height)) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane[y];
        for (int x = 0; x < width; ++x) row[x] &= 0xC0;
    }
}

void SmoothPlane(const uint8_t* const* source, uint8_t** smoothed, int width, int height) {
    if (!source || !smoothed || !HasArea(width, height)) return;
    for (int y = 1; y < height - 1; ++y) {
        MedianRow(source[y - 1], source[y], source[y + 1], smoothed[y], width);
        smoothed[y][0] = ClippedMedian(source, width, height, 0, y);
        if (width > 1) smoothed[y][width - 1] = ClippedMedian(source, width, height, width - 1, y);
    }
    for (int x = 0; x < width; ++x) {
        smoothed[0][x] = ClippedMedian(source, width, height, x, 0);
        smoothed[height - 1][x] = ClippedMedian(source, width, height, x, height - 1);
    }
}

void DetectOutline(const uint8_t* const* source, uint8_t** mask, int width, int height,
                   int level) {
    if (!source || !mask || !HasArea(width, height)) return;
    // Means lie in 0..255, so levels beyond +-256 decide nothing more; the
    // limit keeps `mean - level` far from overflow.
    level = std::clamp(level, -256, 256);
    for (int x0 = 0; x0 < width; x0 += kOutlineStrip)
        OutlineStrip(source, mask, width, height, level, x0, std::min(x0 + kOutlineStrip, width));
}

void ThresholdShadow(uint8_t** plane, int width, int height, int level) {
    if (!plane || !HasArea(width, height)) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane[y];
        if (level <= 0 || level > 255) {
            std::memset(row, level <= 0 ? 255 : 0, (size_t)width);
            continue;
        }
        const uint8_t limit = (uint8_t)level;
        for (int x = 0; x < width; ++x) row[x] = row[x] < limit ? 0 : 255;
    }
}

void CopyPlane(const uint8_t* const* source, uint8_t** dest, int width, int height) {
    if (!source || !dest || !HasArea(width, height)) return;
    for (int y = 0; y < height; ++y) std::memcpy(dest[y], source[y], (size_t)width);
}

void FillPicture(uint8_t** rows, int width, int height, bool gray, PackedColor color) {
    if (!rows || !HasArea(width, height)) return;
    const uint8_t red = PackedRed(color), green = PackedGreen(color), blue = PackedBlue(color);
    if (gray) {
        const uint8_t level = PlaneLuminance(red, green, blue);
        for (int y = 0; y < height; ++y) std::memset(rows[y], level, (size_t)width);
        return;
    }
    // The first row is filled pixel by pixel, the others are copies of it.
    uint8_t* first = rows[0];
    for (int x = 0; x < width; ++x) {
        first[3 * x] = red;
        first[3 * x + 1] = green;
        first[3 * x + 2] = blue;
    }
    for (int y = 1; y < height; ++y) std::memcpy(rows[y], first, (size_t)width * 3);
}

void PaintThroughMask(uint8_t** rows, int width, int height, bool gray,
                      const uint8_t* const* mask, PackedColor color) {
    if (!rows || !mask || !HasArea(width, height)) return;
    const uint8_t red = PackedRed(color), green = PackedGreen(color), blue = PackedBlue(color);
    const uint8_t level = PlaneLuminance(red, green, blue);
    uint8_t pattern[24];  // eight pixels of the color
    for (int i = 0; i < 8; ++i) {
        pattern[3 * i] = red;
        pattern[3 * i + 1] = green;
        pattern[3 * i + 2] = blue;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* __restrict pixels = rows[y];
        const uint8_t* __restrict marks = mask[y];
        if (gray) {
            for (int x = 0; x < width; ++x) pixels[x] = marks[x] == 0 ? level : pixels[x];
            continue;
        }
        // Eight mask bytes are looked at together: a group without a 0 is
        // skipped, a group of all 0 is painted with one copy.
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t group;
            std::memcpy(&group, marks + x, 8);
            if (group == 0) {
                std::memcpy(pixels + 3 * x, pattern, sizeof pattern);
                continue;
            }
            if (!HasZeroByte(group)) continue;
            for (int i = x; i < x + 8; ++i)
                if (marks[i] == 0) std::memcpy(pixels + 3 * i, pattern, 3);
        }
        for (; x < width; ++x)
            if (marks[x] == 0) std::memcpy(pixels + 3 * x, pattern, 3);
    }
}

void UseWideVectorsForPlanes(bool allow) {
#ifdef VR_PLANES_AVX2
    wideVectorsAllowed = allow;
#else
    (void)allow;
#endif
}
