// Plane operations of the outline-and-shadow effect. The inner loops are
// plain loops over one row at a time so that the compiler can vectorise
// them; the window operations treat the picture's border separately.
#include "effects/outline_shadow_planes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool HasArea(int width, int height) { return width > 0 && height > 0; }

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

// One row of the outline mask from `rowCount` source rows (the row itself
// and those of its neighbours that lie inside the plane). The window sum is
// a running sum of column sums along the row.
template <int rowCount>
void OutlineRow(const uint8_t* const* window, const uint8_t* own, uint8_t* out, int width,
                int level) {
    auto column = [window](int x) {
        int sum = 0;
        for (int i = 0; i < rowCount; ++i) sum += window[i][x];
        return sum;
    };
    auto mark = [level](int value, int sum, int count) -> uint8_t {
        return value < sum / count - level ? 0 : 255;
    };
    if (width == 1) {
        out[0] = mark(own[0], column(0), rowCount);
        return;
    }
    out[0] = mark(own[0], column(0) + column(1), 2 * rowCount);
    if (width > 2) {
        int sum = column(0) + column(1) + column(2);
        for (int x = 1; x < width - 1; ++x) {
            out[x] = mark(own[x], sum, 3 * rowCount);
            if (x + 2 < width) sum += column(x + 2) - column(x - 1);
        }
    }
    out[width - 1] = mark(own[width - 1], column(width - 2) + column(width - 1), 2 * rowCount);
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
    for (int y = 0; y < height; ++y) {
        const uint8_t* __restrict in = rows[y];
        uint8_t* __restrict out = plane[y];
        if (gray) {
            std::memcpy(out, in, (size_t)width);
            continue;
        }
        for (int x = 0; x < width; ++x)
            out[x] = PlaneLuminance(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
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
        MedianRowInterior(source[y - 1], source[y], source[y + 1], smoothed[y], width);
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
    for (int y = 0; y < height; ++y) {
        const uint8_t* window[3];
        int count = 0;
        if (y > 0) window[count++] = source[y - 1];
        window[count++] = source[y];
        if (y + 1 < height) window[count++] = source[y + 1];
        if (count == 3)
            OutlineRow<3>(window, source[y], mask[y], width, level);
        else if (count == 2)
            OutlineRow<2>(window, source[y], mask[y], width, level);
        else
            OutlineRow<1>(window, source[y], mask[y], width, level);
    }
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
    for (int y = 0; y < height; ++y) {
        uint8_t* __restrict pixels = rows[y];
        const uint8_t* __restrict marks = mask[y];
        if (gray) {
            for (int x = 0; x < width; ++x) pixels[x] = marks[x] == 0 ? level : pixels[x];
            continue;
        }
        for (int x = 0; x < width; ++x) {
            if (marks[x] != 0) continue;
            pixels[3 * x] = red;
            pixels[3 * x + 1] = green;
            pixels[3 * x + 2] = blue;
        }
    }
}
