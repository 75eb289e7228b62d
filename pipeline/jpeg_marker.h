// A JPEG marker segment as the program keeps it: the marker code (0xE1 for
// APP1 ...) and the payload that follows the two length bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegMarker {
    int code = 0;
    std::vector<uint8_t> data;
};

// The most payload one marker segment can carry (its length field counts
// itself).
constexpr size_t kMaxMarkerPayload = 65533;

constexpr int kApp1 = 0xE1;   // EXIF, XMP
constexpr int kApp2 = 0xE2;   // ICC profile chunks
constexpr int kApp13 = 0xED;  // IPTC
