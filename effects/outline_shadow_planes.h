// Byte planes of the outline-and-shadow effect and the operations on them.
//
// A plane is a row table of `height` rows of `width` bytes, top row first,
// the size of the picture it was taken from. In a mask, 0 marks a pixel to be
// painted with the layer color and 255 a pixel to be left alone.
//
// Every operation works in place over the row tables and allocates nothing;
// each one does nothing when a plane or the picture it needs is absent (null)
// or when the width or height is not positive. Pictures are row tables of
// red, green, blue bytes, or of one gray byte per pixel when `gray` is set.
#pragma once

#include <cstdint>

#include "options/output_options.h"

// The luminance of (red, green, blue): the integer part of the sum of the
// channels weighted by the single-precision values of 0.299, 0.587 and
// 0.114, computed in double precision. The weights add up to slightly more
// than 1, so white gives 255.
constexpr double kPlaneRedWeight = (double)0.299f;
constexpr double kPlaneGreenWeight = (double)0.587f;
constexpr double kPlaneBlueWeight = (double)0.114f;
inline uint8_t PlaneLuminance(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint8_t)(int)(red * kPlaneRedWeight + green * kPlaneGreenWeight +
                          blue * kPlaneBlueWeight);
}

// Makes a plane with rows of undefined contents; null when any part of it
// cannot be allocated (whatever was made is released again).
uint8_t** MakePlane(int width, int height);
// Releases a plane made by MakePlane (each row, then the table). Null is
// allowed.
void FreePlane(uint8_t** plane, int height);

// The picture's luminance into `plane`: gray bytes are copied, color pixels
// go through PlaneLuminance.
void LumaPlane(uint8_t* const* rows, int width, int height, bool gray, uint8_t** plane);

// Keeps the two highest bits of every byte: the plane then holds only 0, 64,
// 128 and 192.
void GroupPlane(uint8_t** plane, int width, int height);

// 3 x 3 median of `source` into `smoothed` (a different plane). Every output
// byte is the median of the part of its 3 x 3 window that lies inside the
// plane; for an even count (6 values on an edge, 4 at a corner) it is the
// lower of the two middle values.
void SmoothPlane(const uint8_t* const* source, uint8_t** smoothed, int width, int height);

// LumaPlane, then GroupPlane when `grouping`, SmoothPlane into `smoothed`
// and GroupPlane on it again, with the same bytes in `smoothed`, but
// keeping only three rows of the luminance, in `window` (a plane of 3 rows
// of `width` bytes), instead of a whole plane.
void SmoothedLumaPlane(uint8_t* const* rows, int width, int height, bool gray, bool grouping,
                       uint8_t** window, uint8_t** smoothed);

// The outline mask of `source`: 0 where a pixel is more than `level` steps
// darker than the mean (integer division) of its 3 x 3 window clipped to the
// plane, itself included; 255 elsewhere. The comparison is signed, so a mean
// below the level never gives an outline pixel.
void DetectOutline(const uint8_t* const* source, uint8_t** mask, int width, int height, int level);

// Turns a plane into a shadow mask: 0 where a byte is below `level`, 255
// elsewhere. Level 0 gives no shadow.
void ThresholdShadow(uint8_t** plane, int width, int height, int level);

// Sets every pixel to `color`; a gray picture takes the color's luminance.
void FillPicture(uint8_t** rows, int width, int height, bool gray, PackedColor color);

// As FillPicture, but only where the mask byte is 0.
void PaintThroughMask(uint8_t** rows, int width, int height, bool gray, const uint8_t* const* mask,
                      PackedColor color);

// One layer for PaintLayers: the pixels whose `plane` byte is below
// `limit` take `color`. A luminance plane paints the shadow of level L with
// limit L, which marks the same pixels as ThresholdShadow's mask, levels
// below 0 and above 255 included (limits 0 and 256). With `outline` set the
// layer marks instead the pixels that DetectOutline of `plane` at `level`
// sets to 0, without a mask plane. A null plane paints nothing.
struct PaintLayer {
    const uint8_t* const* plane;
    int limit;
    PackedColor color;
    bool outline = false;
    int level = 0;
};

// The same bytes as PaintThroughMask with the mask of `under`, then with the
// mask of `over` (where both mark a pixel, `over` wins), but without mask
// planes and in one pass over the picture: each piece of a row is painted
// with both layers in turn.
void PaintLayers(uint8_t** rows, int width, int height, bool gray, const PaintLayer& under,
                 const PaintLayer& over);
// PaintLayers on rows first..end-1 of the picture only (the planes are the
// whole picture's: an outline looks at the rows next to the band too).
void PaintLayerRows(uint8_t** rows, int width, int height, bool gray, const PaintLayer& under,
                    const PaintLayer& over, int first, int end);
