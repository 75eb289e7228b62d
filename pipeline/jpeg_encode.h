// Encoding ImageRows into a JPEG file at one of the quality steps, turned or
// mirrored on the way. Baseline, library defaults; besides the markers the
// library writes for its color space, only the extra ones the caller gives.
#pragma once

#include <string>

#include "pipeline/image_rows.h"
#include "pipeline/jpeg_marker.h"
#include "platform/platform.h"

enum class EncodeStatus {
    kOk,
    kLibraryError,  // e.g. "Output file write error --- out of disk space?"
    kTurnFailed,    // the turned copy could not be allocated; nothing was written
};

// Writes the picture (RGB or gray, by its bytesPerPixel) to an open file,
// turned by any PictureTurn, with the extra markers (if given) after the
// library's own. message receives the library's text on kLibraryError.
EncodeStatus EncodeJpeg(plat::File* file, const ImageRows& image, int quality, int rotation,
                        std::string* message, const std::vector<JpegMarker>* markers = nullptr);
