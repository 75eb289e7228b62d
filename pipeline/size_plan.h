// Pixel sizes: the output size a SizeTarget gives a picture, and the plan
// for reaching it fast, a DCT-scaled decode to M/8 of the source followed by
// a resample the rest of the way. Both are worked out once, from the header,
// before any pixel is decoded.
#pragma once

#include <cstdint>

#include "options/size_target.h"

// The output size, as shown, of a picture shown shownWidth x shownHeight:
// rounded to the nearest pixel, at least 1 per side, at most kMaxTargetSide
// per side (aspect kept). A picture that already fits the target keeps its
// size unless the target asks to enlarge. kSizeScale keeps the size too.
void TargetOutputSize(uint32_t shownWidth, uint32_t shownHeight, const SizeTarget& target,
                      uint32_t* width, uint32_t* height);

struct SizePlan {
    int scaleEighths = 8;       // decode at scaleEighths / 8
    uint32_t decodedWidth = 0;  // what the decoder gives at that scale
    uint32_t decodedHeight = 0;
    uint32_t width = 0;   // the final picture, in the file's own
    uint32_t height = 0;  // orientation (before any turn)
    bool Resamples() const { return width != decodedWidth || height != decodedHeight; }
};

// The decoder's output size at M/8: the library rounds up.
uint32_t DctScaledSide(uint32_t side, int eighths);

// Plans the decode of a sourceWidth x sourceHeight file for target. The
// target applies to the picture as shown: swapsAxes says that the picture is
// turned a quarter on its way out (so the file's width is the shown height).
// The scale is the cheapest one, by the measured cost of decoding plus
// resampling, whose output is at least the final size both ways.
SizePlan PlanSize(uint32_t sourceWidth, uint32_t sourceHeight, bool swapsAxes,
                  const SizeTarget& target);
