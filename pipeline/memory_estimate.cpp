#include "pipeline/memory_estimate.h"

#include "effects/vignette.h"

namespace {

// What malloc keeps beside each block, rounded up.
constexpr uint64_t kBlockOverhead = 32;

}  // namespace

uint64_t RowsBytes(uint64_t width, uint64_t height, int bytesPerPixel) {
    return height * (width * (uint64_t)bytesPerPixel + sizeof(uint8_t*) + kBlockOverhead);
}

uint64_t ProcessingBytes(uint32_t width, uint32_t height, int bytesPerPixel, bool resampled,
                         const OutputOptions& o, int turn) {
    const uint64_t picture = RowsBytes(width, height, bytesPerPixel);
    // Rows the effects, the resample and the encoder work in: a few dozen
    // lines of 16-bit values at most.
    uint64_t total = 64 * (uint64_t)width * bytesPerPixel * 2;
    if (resampled) total += picture;
    // Outline and shadow: one luminance plane per layer.
    if (o.specialEffect == kSpecialOutlineShadow) total += 2 * RowsBytes(width, height, 1);
    // The vignette's mask: at most a byte per pixel (a frame shares its
    // middle rows), a row table and the runs of each row.
    if (o.vignetteOn) total += RowsBytes(width, height, 1) + height * sizeof(VignetteRowRuns);
    if (turn != kRotateNone) total += picture;
    return total;
}
