// Blur. Every kernel is separable, and so is the border rule: the part of a
// window that lies inside the picture is a rectangle, so both the weighted
// sum and the weight sum split into a row factor and a column factor. Each
// output byte is therefore computed as
//
//   out = floor( sum over rows of wy * (sum over columns of wx * src)
//                / (sum of in-picture wx * sum of in-picture wy) )
//
// with every sum an exact integer: a row pass writes the inner sums of each
// source row into a small ring of 16-bit rows, and a column pass combines
// the ring rows into the total and divides once. Nothing is rounded between
// the passes, so the result is the floor of the same total as the direct
// two-dimensional formula. Where the whole window is inside the picture the
// division is a shift; only the band of a few rows and columns along the
// borders divides.
//
// A color picture is filtered as its interleaved rows: neighbours of the
// same channel are 3 bytes apart, so one pass handles all three channels.
// Each output row is written back into the picture as soon as the rows
// below it have gone into the ring, so the picture itself is never copied.
#include "effects/blur.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "effects/kernel_dispatch.h"
#include "options/output_options.h"

#if VR_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

// Hands the finished rows to the caller's sink in bands of a few rows; the
// rows a blur did not hand out (it left the picture as it was) go at the
// end, in bands too.
class RowHandOut {
public:
    RowHandOut(BlurRowSink* sink, int height) : sink_(sink), height_(height) {}

    // Row y is final.
    void RowDone(int y) {
        if (!sink_ || (y + 1 - first_ < kBand && y + 1 < height_)) return;
        sink_->RowsDone(first_, y + 1);
        first_ = y + 1;
    }
    void Finish() {
        while (sink_ && first_ < height_) {
            const int end = height_ - first_ > kBand ? first_ + kBand : height_;
            sink_->RowsDone(first_, end);
            first_ = end;
        }
    }

private:
    // 32 rows of even a 6000-pixel color picture (576 KB) stay in a
    // second-level cache of a megabyte or more; smaller bands cost more in
    // the sink's setup per band than they save.
    static constexpr int kBand = 32;
    BlurRowSink* sink_;
    int height_;
    int first_ = 0;  // the first row not handed out
};

#define VR_KERNEL_FILE "effects/blur_kernels.h"
#include "effects/kernel_builds.h"
}  // namespace

void ApplyBlur(uint8_t** rows, int width, int height, bool gray, int blur, BlurRowSink* sink) {
    if (rows == nullptr || width <= 0 || height <= 0) return;
    RowHandOut handOut(sink, height);
    if ((size_t)width <= SIZE_MAX / 3)
        VR_KERNEL(BlurPicture)(rows, width, height, gray ? 1 : 3, blur, &handOut);
    handOut.Finish();
}
