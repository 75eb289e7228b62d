// What the program takes from a photo's markers: the orientation in which
// it is to be shown, its color profile, and the metadata blocks that an
// output carries on request. The markers come from the file as they are;
// nothing here reads outside a marker's payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pipeline/jpeg_marker.h"

struct PhotoMetadata {
    int orientation = 1;                     // EXIF Orientation, 1 to 8
    std::vector<uint8_t> iccProfile;         // a whole profile, or empty
    std::vector<uint8_t> exif;               // the first EXIF payload, as stored
    std::vector<uint8_t> xmp;                // the first XMP payload, as stored
    std::vector<std::vector<uint8_t>> iptc;  // the IPTC (APP13) payloads, in order
};

// Reads the APP1, APP2 and APP13 markers among `markers` (others are
// ignored). An ICC sequence that is broken anywhere is dropped whole. May
// throw std::bad_alloc.
void ReadPhotoMetadata(const std::vector<JpegMarker>& markers, PhotoMetadata* metadata);

// The markers an output file carries, in the order they are written: the
// color profile when its color space is the output's (gray or RGB), and,
// with keepMetadata, the EXIF block (Orientation 1, thumbnail unlinked), the
// XMP packet (tiff:Orientation 1) and the IPTC blocks. Comments never. May
// throw std::bad_alloc.
std::vector<JpegMarker> MarkersForOutput(const PhotoMetadata& metadata, bool grayOutput,
                                         bool keepMetadata);

// True when an APP1 payload is an XMP packet.
bool IsXmpPayload(const uint8_t* data, size_t size);

// Sets every tiff:Orientation of an XMP payload (attribute or element) to 1.
void ResetXmpOrientation(std::vector<uint8_t>* payload);
