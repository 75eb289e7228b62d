// Test fixtures for photo metadata: EXIF blocks built tag by tag in either
// byte order, ICC profiles and their chunks, markers put into a JPEG file,
// and the APPn markers of a written file read back, all without the
// program's own marker code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One IFD entry: tag, TIFF type, count and the value's bytes in the block's
// byte order (up to 4 bytes sit in the entry, longer ones after the IFD).
struct ExifEntry {
    uint16_t tag, type;
    uint32_t count;
    std::string value;
};

// Value bytes for the fixtures' entries.
std::string ExifShort(bool bigEndian, uint16_t value);
std::string ExifAscii(const std::string& text);  // with its terminating 0

// An APP1 payload "Exif\0\0" + TIFF: IFD0 with the entries, and when
// thumbnail is not empty an IFD1 that points at those bytes.
std::string MakeExifPayload(bool bigEndian, const std::vector<ExifEntry>& ifd0,
                            const std::string& thumbnail = "");

// A payload with just an Orientation entry.
std::string MakeOrientationExif(bool bigEndian, int orientation);

// A fake profile of `size` bytes: a header declaring its size and color
// space ("RGB ", "GRAY", "CMYK"), then repeatable bytes.
std::string MakeIccProfile(size_t size, const char* colorSpace);

// One APP2 chunk of a profile: "ICC_PROFILE\0", number, count, bytes.
std::string IccChunk(int number, int count, const std::string& bytes);

struct Marker {
    int code;  // 0xE1 for APP1 ...
    std::string payload;
};

// The JPEG file with the markers put right after its start-of-image marker.
std::string WithMarkers(const std::string& jpeg, const std::vector<Marker>& markers);

// The APPn and comment markers before the first frame header, in order.
std::vector<Marker> ReadMarkers(const std::string& jpeg);

// The ICC profile of a file, joined from its APP2 chunks by their numbers
// (empty when there is none).
std::string ExtractIccProfile(const std::string& jpeg);
