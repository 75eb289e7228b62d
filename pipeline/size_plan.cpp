#include "pipeline/size_plan.h"

#include <algorithm>

namespace {

// a * b / c rounded to the nearest whole number (halves up); c > 0.
uint64_t MulDivRound(uint64_t a, uint64_t b, uint64_t c) { return (2 * a * b + c) / (2 * c); }

uint32_t AtLeastOne(uint64_t side) { return side < 1 ? 1u : (uint32_t)side; }

// The size whose long side is `edge`, aspect of w x h kept.
void ScaleLongSide(uint32_t w, uint32_t h, uint32_t edge, uint32_t* outW, uint32_t* outH) {
    if (w >= h) {
        *outW = edge;
        *outH = AtLeastOne(MulDivRound(h, edge, w));
    } else {
        *outH = edge;
        *outW = AtLeastOne(MulDivRound(w, edge, h));
    }
}

// Relative cost of decoding one source pixel at M/8 (index M), and of
// resampling one decoded pixel, in the same unit: CPU time on a
// 24-megapixel photo (quality 92, 4:2:0, libjpeg-turbo), 1 = 81 ms for the
// decode at 1/2. 1/8, 1/4, 1/2 and 1/1 have the library's fast inverse
// transforms and the other eighths do not, so 5/8 costs less than 1/1 only
// through the smaller picture it leaves to resample. The total (decode and
// resample, ms) for that photo, 6000 x 4000, to three sizes:
//   to 1920 x 1280:  3/8 102, 4/8 108, 5/8 135, 8/8 179   -> 3/8
//   to  800 x  533:  2/8  72, 3/8  86, 4/8  89, 8/8 167   -> 2/8
//   to 3600 x 2400:  5/8 162, 6/8 197, 7/8 240, 8/8 228   -> 5/8
constexpr double kDecodeCost[9] = {0, 0.67, 0.83, 1.03, 1.00, 1.33, 1.67, 2.08, 1.54};
constexpr double kResampleCost = 0.5;

}  // namespace

void TargetOutputSize(uint32_t w, uint32_t h, const SizeTarget& t, uint32_t* width,
                      uint32_t* height) {
    *width = w;
    *height = h;
    if (w == 0 || h == 0) return;
    uint32_t tw = w, th = h;
    bool fits = true;  // the picture is already no larger than the target
    switch (t.kind) {
    case kSizeFit:
        fits = w <= t.width && h <= t.height;
        // Width decides when width / w is the smaller ratio.
        if ((uint64_t)t.width * h <= (uint64_t)t.height * w) {
            tw = t.width;
            th = AtLeastOne(MulDivRound(h, t.width, w));
        } else {
            th = t.height;
            tw = AtLeastOne(MulDivRound(w, t.height, h));
        }
        break;
    case kSizeLongEdge:
        fits = std::max(w, h) <= t.width;
        ScaleLongSide(w, h, t.width, &tw, &th);
        break;
    case kSizeWidth:
        fits = w <= t.width;
        tw = t.width;
        th = AtLeastOne(MulDivRound(h, t.width, w));
        break;
    case kSizeHeight:
        fits = h <= t.height;
        th = t.height;
        tw = AtLeastOne(MulDivRound(w, t.height, h));
        break;
    default:
        return;
    }
    if (tw == 0 || th == 0 || (fits && !t.enlarge)) return;
    // A thin picture enlarged to a width can ask for more than a JPEG holds.
    if (std::max(tw, th) > kMaxTargetSide) ScaleLongSide(w, h, kMaxTargetSide, &tw, &th);
    *width = tw;
    *height = th;
}

uint32_t DctScaledSide(uint32_t side, int eighths) {
    return (uint32_t)(((uint64_t)side * (uint32_t)eighths + 7) / 8);
}

SizePlan PlanSize(uint32_t sourceWidth, uint32_t sourceHeight, bool swapsAxes,
                  const SizeTarget& target) {
    SizePlan plan;
    uint32_t shownW = swapsAxes ? sourceHeight : sourceWidth;
    uint32_t shownH = swapsAxes ? sourceWidth : sourceHeight;
    uint32_t outW, outH;
    TargetOutputSize(shownW, shownH, target, &outW, &outH);
    plan.width = swapsAxes ? outH : outW;
    plan.height = swapsAxes ? outW : outH;

    double best = 0;
    const double sourcePixels = (double)sourceWidth * sourceHeight;
    for (int m = 8; m >= 1; --m) {
        uint32_t dw = DctScaledSide(sourceWidth, m), dh = DctScaledSide(sourceHeight, m);
        // Below the final size only an enlargement decodes, and at 1/1;
        // the smaller scales are smaller still.
        if (m < 8 && (dw < plan.width || dh < plan.height)) break;
        double cost = kDecodeCost[m] * sourcePixels;
        if (dw != plan.width || dh != plan.height) cost += kResampleCost * dw * dh;
        if (m == 8 || cost < best) {
            best = cost;
            plan.scaleEighths = m;
            plan.decodedWidth = dw;
            plan.decodedHeight = dh;
        }
    }
    return plan;
}
