// Vignette: blends the border of a picture toward one color through a mask
// of keep weights (255 keeps the pixel, 0 replaces it by the color, 1..254
// blend). Three shapes: a frame with rounded inner corners, an ellipse lying
// mostly outside the picture and an ellipse inscribed in it; each in three
// thicknesses. The mask depends on the size, shape and thickness only, so
// its owner keeps it between pictures and it is rebuilt only when one of
// those changes.
#pragma once

#include <cstdint>

#include "options/output_options.h"

// Where the weights of one mask row are 0 or 255, found when the mask is
// built so that blending touches only the rest: pixels [0, colorEnd) and
// [colorBegin, width) are 0, pixels [keepBegin, keepEnd) are 255 (the first
// run of 255 between them); colorEnd <= keepBegin <= keepEnd <= colorBegin.
struct VignetteRowRuns {
    int32_t colorEnd, keepBegin, keepEnd, colorBegin;
};

// The mask of one size, shape and thickness, with the runs of each row that
// blending skips or fills. Owned by its caller (the preview and each batch
// worker have their own); not shared between threads. Empty until built.
class VignetteMask {
public:
    VignetteMask() = default;
    ~VignetteMask();
    VignetteMask(const VignetteMask&) = delete;
    VignetteMask& operator=(const VignetteMask&) = delete;

    bool Empty() const { return plane_ == nullptr; }
    bool Matches(int width, int height, int shape, int thickness) const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Shape() const { return shape_; }
    int Thickness() const { return thickness_; }
    const uint8_t* Row(int y) const { return rows_[y]; }

    // Frees everything; the mask is empty with width and height 0.
    void Release();

private:
    friend bool BuildVignetteMask(VignetteMask* mask, int width, int height, int shape,
                                  int thickness);
    friend void BlendVignetteRows(const VignetteMask& mask, uint8_t** rows, bool gray,
                                  PackedColor color, int first, int end);

    // The keep weights: `rows_[y]` is row y, in `plane_`. A frame's rows
    // between its top and bottom bands are all alike and share one row of
    // the plane; every other row has its own.
    uint8_t* plane_ = nullptr;
    uint8_t** rows_ = nullptr;
    VignetteRowRuns* runs_ = nullptr;  // one per row
    int width_ = 0;
    int height_ = 0;
    int shape_ = 0;
    int thickness_ = 0;
};

// Makes `mask` the mask of this size, shape (VignetteShape) and thickness
// (VignetteThickness; values other than Medium and Thick mean Thin): frees
// the old one, allocates a plane and fills it. Returns false, with
// the mask empty, when memory is short or the size or shape is not one a
// mask can be made for.
bool BuildVignetteMask(VignetteMask* mask, int width, int height, int shape, int thickness);

// Blends `height` rows of `width` pixels (3 bytes each, or 1 when gray)
// toward `color`. Builds the mask first unless it already matches. Without
// a mask (memory short, or a shape outside the three) the picture is left
// unchanged. A gray picture is blended toward the color's gray level.
void ApplyVignette(VignetteMask* mask, uint8_t** rows, int width, int height, bool gray,
                   PackedColor color, int shape, int thickness);

// ApplyVignette in two steps, for a caller that blends a band of rows at a
// time: PrepareVignette builds the mask unless it already matches (false,
// and the picture is to be left as it is, without one); BlendVignetteRows
// then blends rows first..end-1 of a picture of the mask's size.
bool PrepareVignette(VignetteMask* mask, int width, int height, int shape, int thickness);
void BlendVignetteRows(const VignetteMask& mask, uint8_t** rows, bool gray, PackedColor color,
                       int first, int end);

// The gray level a gray picture is blended toward:
// 0.298912 R + 0.586611 G + 0.114478 B, truncated and limited to 255.
uint8_t VignetteGray(PackedColor color);
