// Choices that hold for one run only and are never saved: the command line
// sets them; the Windows program always runs with the defaults.
#pragma once

#include <cstdint>

struct RunOptions {
    // Turn each photo upright as its EXIF Orientation says (false: write the
    // stored pixels as they are).
    bool applyOrientation = true;
    // Copy the EXIF, XMP and IPTC blocks into the output (false: none, so a
    // photo's GPS position is not passed on unasked).
    bool keepMetadata = false;
    // The memory the files in progress may hold together, in bytes; 0 for
    // the default (DefaultMemoryLimit in pipeline/memory_budget.h).
    uint64_t memoryLimit = 0;
};
