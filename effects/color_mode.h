// Color modes: recolors every pixel of a three-byte picture in place from
// that pixel's own bytes (saturation boost, fade toward gray, sepia tones, a
// duotone toward a user color, negative). No allocation; each pixel is
// independent of the others.
#pragma once

#include <cstdint>

#include "options/output_options.h"

// Integer luminance with the weights 0.299, 0.587 and 0.114 scaled by 2^21
// and cut to integers. They add up to 2^21 - 1, so white gives 534773505,
// gray level 254 after `>> 21`.
constexpr int32_t kLuma21Red = 627048;
constexpr int32_t kLuma21Green = 1231028;
constexpr int32_t kLuma21Blue = 239075;

inline int32_t Luma21(int32_t red, int32_t green, int32_t blue) {
    return kLuma21Red * red + kLuma21Green * green + kLuma21Blue * blue;
}

// Gray level 0..255 of a color, from the single-precision values nearest to
// 0.299, 0.587 and 0.114, summed as doubles (red + green first, then blue)
// and truncated. The weights add up to a hair more than 1: white gives 255.
int MonoLuminance(int red, int green, int blue);

// Recolors a picture of `height` rows of `width` red-green-blue pixels.
// colorMode is a ColorMode; Original, Grayscale (made by the decoder) and
// values outside 1..15 leave the picture untouched. monoColor is read only
// by Mono Color.
void ApplyColorMode(uint8_t** rows, int width, int height, int colorMode, PackedColor monoColor);
