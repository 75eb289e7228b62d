// Blur: three plain blurs (binomial 3 x 3, 5 x 5, 7 x 7) and two soft-focus
// settings that mix a blurred picture half and half with the original
// (binomial 7 x 7, and a 16 x 16 box reaching 7 pixels left and up and 8
// right and down). Each output byte is the floor of the weighted sum of its
// window divided by the weight sum; near the borders the positions outside
// the picture are left out of both sums.
#pragma once

#include <cstdint>

// Takes the rows of a picture as the blur finishes them, so that the next
// steps can work on each band while it is still in the cache.
class BlurRowSink {
public:
    // Rows first..end-1 are final: the blur reads and writes them no more,
    // so the sink may change them.
    virtual void RowsDone(int first, int end) = 0;

protected:
    ~BlurRowSink() = default;
};

// Blurs `height` rows of `width` pixels (3 bytes each, or 1 when gray) in
// place; the channels of a color picture do not interact. blur is a
// BlurKind: None and values outside 1..5 leave the picture unchanged, and so
// does a picture narrower or lower than the kernel's window. Working memory
// is a few rows; when it cannot be had the picture is left unchanged.
// A sink, when given, gets every row once, top to bottom, in bands (all of
// them at the end when the picture is left unchanged).
void ApplyBlur(uint8_t** rows, int width, int height, bool gray, int blur,
               BlurRowSink* sink = nullptr);
