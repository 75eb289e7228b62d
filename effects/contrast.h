// Contrast: measures a picture once (lowest, highest and mean sample) and
// stretches it linearly so that a lower end becomes 0 and an upper end 255,
// clipping outside. No allocation.
#pragma once

#include <cstdint>

// The two ends of the stretch and their distance.
struct ContrastRange {
    double lower;
    double upper;
    double range;  // upper - lower
};

// Auto (1) takes the measured extremes as the ends; Level 1..6 (2..7) pull
// both ends toward the mean by 12.5 % steps: end = (extreme - mean) * k +
// mean with k = 0.875 .. 0.25. Values above 7 use 0.25; Original (0) and
// negative values are treated as Auto.
ContrastRange ComputeContrastRange(double lowest, double highest, double mean, int contrast);

// Measures a picture of at least one pixel (as ApplyContrast does) and
// returns the ends it gets under `contrast` (Auto or a Level).
ContrastRange MeasureContrastRange(uint8_t** rows, int width, int height, bool gray, int contrast);

// Stretches `height` rows of `width` pixels (3 bytes each, or 1 when gray)
// in place. contrast is a ContrastLevel; Original (0) returns at once. A
// color picture is measured by its luminance, and its three channels are
// mapped with the same two ends.
void ApplyContrast(uint8_t** rows, int width, int height, bool gray, int contrast);
