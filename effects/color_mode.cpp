// Color modes. Every mode is one loop over the pixels of a row; the integer
// families (Fade, the sepias, Negative) are fixed point with shifts, Vivid is
// double precision exactly as the HSV round trip below spells it, and Mono
// Color uses an exact integer form of its double luminance.
#include "effects/color_mode.h"

#include <cmath>

namespace {

// The single-precision weights of MonoLuminance, used as doubles. Each is a
// float, so each is an integer multiple of 2^-27 (red 40131100, green
// 78785808, blue 15300821 in that unit). The products with a byte and the two
// sums stay below 2^9 with at most 36 significant bits, so the double sum is
// exact and its truncation is the integer sum shifted right by 27.
constexpr double kMonoRed = 0.29899999499320984;
constexpr double kMonoGreen = 0.5870000123977661;
constexpr double kMonoBlue = 0.11400000005960464;
constexpr uint64_t kMonoRed27 = 40131100;
constexpr uint64_t kMonoGreen27 = 78785808;
constexpr uint64_t kMonoBlue27 = 15300821;
static_assert(kMonoRed * 134217728.0 == 40131100.0);
static_assert(kMonoGreen * 134217728.0 == 78785808.0);
static_assert(kMonoBlue * 134217728.0 == 15300821.0);

// Natural Sepia, in units of 2^-22: one row per output channel.
constexpr int32_t kNaturalSepia[3][3] = {
    {1648361, 3225419, 792723},
    {1463812, 2877292, 704643},
    {1140850, 2239758, 549453},
};

// Offsets added to Luma21 by Blue Sepia and Sepia x1..x3, in units of 2^-21.
constexpr int32_t kTintOffsets[4][3] = {
    {-24746394, 14784922, -11072963},
    {41964012, -5158994, -86570432},
    {83928024, -10317988, -173140864},
    {125892036, -15476982, -259711296},
};

inline uint8_t ClampByte(int32_t v) {
    return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Saturation boost in HSV space, hue and value kept. The order of every
// double operation matters: the bytes come from truncating the products, so
// a reordering can move a channel by one.
void VividRow(uint8_t* p, int width, double boost, const double* unit) {
    for (int x = 0; x < width; ++x, p += 3) {
        const int R = p[0], G = p[1], B = p[2];
        if (R == G && G == B) continue;  // gray: no hue, and V may be 0
        const double r = unit[R], g = unit[G], b = unit[B];
        double v = r > g ? r : g;
        v = v > b ? v : b;
        double m = r < g ? r : g;
        m = m < b ? m : b;
        const double d = v - m;
        const double s = d / v;
        double h;
        if (v == r) {
            h = (g - b) / d;
        } else if (v == g) {
            h = (b - r) / d + 2.0;
        } else {
            h = (r - g) / d + 4.0;
        }
        if (h < 0) h = h + 6.0;
        double s2 = s + s * boost;
        if (s2 > 1.0) s2 = 1.0;
        const int sector = (int)std::floor(h);
        const double f = h - sector;
        const uint8_t vb = (uint8_t)(int)(v * 255.0);
        const uint8_t pb = (uint8_t)(int)(((1.0 - s2) * v) * 255.0);
        const uint8_t qb = (uint8_t)(int)(((1.0 - f * s2) * v) * 255.0);
        const uint8_t tb = (uint8_t)(int)(((1.0 - (1.0 - f) * s2) * v) * 255.0);
        switch (sector) {
            case 0: p[0] = vb; p[1] = tb; p[2] = pb; break;
            case 1: p[0] = qb; p[1] = vb; p[2] = pb; break;
            case 2: p[0] = pb; p[1] = vb; p[2] = tb; break;
            case 3: p[0] = pb; p[1] = qb; p[2] = vb; break;
            case 4: p[0] = tb; p[1] = pb; p[2] = vb; break;
            default: p[0] = vb; p[1] = pb; p[2] = qb; break;
        }
    }
}

// Blend toward the gray level y = Luma21 >> 21: keep 3/4, 1/2, 1/4 or none.
template <int kStep>
void FadeRow(uint8_t* p, int width) {
    for (int x = 0; x < width; ++x) {
        uint8_t* q = p + 3 * x;
        const int32_t y = Luma21(q[0], q[1], q[2]) >> 21;
        for (int c = 0; c < 3; ++c) {
            const int32_t v = q[c];
            if constexpr (kStep == 1) {
                q[c] = (uint8_t)((y + 3 * v) >> 2);
            } else if constexpr (kStep == 2) {
                q[c] = (uint8_t)((v + y) >> 1);
            } else if constexpr (kStep == 3) {
                q[c] = (uint8_t)((v + 3 * y) >> 2);
            } else {
                q[c] = (uint8_t)y;
            }
        }
    }
}

void NaturalSepiaRow(uint8_t* p, int width) {
    for (int x = 0; x < width; ++x) {
        uint8_t* q = p + 3 * x;
        const int32_t r = q[0], g = q[1], b = q[2];
        for (int c = 0; c < 3; ++c) {
            const int32_t v = (kNaturalSepia[c][0] * r + kNaturalSepia[c][1] * g +
                               kNaturalSepia[c][2] * b) >> 22;
            q[c] = (uint8_t)(v > 255 ? 255 : v);
        }
    }
}

// Gray plus a fixed color offset; only the luminance of the pixel counts.
void TintedSepiaRow(uint8_t* p, int width, const int32_t* offsets) {
    const int32_t offR = offsets[0], offG = offsets[1], offB = offsets[2];
    for (int x = 0; x < width; ++x) {
        uint8_t* q = p + 3 * x;
        const int32_t l = Luma21(q[0], q[1], q[2]);
        q[0] = ClampByte((l + offR) >> 21);
        q[1] = ClampByte((l + offG) >> 21);
        q[2] = ClampByte((l + offB) >> 21);
    }
}

inline uint32_t MonoLuminance27(uint32_t r, uint32_t g, uint32_t b) {
    return (uint32_t)((r * kMonoRed27 + g * kMonoGreen27 + b * kMonoBlue27) >> 27);
}

// Duotone: the user's color in the shadows, white in the highlights. The
// three output bytes depend only on the luminance, so they come from tables.
void MonoColorRows(uint8_t** rows, int width, int height, PackedColor tint) {
    uint8_t table[3][256];
    const int32_t tintBytes[3] = {PackedRed(tint), PackedGreen(tint), PackedBlue(tint)};
    for (int c = 0; c < 3; ++c) {
        for (int32_t l = 0; l < 256; ++l) {
            table[c][l] = (uint8_t)((l * 255 + (255 - l) * tintBytes[c]) >> 8);
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int x = 0; x < width; ++x) {
            uint8_t* q = p + 3 * x;
            const uint32_t l = MonoLuminance27(q[0], q[1], q[2]);
            q[0] = table[0][l];
            q[1] = table[1][l];
            q[2] = table[2][l];
        }
    }
}

void NegativeRow(uint8_t* p, int width) {
    const int n = 3 * width;
    for (int i = 0; i < n; ++i) p[i] = (uint8_t)(255 - p[i]);
}

}  // namespace

int MonoLuminance(int red, int green, int blue) {
    return (int)(((double)red * kMonoRed + (double)green * kMonoGreen) + (double)blue * kMonoBlue);
}

void ApplyColorMode(uint8_t** rows, int width, int height, int colorMode, PackedColor monoColor) {
    if (rows == nullptr || width <= 0 || height <= 0) return;
    if (colorMode < kColorVivid1 || colorMode > kColorNegative) return;

    if (colorMode <= kColorVivid4) {
        static constexpr double kBoosts[4] = {0.1, 0.2, 0.3, 0.4};
        double unit[256];
        for (int i = 0; i < 256; ++i) unit[i] = i / 255.0;
        const double boost = kBoosts[colorMode - kColorVivid1];
        for (int y = 0; y < height; ++y) VividRow(rows[y], width, boost, unit);
        return;
    }
    if (colorMode == kColorMonoColor) {
        MonoColorRows(rows, width, height, monoColor);
        return;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        switch (colorMode) {
            case kColorFade1: FadeRow<1>(p, width); break;
            case kColorFade2: FadeRow<2>(p, width); break;
            case kColorFade3: FadeRow<3>(p, width); break;
            case kColorFade4: FadeRow<4>(p, width); break;
            case kColorNaturalSepia: NaturalSepiaRow(p, width); break;
            case kColorBlueSepia:
            case kColorSepia1:
            case kColorSepia2:
            case kColorSepia3:
                TintedSepiaRow(p, width, kTintOffsets[colorMode - kColorBlueSepia]);
                break;
            default: NegativeRow(p, width); break;
        }
    }
}
