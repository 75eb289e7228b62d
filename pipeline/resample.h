// Resampling a decoded picture to its final size.
#pragma once

#include "pipeline/image_rows.h"

// Fills target (already allocated at its final width and height, with the
// source's bytes per pixel) from source with the Catmull-Rom cubic. Returns
// false, leaving target's pixels undefined, when working memory cannot be
// had. plainLoops takes the plain loops in place of the vectorised ones
// (the same bytes; for tests).
bool ResampleRows(const ImageRows& source, ImageRows* target, bool plainLoops = false);
