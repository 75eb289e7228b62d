// The EXIF block of a photo: the payload of its APP1 marker that starts with
// "Exif\0\0", a TIFF structure in either byte order. Read for its
// Orientation, and prepared for an output whose pixels are already upright.
//
// The block comes from the file as it is: every offset and count is checked
// against the block's size before it is used (in 64-bit arithmetic, so no
// sum can wrap), and nothing outside the block is ever read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// True when an APP1 payload is an EXIF block.
bool IsExifPayload(const uint8_t* data, size_t size);

// The Orientation (tag 0x0112 of IFD0, a SHORT of 1 to 8) of an EXIF
// payload; 1 when the tag is missing, out of range, of another type, or when
// anything on the way to it is malformed.
int ReadExifOrientation(const uint8_t* data, size_t size);

// Makes an EXIF payload fit an output whose pixels are already turned
// upright: its Orientation becomes 1 and its thumbnail is unlinked. Returns
// false, leaving the payload as it was, when IFD0 cannot be read.
bool PrepareExifForOutput(std::vector<uint8_t>* payload);
