// Resampling a decoded picture to its final size with the Catmull-Rom cubic,
// in the picture's own (gamma-encoded) values.
#pragma once

#include "pipeline/image_rows.h"

// Fills target (already allocated at its final width and height, with the
// source's bytes per pixel) from source. Returns false, leaving target's
// pixels undefined, when working memory cannot be had.
bool ResampleRows(const ImageRows& source, ImageRows* target);
