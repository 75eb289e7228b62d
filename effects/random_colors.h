// Random colors for the background, outline and shadow layers of the
// outline-and-shadow effect, and the hue-and-saturation conversion they use.
#pragma once

#include <cstdint>

#include "options/output_options.h"

// The color of hue 0..255 (the whole circle: 0 red, about 43 yellow, 85
// green, 128 cyan, 170 blue, 213 magenta) at the given saturation (255 vivid,
// 128 pale) and full brightness. Hues outside 0..255 wrap round the circle;
// saturations are limited to 0..255.
PackedColor HsvToPackedColor(int hue, int saturation);

// The three hues of one pick: the background's, and the outline's and the
// shadow's, each 32 to 223 steps away from the background's going round the
// circle.
struct RandomHues {
    uint8_t background, outline, shadow;
};

// The hues drawn from a generator seeded with `seed` around the given
// background hue.
RandomHues PickRandomHues(uint32_t seed, uint8_t backgroundHue);

// Chooses backgroundRandomColor, outlineRandomColor and shadowRandomColor
// afresh, vivid for a layer whose kind is Random (vivid) and pale otherwise;
// writes no other field. The generator is this call's own, seeded with
// `seed`, whose low byte is also the background hue: the same seed gives the
// same colors, and calls on different threads do not disturb each other.
// The program seeds it with the tick count.
void PickRandomColors(OutlineShadowSettings* settings, uint32_t seed);
