// The outline-and-shadow effect: a drawing made of up to three layers over
// the photo, an optional one-color background, a shadow that covers the dark
// areas and an outline on every pixel clearly darker than its neighbourhood.
//
// The effect runs in two stages around the blur. OutlineShadowBeforeBlur
// takes the luminance planes that are to come from the unblurred picture;
// OutlineShadowAfterBlur takes the others from the blurred picture, builds
// the two masks, fills the background and paints the layers. Only the second
// stage changes the picture.
//
// Pictures with fewer than 3 rows or columns are left unchanged and no plane
// is made for them.
#pragma once

#include <cstdint>

#include "options/output_options.h"

// The working planes of one picture size. Each plane (a row table of
// `height` rows of `width` bytes, or null while absent) is made the first
// time a stage needs it and reused by later calls. Planes are never resized:
// once a plane exists the scratch belongs to that size, and a stage given a
// picture of another size leaves it unchanged. The owner releases the planes
// with ReleaseOutlineShadowScratch, or lets the destructor do it.
//
// A layer that is smoothed needs no source plane: its luminance passes
// through `lumaWindow`, three rows at a time, on the way to the smoothed
// plane. The source planes are made for layers without smoothing (or when
// the window cannot be made). No layer has a mask plane: the outline and
// the shadow are found row by row as they are painted.
struct OutlineShadowScratch {
    uint8_t** outlineSource = nullptr;    // luminance for the outline, perhaps grouped
    uint8_t** outlineSmoothed = nullptr;  // median of the luminance, perhaps grouped
    // The shadow's planes stay unused (absent in a fresh scratch) while the
    // shadow is prepared exactly as the outline, in the same stage with the
    // same grouping and smoothing: it is then found on the outline's plane.
    uint8_t** shadowSource = nullptr;
    uint8_t** shadowSmoothed = nullptr;
    uint8_t** lumaWindow = nullptr;  // 3 rows of `width` bytes of luminance
    int32_t width = 0;
    int32_t height = 0;

    OutlineShadowScratch() = default;
    OutlineShadowScratch(const OutlineShadowScratch&) = delete;
    OutlineShadowScratch& operator=(const OutlineShadowScratch&) = delete;
    ~OutlineShadowScratch();
};

// Releases every plane; the scratch is then empty and may serve any size.
void ReleaseOutlineShadowScratch(OutlineShadowScratch* scratch);

// `blurOn` tells whether a blur runs between the stages; without one both
// luminance planes are taken in the first stage. `settings` is this picture's
// copy, its random colors already chosen; the stages only read it.
void OutlineShadowBeforeBlur(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                             const OutlineShadowSettings& settings, OutlineShadowScratch* scratch);
void OutlineShadowAfterBlur(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                            const OutlineShadowSettings& settings, OutlineShadowScratch* scratch);

// Whether the second stage takes no plane from the blurred picture, so that
// all it does is paint, each row on its own: OutlineShadowPaintRows can then
// do it a band of rows at a time.
bool OutlineShadowPaintsOnly(bool blurOn, const OutlineShadowSettings& settings);
// The painting of the second stage on rows first..end-1 only, for settings
// with which it paints only; the same bytes in those rows as
// OutlineShadowAfterBlur.
void OutlineShadowPaintRows(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                            const OutlineShadowSettings& settings, OutlineShadowScratch* scratch,
                            int first, int end);
