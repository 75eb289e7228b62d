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

// Progressive files with more scans than this are refused: a few dozen is
// normal, thousands only serve to keep the decoder busy.
constexpr int kMaxProgressiveScans = 500;

enum class DecodeStatus {
    kOk,
    kLibraryError,  // not a JPEG, empty, damaged: see message
    kOverBudget,    // refused for the memory it needs (DecodeAdmission)
    kComponents,    // neither gray, color nor CMYK: see components
    kTableFailed,   // the row table could not be allocated
    kRowFailed,     // a row could not be allocated
};

struct DecodedJpeg {
    ImageRows image;           // owned by the caller once decoded
    uint32_t sourceWidth = 0;  // the size the file declares
    uint32_t sourceHeight = 0;
    int components = 0;        // the file's color components
    int warnings = 0;          // library warnings, e.g. a truncated file
    int prematureEnds = 0;     // ends of file met before the picture's end
    std::string firstWarning;  // the first warning's text
    std::string message;       // the library's message on kLibraryError
    PhotoMetadata metadata;    // orientation, color profile, EXIF, XMP, IPTC
};

// A DCT scale, num / denom of the source's size.
struct DctScale {
    unsigned num = 1;
    unsigned denom = 1;
};

// Picks the scale once the header is read, before any pixel is decoded;
// header holds the source's size.
using ScaleChooser = std::function<DctScale(const DecodedJpeg& header)>;

// What a decode will hold, known once the header is read and the scale
// chosen.
struct DecodeNeeds {
    uint32_t width = 0;  // the decoded picture
    uint32_t height = 0;
    int bytesPerPixel = 0;
    // The library's part: the coefficients of the whole image at full size
    // when the file has several scans (progressive, or components in scans
    // of their own), its working rows and the markers it keeps.
    uint64_t libraryBytes = 0;
    uint64_t rowBytes = 0;  // the decoded picture's rows
};

// Decides, before any pixel memory is taken, whether a file is decoded.
class DecodeAdmission {
public:
    virtual ~DecodeAdmission() = default;
    // The most the library may hold in all: a second line behind Admit, for
    // its whole-image buffers. Over it the decode fails with kOverBudget.
    virtual uint64_t LibraryLimit() const = 0;
    // True to decode; it may wait for memory that other files hold. False
    // ends the decode with kOverBudget.
    virtual bool Admit(const DecodeNeeds& needs) = 0;
};

// Admits a file whose library part and rows fit in a fixed limit.
class FixedAdmission : public DecodeAdmission {
public:
    explicit FixedAdmission(uint64_t limit) : limit_(limit) {}
    uint64_t LibraryLimit() const override { return limit_; }
    bool Admit(const DecodeNeeds& needs) override {
        return needs.libraryBytes + needs.rowBytes <= limit_;
    }

private:
    uint64_t limit_;
};

// Reads the whole picture from an open file at 1/ScaleDivisors[scaleIndex]
// of its size. grayOutput asks for one byte per pixel; a gray file gives one
// byte per pixel anyway. CMYK files (Adobe's inverted form included) come out
// as RGB. Any other picture than one of gray or three color bytes per pixel
// is refused (kComponents) before decoding starts, and so is one that
// admission refuses (kOverBudget); without an admission the default memory
// limit of a run applies (memory_budget.h). On success result->image
// holds the rows (the caller frees them) and result->metadata what the
// photo's APP1, APP2 and APP13 markers say; on failure the image is empty.
DecodeStatus DecodeJpeg(plat::File* file, int scaleIndex, bool grayOutput, DecodedJpeg* result,
                        DecodeAdmission* admission = nullptr);

// The same at the scale that chooseScale picks.
DecodeStatus DecodeJpeg(plat::File* file, const ScaleChooser& chooseScale, bool grayOutput,
                        DecodedJpeg* result, DecodeAdmission* admission = nullptr);
