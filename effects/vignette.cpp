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

namespace {

constexpr double kHalfPi = 1.5707963267948966;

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

// The frame, written in this order so that on very small pictures the later
// steps win where they overlap: interior, top and bottom bands, left and
// right bands, corners. Within O pixels of an edge the plane keeps its 0.
void BuildFrame(uint8_t* plane, int width, int height, int offset, int length,
                const uint8_t* ramp) {
    auto at = [&](int y, int x) -> uint8_t& { return plane[(size_t)y * width + x]; };
    const int s = offset + length;  // where the untouched interior begins
    for (int y = s; y < height - s; ++y) {
        for (int x = s; x < width - s; ++x) at(y, x) = 255;
    }
    for (int y = offset; y < s; ++y) {
        for (int x = s; x < width - s; ++x) {
            at(y, x) = ramp[y - offset];
            at(height - 1 - y, x) = ramp[y - offset];
        }
    }
    for (int y = s; y < height - s; ++y) {
        for (int x = offset; x < s; ++x) {
            at(y, x) = ramp[x - offset];
            at(y, width - 1 - x) = ramp[x - offset];
        }
    }
    // Corners: the ramp runs along the distance from the corner of the
    // interior, whole pixels, capped at L - 1.
    for (int y = offset; y < s; ++y) {
        const int64_t dy = s - 1 - y;
        for (int x = offset; x < s; ++x) {
            const int64_t dx = s - 1 - x;
            int k = IntegerSqrt(dx * dx + dy * dy);
            if (k > length - 1) k = length - 1;
            const uint8_t v = ramp[length - 1 - k];
            at(y, x) = v;
            at(y, width - 1 - x) = v;
            at(height - 1 - y, x) = v;
            at(height - 1 - y, width - 1 - x) = v;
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
// span too. Each line keeps the half-extent of that span, and a ring writes
// only the pixels of its span outside it: the same pixels as testing every
// pixel of the span for weight 0, without visiting them again. (A ring of
// weight 0 writes nothing that is not already 0.) Both lines of a pair get
// the same writes; with an even count the two middle lines belong to two
// pairs (hh and hh - 1 swap roles), so the extent is kept per line.
struct EllipseGeometry {
    int lines, positions;        // lines paired, positions along a line
    int halfLine, halfPosition;  // hh and hw (landscape)
    int lineAxis, positionAxis;  // b and a (landscape)
};

template <class Put>
void BuildEllipse(const EllipseGeometry& g, int length, const uint8_t* ramp, int* extent,
                  Put put) {
    const int hl = g.halfLine, hp = g.halfPosition;
    for (int i = 0; i < g.lines; ++i) extent[i] = -1;  // -1: nothing written yet

    // Fills the part of span `e` of pair `i` outside its current span.
    auto widen = [&](int i, int e, uint8_t v) {
        const int lo = hp - e, hi = g.positions - 1 - (hp - e);
        const int line = hl - i, mirror = g.lines - 1 - line;
        const int old = extent[line];
        if (e <= old) return;
        int leftEnd = hi, rightBegin = hi + 1;  // old span empty: one piece
        if (old >= 0) {
            leftEnd = hp - old - 1;
            rightBegin = g.positions - (hp - old);
        }
        for (int p = lo; p <= leftEnd; ++p) {
            put(line, p, v);
            put(mirror, p, v);
        }
        for (int p = rightBegin; p <= hi; ++p) {
            put(line, p, v);
            put(mirror, p, v);
        }
        extent[line] = extent[mirror] = e;
    };

    const double a2 = (double)g.positionAxis * (double)g.positionAxis;
    const double b2 = (double)g.lineAxis * (double)g.lineAxis;
    for (int i = 0; i < g.lineAxis && i <= hl; ++i) {
        const double e = std::sqrt(a2 * (1.0 - (double)i * (double)i / b2));
        widen(i, e >= hp ? hp : (int)e, 255);
    }
    const double excess = (double)hp - (double)hl;  // every ring keeps it
    for (int k = 1; k <= length - 1; ++k) {
        const int j = g.lineAxis + k;
        const uint8_t v = ramp[length - 1 - k];
        if (v == 0) continue;  // leaves every weight-0 pixel at 0
        const double w = (double)j + excess;
        const double w2 = w * w, j2 = (double)j * (double)j;
        for (int i = 0; i < j && i <= hl; ++i) {
            const double e = std::sqrt(w2 * (1.0 - (double)i * (double)i / j2));
            widen(i, e >= hp ? hp : (int)e, v);
        }
    }
}

}  // namespace

VignetteMask::~VignetteMask() { Release(); }

bool VignetteMask::Matches(int width, int height, int shape, int thickness) const {
    return plane_ != nullptr && width_ == width && height_ == height && shape_ == shape &&
           thickness_ == thickness;
}

void VignetteMask::Release() {
    free(runs_);
    free(plane_);
    runs_ = nullptr;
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
    const size_t lines = landscape ? h : w;
    // Each allocation is made only when the ones before it succeeded; the
    // frees below release whatever was made (free of null does nothing).
    uint8_t* plane = (uint8_t*)calloc(w * h, 1);
    VignetteRowRuns* runs =
        plane ? (VignetteRowRuns*)malloc(h * sizeof(VignetteRowRuns)) : nullptr;
    uint8_t* ramp = runs ? MakeRamp(sizes.ramp) : nullptr;
    int* extent = nullptr;
    if (ramp != nullptr && shape != kVignetteFrame) extent = (int*)malloc(lines * sizeof(int));
    if (ramp == nullptr || (shape != kVignetteFrame && extent == nullptr)) {
        free(extent);
        free(ramp);
        free(runs);
        free(plane);
        return false;
    }

    if (shape == kVignetteFrame) {
        BuildFrame(plane, width, height, sizes.offset, sizes.ramp, ramp);
    } else {
        const int hw = width / 2, hh = height / 2;
        const int a = hw - sizes.ramp - sizes.offset, b = hh - sizes.ramp - sizes.offset;
        if (landscape) {
            BuildEllipse({height, width, hh, hw, b, a}, sizes.ramp, ramp, extent,
                         [&](int line, int p, uint8_t v) { plane[(size_t)line * w + p] = v; });
        } else {
            BuildEllipse({width, height, hw, hh, a, b}, sizes.ramp, ramp, extent,
                         [&](int line, int p, uint8_t v) { plane[(size_t)p * w + line] = v; });
        }
    }
    free(extent);
    free(ramp);

    // The runs of 0 at the ends of each row, which blending fills with the
    // color, and the first run of 255 between them, which it skips.
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = plane + y * w;
        int32_t colorEnd = 0;
        while (colorEnd < width && row[colorEnd] == 0) ++colorEnd;
        int32_t colorBegin = width;
        while (colorBegin > colorEnd && row[colorBegin - 1] == 0) --colorBegin;
        int32_t keepBegin = colorEnd;
        while (keepBegin < colorBegin && row[keepBegin] != 255) ++keepBegin;
        int32_t keepEnd = keepBegin;
        while (keepEnd < colorBegin && row[keepEnd] == 255) ++keepEnd;
        runs[y] = {colorEnd, keepBegin, keepEnd, colorBegin};
    }

    mask->plane_ = plane;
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

namespace {

// Pixels whose weights are spread to their three bytes at a time, and whose
// color bytes are kept ready.
constexpr int kBlendPiece = 256;

#define VR_KERNEL_FILE "effects/vignette_kernels.h"
#include "effects/kernel_builds.h"
}  // namespace

void ApplyVignette(VignetteMask* mask, uint8_t** rows, int width, int height, bool gray,
                   PackedColor color, int shape, int thickness) {
    if (rows == nullptr || width <= 0 || height <= 0) return;
    VignetteMask ownMask;  // for callers without a cache of their own
    if (mask == nullptr) mask = &ownMask;
    if (!mask->Matches(width, height, shape, thickness) &&
        !BuildVignetteMask(mask, width, height, shape, thickness)) {
        return;
    }

    uint8_t colors[3 * kBlendPiece];
    if (gray) {
        memset(colors, VignetteGray(color), sizeof colors);
    } else {
        const uint8_t rgb[3] = {PackedRed(color), PackedGreen(color), PackedBlue(color)};
        for (int i = 0; i < 3 * kBlendPiece; ++i) colors[i] = rgb[i % 3];
    }
    VR_KERNEL(BlendPicture)(rows, width, height, gray, mask->plane_, mask->runs_, colors);
}
