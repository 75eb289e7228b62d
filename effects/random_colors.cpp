/*
 * Turns a seed into three colors for the background, outline and shadow of the outline-and-shadow
 * settings. PickRandomColors takes the background hue from the seed's low byte and draws the
 * outline and shadow hues, in that order, from one SmallRandom seeded with the same value, so a
 * seed always gives the same colors. Each hue becomes a full-brightness color whose saturation
 * depends on that layer's kind.
 */
#include "effects/random_colors.h"

#include <algorithm>

namespace {

// A small linear congruential generator with values 0..32767, the range of
// the C library's rand(), kept per call instead of in shared global state.
class SmallRandom {
public:
    explicit SmallRandom(uint32_t seed) : state_(seed) {}
    int Next() {
        // Unsigned arithmetic wraps modulo 2^32, and the result keeps bits 16..30 only.
        state_ = state_ * 214013u + 2531011u;
        return (int)((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

uint8_t HueAwayFrom(uint8_t hue, SmallRandom& random) {
    // The offset Next() % 192 + 32 lies in 32..223. For example, hue 250 with draw 100 gives (250
    // + 100 + 32) % 256 = 126.
    return (uint8_t)((hue + random.Next() % 192 + 32) % 256);
}

int SaturationOf(int32_t kind) { return kind == kChoiceRandomVivid ? 255 : 128; }

}  // namespace

PackedColor HsvToPackedColor(int hue, int saturation) {
    const int s = std::clamp(saturation, 0, 255);
    // Hue times 6 splits into sector 0..5 (the high bits) and fraction f. For example, hue 128
    // gives h6 768, sector 3 and f 0, so case 3 returns (p, 255, 255), which is cyan.
    const int h6 = (hue & 0xFF) * 6;
    const int sector = h6 >> 8;
    const int f = h6 & 0xFF;
    const uint8_t v = 255;
    const uint8_t p = (uint8_t)(255 - s);
    const uint8_t q = (uint8_t)(255 - ((s * f) >> 8));
    const uint8_t t = (uint8_t)(255 - ((s * (256 - f)) >> 8));
    switch (sector) {
    case 0:
        return MakePackedColor(v, t, p);
    case 1:
        return MakePackedColor(q, v, p);
    case 2:
        return MakePackedColor(p, v, t);
    case 3:
        return MakePackedColor(p, q, v);
    case 4:
        return MakePackedColor(t, p, v);
    default:
        return MakePackedColor(v, p, q);
    }
}

RandomHues PickRandomHues(uint32_t seed, uint8_t backgroundHue) {
    SmallRandom random(seed);
    RandomHues hues;
    hues.background = backgroundHue;
    hues.outline = HueAwayFrom(backgroundHue, random);
    hues.shadow = HueAwayFrom(backgroundHue, random);
    return hues;
}

void PickRandomColors(OutlineShadowSettings* settings, uint32_t seed) {
    // A null settings pointer leaves nothing written.
    if (!settings) return;
    const RandomHues hues = PickRandomHues(seed, (uint8_t)(seed & 0xFF));
    settings->backgroundRandomColor =
        HsvToPackedColor(hues.background, SaturationOf(settings->backgroundKind));
    settings->outlineRandomColor =
        HsvToPackedColor(hues.outline, SaturationOf(settings->outlineKind));
    settings->shadowRandomColor = HsvToPackedColor(hues.shadow, SaturationOf(settings->shadowKind));
}
