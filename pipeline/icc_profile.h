// ICC color profiles as JPEG files carry them: split into APP2 markers, each
// "ICC_PROFILE\0", its sequence number (from 1), the number of chunks, and
// a piece of the profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pipeline/jpeg_marker.h"

// True when an APP2 payload is a chunk of an ICC profile.
bool IsIccChunk(const uint8_t* data, size_t size);

// Joins the chunks of one profile in sequence order. Returns false, leaving
// *profile empty, unless the chunks form exactly one complete sequence (the
// same count in all, every number from 1 to the count once) whose joined
// bytes hold a profile header and at least the size that header declares.
bool JoinIccChunks(const std::vector<const JpegMarker*>& chunks, std::vector<uint8_t>* profile);

enum class IccColorSpace { kOther, kRgb, kGray };

// The data color space named in a profile's header.
IccColorSpace ProfileColorSpace(const std::vector<uint8_t>& profile);

// Cuts a profile into as few APP2 markers as it takes. Returns false (and no
// markers) for a profile too large for the 255 chunks a sequence can have.
bool SplitIccProfile(const std::vector<uint8_t>& profile, std::vector<JpegMarker>* markers);
