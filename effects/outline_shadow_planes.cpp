// Plane operations of the outline-and-shadow effect. The inner loops are
// plain loops over one row at a time so that the compiler can vectorise
// them; the window operations treat the picture's border separately.
#include "effects/outline_shadow_planes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "effects/kernel_dispatch.h"

#if VR_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

bool HasArea(int width, int height) { return width > 0 && height > 0; }

// PlaneLuminance in integers. Each weight is a single-precision value whose
// last mantissa bit is worth at least 2^-27, so it is an integer over 2^27,
// and the products and sums of PlaneLuminance are exact in double
// precision: the luminance is (red * R + green * G + blue * B) >> 27 with
// the integers R, G, B. That sum needs up to 36 bits; each weight is split
// into its bits above and below bit 13, the two partial sums fit in 32
// bits, and floor(sum / 2^27) = (high + (low >> 13)) >> 14.
constexpr double kLumaScale = 134217728.0;  // 2^27
constexpr uint32_t kLumaRed = (uint32_t)(kPlaneRedWeight * kLumaScale);
constexpr uint32_t kLumaGreen = (uint32_t)(kPlaneGreenWeight * kLumaScale);
constexpr uint32_t kLumaBlue = (uint32_t)(kPlaneBlueWeight * kLumaScale);
static_assert(kLumaRed == kPlaneRedWeight * kLumaScale &&
                  kLumaGreen == kPlaneGreenWeight * kLumaScale &&
                  kLumaBlue == kPlaneBlueWeight * kLumaScale,
              "the weights are whole multiples of 2^-27");

#define VR_KERNEL_FILE "effects/outline_shadow_planes_kernels.h"
#include "effects/kernel_builds.h"

// Whether any of the eight bytes of `group` is 0.
bool HasZeroByte(uint64_t group) {
    return ((group - 0x0101010101010101ull) & ~group & 0x8080808080808080ull) != 0;
}

// Median of the 3 x 3 window around column x clipped to the plane, for the
// border pixels; `above` or `below` is null on the first or last row. The
// values are sorted and the middle one taken; for an even count that is the
// lower of the two middle values.
uint8_t ClippedMedian(const uint8_t* above, const uint8_t* at, const uint8_t* below, int width,
                      int x) {
    uint8_t values[9];
    int count = 0;
    for (const uint8_t* row : {above, at, below}) {
        if (!row) continue;
        for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, width - 1); ++xx)
            values[count++] = row[xx];
    }
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && values[j - 1] > values[j]; --j)
            std::swap(values[j - 1], values[j]);
    return values[(count - 1) / 2];
}

// Columns of the outline mask handled together: their column sums live in a
// small array on the stack.
constexpr int kOutlineStrip = 1024;

// One pixel on the left or right edge, whose window has one column fewer.
uint8_t OutlineEdgePixel(int own, int sum, int count, int level) {
    return own < sum / count - level ? 0 : 255;
}

// The outline mask of row y, columns x0 .. x1-1, into out[0 .. x1-x0-1].
// Each column's sum over the rows of the window is taken once and every
// pixel adds the sums of its three columns.
void OutlinePiece(const uint8_t* const* source, int width, int height, int level, int y, int x0,
                  int x1, uint8_t* out) {
    const int first = x0 > 0 ? x0 - 1 : 0;         // leftmost column read
    const int last = x1 < width ? x1 + 1 : width;  // one past the rightmost
    const int n = last - first;
    const uint8_t* __restrict at = source[y] + first;
    const uint8_t* __restrict above = y > 0 ? source[y - 1] + first : nullptr;
    const uint8_t* __restrict below = y + 1 < height ? source[y + 1] + first : nullptr;
    uint16_t columns[kOutlineStrip + 2];
    // The plane's rows follow one another in memory: the rows the next
    // pieces read are fetched ahead (prefetching never faults).
    for (int i = 0; i < n; i += 64) __builtin_prefetch(at + i + 4096);
    if (above && below) {
        for (int i = 0; i < n; ++i) columns[i] = (uint16_t)(above[i] + at[i] + below[i]);
    } else if (above || below) {
        const uint8_t* __restrict other = above ? above : below;
        for (int i = 0; i < n; ++i) columns[i] = (uint16_t)(other[i] + at[i]);
    } else {
        for (int i = 0; i < n; ++i) columns[i] = at[i];
    }

    // Interior pixels of this piece, and where their sums start.
    const int rows = 1 + (above != nullptr) + (below != nullptr);
    const uint8_t* own = source[y];
    const int from = x0 > 0 ? x0 : 1;
    const int to = x1 < width ? x1 : width - 1;
    if (to > from) {
        const uint16_t* sums = columns + (from - 1 - first);
        if (rows == 3)
            VR_KERNEL(OutlineSpan<9>)(sums, own + from, out + (from - x0), to - from, level);
        else if (rows == 2)
            VR_KERNEL(OutlineSpan<6>)(sums, own + from, out + (from - x0), to - from, level);
        else
            VR_KERNEL(OutlineSpan<3>)(sums, own + from, out + (from - x0), to - from, level);
    }
    if (x0 == 0) {
        const int sum = columns[0] + (width > 1 ? columns[1] : 0);
        out[0] = OutlineEdgePixel(own[0], sum, rows * (width > 1 ? 2 : 1), level);
    }
    if (x1 == width && width > 1) {
        const int sum = columns[n - 2] + columns[n - 1];
        out[width - 1 - x0] = OutlineEdgePixel(own[width - 1], sum, rows * 2, level);
    }
}

// Means lie in 0..255, so levels beyond +-256 decide nothing more; the
// limit keeps `mean - level` far from overflow.
int OutlineLevel(int level) { return std::clamp(level, -256, 256); }

// One row of the median: the interior through MedianRowInterior, the ends (and
// the whole row on the first and last rows, where `above` or `below` is
// null) through ClippedMedian.
void SmoothRow(const uint8_t* above, const uint8_t* at, const uint8_t* below, uint8_t* out,
               int width) {
    if (above && below) {
        VR_KERNEL(MedianRowInterior)(above, at, below, out, width);
        out[0] = ClippedMedian(above, at, below, width, 0);
        if (width > 1) out[width - 1] = ClippedMedian(above, at, below, width, width - 1);
        return;
    }
    for (int x = 0; x < width; ++x) out[x] = ClippedMedian(above, at, below, width, x);
}

void LumaRow(const uint8_t* in, uint8_t* out, int width, bool gray) {
    if (gray) {
        std::memcpy(out, in, (size_t)width);
        return;
    }
    VR_KERNEL(LumaRowColor)(in, out, width);
}

void GroupRow(uint8_t* row, int width) {
    for (int x = 0; x < width; ++x) row[x] &= 0xC0;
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
    for (int y = 0; y < height; ++y) LumaRow(rows[y], plane[y], width, gray);
}

void GroupPlane(uint8_t** plane, int width, int height) {
    if (!plane || !HasArea(width, height)) return;
    for (int y = 0; y < height; ++y) GroupRow(plane[y], width);
}

void SmoothPlane(const uint8_t* const* source, uint8_t** smoothed, int width, int height) {
    if (!source || !smoothed || !HasArea(width, height)) return;
    for (int y = 0; y < height; ++y)
        SmoothRow(y > 0 ? source[y - 1] : nullptr, source[y],
                  y + 1 < height ? source[y + 1] : nullptr, smoothed[y], width);
}

void SmoothedLumaPlane(uint8_t* const* rows, int width, int height, bool gray, bool grouping,
                       uint8_t** window, uint8_t** smoothed) {
    if (!rows || !window || !smoothed || !HasArea(width, height)) return;
    // Row y of the luminance lives in window[y % 3] from just before the
    // smoothed row y - 1 is made until the smoothed row y + 1 is.
    auto luma = [&](int y) {
        LumaRow(rows[y], window[y % 3], width, gray);
        if (grouping) GroupRow(window[y % 3], width);
    };
    luma(0);
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height) luma(y + 1);
        SmoothRow(y > 0 ? window[(y - 1) % 3] : nullptr, window[y % 3],
                  y + 1 < height ? window[(y + 1) % 3] : nullptr, smoothed[y], width);
        if (grouping) GroupRow(smoothed[y], width);
    }
}

void DetectOutline(const uint8_t* const* source, uint8_t** mask, int width, int height, int level) {
    if (!source || !mask || !HasArea(width, height)) return;
    level = OutlineLevel(level);
    for (int y = 0; y < height; ++y)
        for (int x0 = 0; x0 < width; x0 += kOutlineStrip)
            OutlinePiece(source, width, height, level, y, x0, std::min(x0 + kOutlineStrip, width),
                         mask[y] + x0);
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

namespace {

// Paints the pixels of a piece of a row whose `marks` byte is 0 with
// `level` (gray) or with the color whose eight pixels `pattern` holds.
void PaintMarkedPiece(uint8_t* pixels, const uint8_t* marks, int n, bool gray, uint8_t level,
                      const uint8_t* pattern) {
    if (gray) {
        uint8_t* __restrict p = pixels;
        for (int x = 0; x < n; ++x) p[x] = marks[x] == 0 ? level : p[x];
        return;
    }
    // Eight mask bytes are looked at together: a group without a 0 is
    // skipped, a group of all 0 is painted with one copy.
    int x = VR_KERNEL(PaintMarkedColor)(pixels, marks, n, pattern);
    for (; x + 8 <= n; x += 8) {
        uint64_t group;
        std::memcpy(&group, marks + x, 8);
        if (group == 0) {
            std::memcpy(pixels + 3 * x, pattern, 24);
            continue;
        }
        if (!HasZeroByte(group)) continue;
        for (int i = x; i < x + 8; ++i)
            if (marks[i] == 0) std::memcpy(pixels + 3 * i, pattern, 3);
    }
    for (; x < n; ++x)
        if (marks[x] == 0) std::memcpy(pixels + 3 * x, pattern, 3);
}

// The color of a layer: its luminance and eight pixels of it.
struct LayerPaint {
    uint8_t level;
    uint8_t pattern[48];  // 16 pixels
};

LayerPaint PaintFor(PackedColor color) {
    const uint8_t red = PackedRed(color), green = PackedGreen(color), blue = PackedBlue(color);
    LayerPaint paint{PlaneLuminance(red, green, blue), {}};
    for (int i = 0; i < 16; ++i) {
        paint.pattern[3 * i] = red;
        paint.pattern[3 * i + 1] = green;
        paint.pattern[3 * i + 2] = blue;
    }
    return paint;
}

}  // namespace

void PaintThroughMask(uint8_t** rows, int width, int height, bool gray, const uint8_t* const* mask,
                      PackedColor color) {
    if (!rows || !mask || !HasArea(width, height)) return;
    const LayerPaint paint = PaintFor(color);
    for (int y = 0; y < height; ++y)
        PaintMarkedPiece(rows[y], mask[y], width, gray, paint.level, paint.pattern);
}

void PaintLayers(uint8_t** rows, int width, int height, bool gray, const PaintLayer& under,
                 const PaintLayer& over) {
    PaintLayerRows(rows, width, height, gray, under, over, 0, height);
}

void PaintLayerRows(uint8_t** rows, int width, int height, bool gray, const PaintLayer& under,
                    const PaintLayer& over, int first, int end) {
    if (!rows || !HasArea(width, height)) return;
    first = std::max(first, 0);
    end = std::min(end, height);
    const PaintLayer* layers[2] = {&under, &over};
    LayerPaint paints[2];
    int limits[2];
    for (int i = 0; i < 2; ++i) {
        paints[i] = PaintFor(layers[i]->color);
        // Limit 0 marks nothing; 256 and above mark every byte. An outline
        // layer has no limit; 1 keeps it in.
        limits[i] = !layers[i]->plane    ? 0
                    : layers[i]->outline ? 1
                                         : std::clamp(layers[i]->limit, 0, 256);
    }
    // Row by row, and within a row piece by piece, the layers are painted one
    // after the other while the pixels are still in the cache; each piece's
    // marks are 0 where the plane byte is below the limit, or where
    // DetectOutline would put 0.
    uint8_t marks[kOutlineStrip];
    for (int y = first; y < end; ++y) {
        for (int x0 = 0; x0 < width; x0 += kOutlineStrip) {
            const int n = std::min(kOutlineStrip, width - x0);
            uint8_t* pixels = rows[y] + (size_t)x0 * (gray ? 1 : 3);
            for (int i = 0; i < 2; ++i) {
                if (limits[i] == 0) continue;
                const uint8_t* __restrict plane = layers[i]->plane[y] + x0;
                if (layers[i]->outline) {
                    OutlinePiece(layers[i]->plane, width, height, OutlineLevel(layers[i]->level), y,
                                 x0, x0 + n, marks);
                } else if (limits[i] > 255) {
                    std::memset(marks, 0, (size_t)n);
                } else {
                    const uint8_t limit = (uint8_t)limits[i];
                    for (int x = 0; x < n; ++x) marks[x] = plane[x] < limit ? 0 : 255;
                }
                PaintMarkedPiece(pixels, marks, n, gray, paints[i].level, paints[i].pattern);
            }
        }
    }
}
