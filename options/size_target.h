// A size in pixels asked for on the command line, in place of the fixed
// 1/N scales: a box to fit in, a long edge, a width or a height. Per run,
// never saved; the fixed scale stays in OutputOptions.
#pragma once

#include <cstdint>
#include <string>

enum SizeKind : int32_t {
    kSizeScale = 0,  // no target: the fixed scale of OutputOptions decides
    kSizeFit,        // the largest size inside width x height, aspect kept
    kSizeLongEdge,   // the longer side becomes `width` pixels
    kSizeWidth,      // `width` pixels wide
    kSizeHeight,     // `height` pixels high
};

struct SizeTarget {
    int32_t kind = kSizeScale;  // SizeKind
    uint32_t width = 0;         // fit, long edge and width
    uint32_t height = 0;        // fit and height
    bool enlarge = false;       // a smaller photo is scaled up to the target

    bool operator==(const SizeTarget&) const = default;
};

// The largest side a target may ask for: the most the encoder writes.
constexpr uint32_t kMaxTargetSide = 65500;

// The target as the report names it: "fit 1920x1920", "long edge 1920",
// "width 800" or "height 600"; empty for kSizeScale.
std::wstring FormatSizeTarget(const SizeTarget& target);
