// Vignette mask and blending.
//
// Every shape has a solid offset O (pixels of pure color before the ramp
// starts; negative when the ramp starts outside the picture) and a ramp
// length L over which the weight rises along a sine quarter from 0 to 255.
// The frame is a rectangle with bands along the edges and rounded inner
// corners; the ellipses are an interior ellipse of weight 255 and L - 1
// rings around it, each ring one step wider, every pixel taking the weight
// of the innermost ring that reaches it.
#include "effects/vignette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/kernel_dispatch.h"

#if VR_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Pixels whose weights are spread to their three bytes at a time, and whose
// color bytes are kept ready.
constexpr int kBlendPiece = 256;

#define VR_KERNEL_FILE "effects/vignette_kernels.h"
#include "effects/kernel_builds.h"

struct MaskSizes {
    int offset;  // O
    int ramp;    // L
};

MaskSizes SizesFor(int width, int height, int shape, int thickness) {
    const int m = width < height ? width : height;
    if (thickness != kVignetteMedium && thickness != kVignetteThick) thickness = kVignetteThin;
    switch (shape) {
    case kVignetteFrame:
        if (thickness == kVignetteThin) return {0, m >> 3};
        if (thickness == kVignetteMedium) return {m >> 5, m >> 3};
        return {m >> 4, (m >> 3) + (m >> 4)};
    case kVignetteOuterEllipse:
        if (thickness == kVignetteThin) return {-(m >> 2), m >> 1};
        if (thickness == kVignetteMedium) return {-(m >> 3), m >> 1};
        return {-(m >> 4), m >> 1};
    default:  // inner ellipse
        if (thickness == kVignetteThin) return {0, m >> 3};
        if (thickness == kVignetteMedium) return {0, (m >> 4) + (m >> 3)};
        return {0, m >> 2};
    }
}

// ramp[i] = 255 * sin(i * (pi/2) / L) truncated, i = 0..L; a single 0 when
// L is 0. Returns null when memory is short.
uint8_t* MakeRamp(int length) {
    uint8_t* ramp = (uint8_t*)malloc((size_t)length + 1);
    if (ramp == nullptr) return nullptr;
    ramp[0] = 0;
    for (int i = 1; i <= length; ++i) {
        ramp[i] = (uint8_t)(int)(255.0 * std::sin((double)i * kHalfPi / (double)length));
    }
    return ramp;
}

// The largest k with k * k <= n.
int IntegerSqrt(int64_t n) {
    int64_t k = (int64_t)std::sqrt((double)n);
    while (k * k > n) --k;
    while ((k + 1) * (k + 1) <= n) ++k;
    return (int)k;
}

// The rows of storage a frame mask needs: the rows between the top and
// bottom bands (from s = O + L to height - s) are all alike, so when there
// are two or more of them they share one.
size_t FrameRowCount(int height, const MaskSizes& sizes) {
    const int middle = height - 2 * (sizes.offset + sizes.ramp);
    return middle >= 2 ? (size_t)(height - middle + 1) : (size_t)height;
}

// The frame, written in this order so that on very small pictures the later
// steps win where they overlap: interior, top and bottom bands, left and
// right bands, corners. Within O pixels of an edge the plane keeps its 0.
// The rows from s = O + L to height - s are written by the interior and the
// left and right bands only, all alike; when they share one row of storage
// (FrameRowCount) that row is written once.
void BuildFrame(uint8_t* const* rows, int width, int height, int offset, int length,
                const uint8_t* ramp, bool sharedMiddle) {
    const int s = offset + length;  // where the untouched interior begins
    const int middleEnd = sharedMiddle ? s + 1 : height - s;
    const size_t span = width - s > s ? (size_t)(width - 2 * s) : 0;  // columns s..width-s-1
    for (int y = s; y < middleEnd; ++y) memset(rows[y] + s, 255, span);
    for (int y = offset; y < s; ++y) {
        memset(rows[y] + s, ramp[y - offset], span);
        memset(rows[height - 1 - y] + s, ramp[y - offset], span);
    }
    for (int y = s; y < middleEnd; ++y) {
        uint8_t* row = rows[y];
        for (int x = offset; x < s; ++x) {
            row[x] = ramp[x - offset];
            row[width - 1 - x] = ramp[x - offset];
        }
    }
    // Corners: the ramp runs along the distance from the corner of the
    // interior, whole pixels, capped at L - 1. Along a row the distance only
    // falls, so its whole square root is found once and then stepped down.
    for (int y = offset; y < s; ++y) {
        const int64_t dy = s - 1 - y;
        uint8_t* top = rows[y];
        uint8_t* bottom = rows[height - 1 - y];
        int64_t k = IntegerSqrt((s - 1 - offset) * (int64_t)(s - 1 - offset) + dy * dy);
        for (int x = offset; x < s; ++x) {
            const int64_t dx = s - 1 - x;
            while (k * k > dx * dx + dy * dy) --k;
            const uint8_t v = ramp[length - 1 - (k > length - 1 ? length - 1 : k)];
            top[x] = v;
            top[width - 1 - x] = v;
            bottom[x] = v;
            bottom[width - 1 - x] = v;
        }
    }
}

// The ellipses, described for a landscape or square picture: rows come in
// mirror pairs (hh - i, height - 1 - (hh - i)), and in each row a half-extent
// e fills the centred span hw - e .. width - 1 - (hw - e). A portrait
// picture is the same with rows and columns exchanged; `lines` are then the
// columns and `positions` the rows.
//
// In a row, the interior span and every ring span are centred on the same
// middle, so the pixels that are already non-zero always form one centred
// span too, and a ring gives its weight to the pixels of its span outside
// that span: the same pixels as testing every pixel of the span for weight
// 0. (A ring of weight 0 writes nothing that is not already 0.) A pair of
// lines depends on no other, so the pairs are built one after the other,
// each through all its rings, into half[t], the weight of the pixels t
// steps from the middle; once the span reaches the ends of the line, the
// later rings can add nothing. With an even count the two middle lines form
// both pair 0 and pair 1 (hh and hh - 1 swap roles); they are built as one
// pair taking the wider span of the two at every ring.
struct EllipseGeometry {
    int lines, positions;        // lines paired, positions along a line
    int halfLine, halfPosition;  // hh and hw (landscape)
    int lineAxis, positionAxis;  // b and a (landscape)
};

// Half-extent of the span of an ellipse with squared half-axes `along`
// (along the line) and `across`, at line distance i, cut to hp.
inline int SpanAt(double along, double across, int i, int hp) {
    const double e = std::sqrt(along * (1.0 - (double)i * (double)i / across));
    return e >= hp ? hp : (int)e;
}

// The squared half-axes of every ring k = 1..L - 1: w2[k] along the line,
// j2[k] across; the same for every line.
struct EllipseRings {
    double* w2;
    double* j2;
};
constexpr int kRingBatch = 64;

// Fills half[0..hp] for the pair of lines at distance i from the middle
// (and i + 1 too when `merged`); half[] has room for hp + 9 bytes.
struct PairSpans {
    int extent;  // of the non-zero span; -1 when the line is all 0
    int solid;   // of the span of 255; -1 when there is none
};

PairSpans BuildEllipsePair(const EllipseGeometry& g, const EllipseRings& rings, int length,
                           const uint8_t* ramp, int i, bool merged, uint8_t* half) {
    const int hp = g.halfPosition;
    int extent = -1;  // the half-extent of the span written so far
    // A ring mostly adds a step or two: the bytes are stored eight at a
    // time, past e too (half[] has room for extent <= hp), where a later
    // ring or the final zeros overwrite them.
    auto widen = [&](int e, uint8_t v) {
        const uint64_t eight = 0x0101010101010101u * v;
        memcpy(half + extent + 1, &eight, 8);  // even when e adds nothing
        for (int t = extent + 9; t <= e; t += 8) memcpy(half + t, &eight, 8);
        extent = e > extent ? e : extent;
    };
    const int last = merged ? i + 1 : i;
    const double a2 = (double)g.positionAxis * (double)g.positionAxis;
    const double b2 = (double)g.lineAxis * (double)g.lineAxis;
    for (int n = i; n <= last; ++n) {
        if (n < g.lineAxis) widen(SpanAt(a2, b2, n, hp), 255);
    }
    // The weights never rise outward, so the 255s are the interior and any
    // rings of 255 right after it.
    int solid = extent;
    // Ring k reaches line distance n when n < j = lineAxis + k.
    const int first = i - g.lineAxis + 1 > 1 ? i - g.lineAxis + 1 : 1;
    if (merged) {
        for (int k = first; k <= length - 1 && extent < hp; ++k) {
            const uint8_t v = ramp[length - 1 - k];
            if (v == 0) continue;  // leaves every weight-0 pixel at 0
            const int j = g.lineAxis + k;
            for (int n = i; n <= last && n < j; ++n) {
                widen(SpanAt(rings.w2[k], rings.j2[k], n, hp), v);
            }
            if (v == 255) solid = extent;
        }
    } else {
        // The spans of a batch of rings at once (they vectorise), then
        // widened one after the other.
        int32_t spans[kRingBatch];
        const double ii = (double)i * (double)i;
        for (int k0 = first; k0 <= length - 1 && extent < hp; k0 += kRingBatch) {
            const int count = length - k0 < kRingBatch ? length - k0 : kRingBatch;
            VR_KERNEL(RingSpans)(rings.w2 + k0, rings.j2 + k0, ii, hp, count, spans);
            for (int c = 0; c < count && extent < hp; ++c) {
                const uint8_t v = ramp[length - 1 - (k0 + c)];
                if (v != 0) widen(spans[c], v);  // weight 0 leaves weight-0 pixels at 0
                if (v == 255) solid = extent;
            }
        }
    }
    for (int t = extent + 1; t <= hp; ++t) half[t] = 0;
    return {extent, solid};
}

// The runs of a row built from half[] with these spans (see
// VignetteRowRuns): the non-zero positions are hw - extent .. width - 1 -
// hw + extent, the 255s likewise with `solid`.
VignetteRowRuns EllipseRowRuns(PairSpans spans, int width, int hp) {
    const int right = width - 1 - hp;
    if (spans.extent < 0) return {width, width, width, width};
    const int colorEnd = hp - spans.extent, colorBegin = right + spans.extent + 1;
    if (spans.solid < 0) return {colorEnd, colorBegin, colorBegin, colorBegin};
    return {colorEnd, hp - spans.solid, right + spans.solid + 1, colorBegin};
}

// Writes one line from half[]: position p is t = hw - p steps from the
// middle on the left and p - (width - 1 - hw) on the right; where both hold
// (the two middle positions of an even width) the nearer one counts, which
// has the larger weight, as the weights never rise outward.
void WriteEllipseLine(const uint8_t* half, int positions, int hp, uint8_t* out) {
    int p = 0;
    for (; p + 8 <= hp + 1; p += 8) {  // out[p..p+7] = half[hp-p-7..hp-p] reversed
        uint64_t v;
        memcpy(&v, half + hp - p - 7, 8);
        v = __builtin_bswap64(v);
        memcpy(out + p, &v, 8);
    }
    for (; p <= hp; ++p) out[p] = half[hp - p];
    const int right = positions - 1 - hp;
    for (int p = right; p < positions; ++p) {
        const uint8_t v = half[p - right];
        out[p] = p <= hp && out[p] > v ? out[p] : v;
    }
}

// Bytes of the ring table at the start of the scratch.
inline size_t EllipseRingBytes(int length) { return 2 * sizeof(double) * ((size_t)length + 1); }

// Builds every line of the ellipse into `plane` (width x height, row after
// row); `scratch` holds EllipseRingBytes(length) + hp + 9 + positions bytes.
// A landscape ellipse knows the runs of its rows (the lines) and sets them.
void BuildEllipse(const EllipseGeometry& g, bool landscape, int length, const uint8_t* ramp,
                  uint8_t* scratch, uint8_t* plane, size_t width, VignetteRowRuns* runs) {
    const int hl = g.halfLine, hp = g.halfPosition;
    const EllipseRings rings{(double*)scratch, (double*)scratch + length + 1};
    const double excess = (double)hp - (double)hl;  // every ring keeps it
    for (int k = 1; k <= length - 1; ++k) {
        const int j = g.lineAxis + k;
        const double w = (double)j + excess;
        rings.w2[k] = w * w;
        rings.j2[k] = (double)j * (double)j;
    }
    uint8_t* half = scratch + EllipseRingBytes(length);
    uint8_t* column = half + hp + 9;
    const bool evenLines = g.lines % 2 == 0;
    for (int i = 0; i <= hl; ++i) {
        const bool merged = evenLines && i == 0 && hl >= 1;
        const PairSpans spans = BuildEllipsePair(g, rings, length, ramp, i, merged, half);
        const int line = hl - i, mirror = g.lines - 1 - line;
        if (landscape) {
            uint8_t* row = plane + (size_t)line * width;
            WriteEllipseLine(half, g.positions, hp, row);
            if (mirror != line) memcpy(plane + (size_t)mirror * width, row, width);
            runs[line] = runs[mirror] = EllipseRowRuns(spans, g.positions, hp);
        } else {
            WriteEllipseLine(half, g.positions, hp, column);
            for (int p = 0; p < g.positions; ++p) {
                plane[(size_t)p * width + line] = column[p];
                plane[(size_t)p * width + mirror] = column[p];
            }
        }
        if (merged) ++i;  // pair 1 holds the same two lines
    }
}

// Whether any of the eight bytes of `v` is 0.
inline bool HasZeroByte(uint64_t v) {
    return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0;
}

inline uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// The runs of one mask row, eight bytes at a time where a whole word is
// inside the run, then byte by byte.
VignetteRowRuns FindRowRuns(const uint8_t* row, int width) {
    int32_t colorEnd = 0;
    while (colorEnd + 8 <= width && Load8(row + colorEnd) == 0) colorEnd += 8;
    while (colorEnd < width && row[colorEnd] == 0) ++colorEnd;
    int32_t colorBegin = width;
    while (colorBegin - 8 >= colorEnd && Load8(row + colorBegin - 8) == 0) colorBegin -= 8;
    while (colorBegin > colorEnd && row[colorBegin - 1] == 0) --colorBegin;
    int32_t keepBegin = colorEnd;
    while (keepBegin + 8 <= colorBegin && !HasZeroByte(~Load8(row + keepBegin))) keepBegin += 8;
    while (keepBegin < colorBegin && row[keepBegin] != 255) ++keepBegin;
    int32_t keepEnd = keepBegin;
    while (keepEnd + 8 <= colorBegin && Load8(row + keepEnd) == ~(uint64_t)0) keepEnd += 8;
    while (keepEnd < colorBegin && row[keepEnd] == 255) ++keepEnd;
    return {colorEnd, keepBegin, keepEnd, colorBegin};
}

}  // namespace

VignetteMask::~VignetteMask() { Release(); }

bool VignetteMask::Matches(int width, int height, int shape, int thickness) const {
    return plane_ != nullptr && width_ == width && height_ == height && shape_ == shape &&
           thickness_ == thickness;
}

void VignetteMask::Release() {
    free(runs_);
    free(rows_);
    free(plane_);
    runs_ = nullptr;
    rows_ = nullptr;
    plane_ = nullptr;
    width_ = height_ = 0;
    shape_ = thickness_ = 0;
}

bool BuildVignetteMask(VignetteMask* mask, int width, int height, int shape, int thickness) {
    mask->Release();
    if (width <= 0 || height <= 0) return false;
    if (shape < kVignetteFrame || shape > kVignetteInnerEllipse) return false;
    const size_t w = (size_t)width, h = (size_t)height;
    if (w > SIZE_MAX / h || h > SIZE_MAX / sizeof(VignetteRowRuns)) return false;

    const MaskSizes sizes = SizesFor(width, height, shape, thickness);
    const bool landscape = height <= width;
    const size_t positions = landscape ? w : h;
    const bool frame = shape == kVignetteFrame;
    const size_t stored = frame ? FrameRowCount(height, sizes) : h;
    const bool sharedMiddle = stored < h;
    // Each allocation is made only when the ones before it succeeded; the
    // frees below release whatever was made (free of null does nothing).
    // An ellipse writes every byte of its plane; the frame leaves the bands
    // nearest the edges at 0.
    uint8_t* plane = (uint8_t*)(frame ? calloc(w * stored, 1) : malloc(w * h));
    uint8_t** rows = plane ? (uint8_t**)malloc(h * sizeof(uint8_t*)) : nullptr;
    VignetteRowRuns* runs = rows ? (VignetteRowRuns*)malloc(h * sizeof(VignetteRowRuns)) : nullptr;
    uint8_t* ramp = runs ? MakeRamp(sizes.ramp) : nullptr;
    // The ellipses build one pair of lines at a time in a scratch line.
    uint8_t* scratch = nullptr;
    if (ramp != nullptr && !frame) {
        scratch = (uint8_t*)malloc(EllipseRingBytes(sizes.ramp) + 2 * positions + 9);
    }
    if (ramp == nullptr || (!frame && scratch == nullptr)) {
        free(scratch);
        free(ramp);
        free(runs);
        free(rows);
        free(plane);
        return false;
    }
    // Row y of the storage, or with a shared middle: the top band's rows,
    // the one middle row, then the bottom band's rows.
    const size_t band = (stored - 1) / 2;  // rows of each band when shared
    for (size_t y = 0; y < h; ++y) {
        size_t at = y;
        if (sharedMiddle) at = y < band ? y : (y < h - band ? band : y - (h - stored));
        rows[y] = plane + at * w;
    }

    if (frame) {
        BuildFrame(rows, width, height, sizes.offset, sizes.ramp, ramp, sharedMiddle);
    } else {
        const int hw = width / 2, hh = height / 2;
        const int a = hw - sizes.ramp - sizes.offset, b = hh - sizes.ramp - sizes.offset;
        if (landscape) {
            BuildEllipse({height, width, hh, hw, b, a}, true, sizes.ramp, ramp, scratch, plane, w,
                         runs);
        } else {
            BuildEllipse({width, height, hw, hh, a, b}, false, sizes.ramp, ramp, scratch, plane, w,
                         runs);
        }
    }
    free(scratch);
    free(ramp);

    // The runs of 0 at the ends of each row, which blending fills with the
    // color, and the first run of 255 between them, which it skips.
    // (already set by a landscape ellipse). Rows that share their storage
    // share their runs.
    if (frame || !landscape) {
        for (size_t y = 0; y < h; ++y) {
            runs[y] = y > 0 && rows[y] == rows[y - 1] ? runs[y - 1] : FindRowRuns(rows[y], width);
        }
    }

    mask->plane_ = plane;
    mask->rows_ = rows;
    mask->runs_ = runs;
    mask->width_ = width;
    mask->height_ = height;
    mask->shape_ = shape;
    mask->thickness_ = thickness;
    return true;
}

uint8_t VignetteGray(PackedColor color) {
    const double g = (0.298912 * PackedRed(color) + 0.586611 * PackedGreen(color)) +
                     0.114478 * PackedBlue(color);
    const int v = (int)g;
    return (uint8_t)(v > 255 ? 255 : v);
}

bool PrepareVignette(VignetteMask* mask, int width, int height, int shape, int thickness) {
    return mask->Matches(width, height, shape, thickness) ||
           BuildVignetteMask(mask, width, height, shape, thickness);
}

void BlendVignetteRows(const VignetteMask& mask, uint8_t** rows, bool gray, PackedColor color,
                       int first, int end) {
    if (rows == nullptr || mask.Empty()) return;
    first = first < 0 ? 0 : first;
    end = end > mask.height_ ? mask.height_ : end;
    if (first >= end) return;
    uint8_t colors[3 * kBlendPiece];
    if (gray) {
        memset(colors, VignetteGray(color), sizeof colors);
    } else {
        const uint8_t rgb[3] = {PackedRed(color), PackedGreen(color), PackedBlue(color)};
        for (int i = 0; i < 3 * kBlendPiece; ++i) colors[i] = rgb[i % 3];
    }
    VR_KERNEL(BlendPicture)
    (rows + first, mask.width_, end - first, gray, mask.rows_ + first, mask.runs_ + first, colors);
}

void ApplyVignette(VignetteMask* mask, uint8_t** rows, int width, int height, bool gray,
                   PackedColor color, int shape, int thickness) {
    if (rows == nullptr || width <= 0 || height <= 0) return;
    VignetteMask ownMask;  // for callers without a cache of their own
    if (mask == nullptr) mask = &ownMask;
    if (!PrepareVignette(mask, width, height, shape, thickness)) return;
    BlendVignetteRows(*mask, rows, gray, color, 0, height);
}
