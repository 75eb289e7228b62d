// Decoding a JPEG file into ImageRows, with the library's DCT scaling and,
// when asked, straight to gray. Fatal library errors come back as a failure
// with the library's message; warnings are counted and decoding goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pipeline/image_rows.h"
#include "pipeline/photo_metadata.h"
#include "platform/platform.h"

// Pictures whose source holds more pixels than this are refused before any
// pixel memory is taken: no camera photo comes near it, but a damaged or
// hostile header can claim 65500 x 65500.
constexpr uint64_t kMaxSourcePixels = 1000000000ull;
// Progressive files with more scans than this are refused: a few dozen is
// normal, thousands only serve to keep the decoder busy.
constexpr int kMaxProgressiveScans = 500;

enum class DecodeStatus {
    kOk,
    kLibraryError,  // not a JPEG, empty, damaged: see message
    kTooLarge,      // the header claims more than kMaxSourcePixels
    kComponents,    // neither gray, color nor CMYK: see components
    kTableFailed,   // the row table could not be allocated
    kRowFailed,     // a row could not be allocated
};

struct DecodedJpeg {
    ImageRows image;          // owned by the caller once decoded
    uint32_t sourceWidth = 0;   // the size the file declares
    uint32_t sourceHeight = 0;
    int components = 0;         // the file's color components
    int warnings = 0;           // library warnings, e.g. a truncated file
    int prematureEnds = 0;      // ends of file met before the picture's end
    std::string firstWarning;   // the first warning's text
    std::string message;        // the library's message on kLibraryError
    PhotoMetadata metadata;     // orientation, color profile, EXIF, XMP, IPTC
};

// A DCT scale, num / denom of the source's size.
struct DctScale {
    unsigned num = 1;
    unsigned denom = 1;
};

// Picks the scale once the header is read, before any pixel is decoded;
// header holds the source's size.
using ScaleChooser = std::function<DctScale(const DecodedJpeg& header)>;

// Reads the whole picture from an open file at 1/ScaleDivisors[scaleIndex]
// of its size. grayOutput asks for one byte per pixel; a gray file gives one
// byte per pixel anyway. CMYK files (Adobe's inverted form included) come out
// as RGB. Any other picture than one of gray or three color bytes per pixel
// is refused (kComponents) before decoding starts. On success result->image
// holds the rows (the caller frees them) and result->metadata what the
// photo's APP1, APP2 and APP13 markers say; on failure the image is empty.
DecodeStatus DecodeJpeg(plat::File* file, int scaleIndex, bool grayOutput, DecodedJpeg* result);

// The same at the scale that chooseScale picks.
DecodeStatus DecodeJpeg(plat::File* file, const ScaleChooser& chooseScale, bool grayOutput,
                        DecodedJpeg* result);
