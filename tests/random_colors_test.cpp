/*
 * Checks the random color helpers in three layers: the conversion of a hue and saturation into a
 * packed color, the choice of outline and shadow hues kept away from the background hue, and the
 * settings routine that fills only the random color fields. The byte order of a packed color is
 * pinned here as well, since pure red must pack to 0x0000FF.
 */
#include "effects/random_colors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// Unpacks into plain ints so that EXPECT_EQ compares whole colors and a failure shows all three
// channels at once.
Rgb Channels(PackedColor c) { return {PackedRed(c), PackedGreen(c), PackedBlue(c)}; }
// Google Test looks up this overload, so a failed comparison prints "(r,g,b)" rather than raw
// bytes.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

TEST(HsvToPackedColorTest, ListedHues) {
    struct Case {
        int hue, saturation;
        Rgb rgb;
    } cases[] = {
        {0, 255, {255, 0, 0}},     {0, 128, {255, 127, 127}},   {43, 255, {254, 255, 0}},
        {85, 255, {2, 255, 0}},    {128, 128, {127, 255, 255}}, {170, 255, {0, 4, 255}},
        {213, 255, {254, 0, 255}}, {214, 255, {255, 0, 252}},   {255, 255, {255, 0, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Channels(HsvToPackedColor(c.hue, c.saturation)), c.rgb)
            << c.hue << "," << c.saturation;
    // The channel checks above cannot tell which byte holds red, so this checks the packed value
    // as a whole.
    EXPECT_EQ(HsvToPackedColor(0, 255), 0x0000FFu);
}

// Pale colors at saturation 128 keep every channel at 127 or more, and vivid ones at 255 always
// reach both 0 and 255, whatever the hue.
TEST(HsvToPackedColorTest, PaleNeverBelow127AndVividSpansFullRange) {
    for (int hue = 0; hue < 256; ++hue) {
        Rgb pale = Channels(HsvToPackedColor(hue, 128));
        EXPECT_GE(std::min({pale.r, pale.g, pale.b}), 127) << hue;
        Rgb vivid = Channels(HsvToPackedColor(hue, 255));
        EXPECT_EQ(std::min({vivid.r, vivid.g, vivid.b}), 0) << hue;
        EXPECT_EQ(std::max({vivid.r, vivid.g, vivid.b}), 255) << hue;
    }
}

// Outline and shadow hues keep 32 to 223 steps from the background's: with
// background 250 they lie in 26..217, and both ends are reached.
TEST(PickRandomHuesTest, StayAwayFromTheBackgroundHue) {
    // Each starts at the opposite extreme, so the first hue seen replaces both.
    int lowest = 255, highest = 0;
    for (uint32_t seed = 0; seed < 20000; ++seed) {
        RandomHues hues = PickRandomHues(seed * 7919u, 250);
        EXPECT_EQ(hues.background, 250);
        for (int hue : {hues.outline, hues.shadow}) {
            // The range wraps around the hue circle: 250 + 32 − 256 = 26 and 250 + 223 − 256 =
            // 217.
            ASSERT_GE(hue, 26) << seed;
            ASSERT_LE(hue, 217) << seed;
            lowest = std::min(lowest, hue);
            highest = std::max(highest, hue);
        }
    }
    EXPECT_EQ(lowest, 26);
    EXPECT_EQ(highest, 217);
}

TEST(PickRandomColorsTest, WritesOnlyTheRandomColorsWithTheKindsSaturation) {
    OutlineShadowSettings settings{};
    ResetOutlineShadowSettings(&settings);
    settings.backgroundKind = kChoiceRandomVivid;
    settings.outlineKind = kChoiceRandomPale;
    settings.shadowKind = kChoiceBlack;  // not vivid: pale
    const OutlineShadowSettings before = settings;
    PickRandomColors(&settings, 0x12345678);

    // The three random fields are put back to their old values, so the comparison with `before`
    // proves that no other field was touched.
    OutlineShadowSettings others = settings;
    others.backgroundRandomColor = before.backgroundRandomColor;
    others.outlineRandomColor = before.outlineRandomColor;
    others.shadowRandomColor = before.shadowRandomColor;
    EXPECT_EQ(others, before);

    Rgb background = Channels(settings.backgroundRandomColor);
    EXPECT_EQ(std::min({background.r, background.g, background.b}), 0);
    // The black shadow still gets a random color, and it is a pale one.
    for (PackedColor pale : {settings.outlineRandomColor, settings.shadowRandomColor}) {
        Rgb c = Channels(pale);
        EXPECT_GE(std::min({c.r, c.g, c.b}), 127);
    }
}

}  // namespace
