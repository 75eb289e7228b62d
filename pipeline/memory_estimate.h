// What a file will hold at most while it is processed, worked out from its
// header before any pixel memory is taken. The decoder adds its own part
// (jpeg_decode.h); this is the rest.
#pragma once

#include <cstdint>

#include "options/output_options.h"

// A row table of height rows of width * bytesPerPixel bytes, each row its
// own heap block, with what the allocator adds to every block.
uint64_t RowsBytes(uint64_t width, uint64_t height, int bytesPerPixel);

// Everything beside the decoded picture, for a final picture of width x
// height (in the file's orientation, before any turn): its resampled copy
// when a pixel size resamples, the effects' planes and working rows for
// these options, and the turned copy when turn is not kRotateNone. All are
// counted as held at once.
uint64_t ProcessingBytes(uint32_t width, uint32_t height, int bytesPerPixel, bool resampled,
                         const OutputOptions& options, int turn);
