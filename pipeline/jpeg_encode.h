// Encoding ImageRows into a JPEG file at one of the quality steps, turned or
// mirrored on the way. Baseline, library defaults, no markers but the ones
// the library writes for its color space.
#pragma once

#include <string>

#include "pipeline/image_rows.h"
#include "platform/platform.h"

enum class EncodeStatus {
    kOk,
    kLibraryError,  // e.g. "Output file write error --- out of disk space?"
    kTurnFailed,    // the turned copy could not be allocated; nothing was written
};

// Writes the picture (RGB or gray, by its bytesPerPixel) to an open file.
// message receives the library's text on kLibraryError.
EncodeStatus EncodeJpeg(plat::File* file, const ImageRows& image, int quality, int rotation,
                        std::string* message);
