/*
 * Checks the option tables: resets return fields to their load values but keep the colors the user
 * picked, equality sees the random colors, packed colors format and order their channels, and the
 * vignette choice maps onto vignetteOn and vignetteColor.
 */
#include "options/output_options.h"

#include <gtest/gtest.h>

TEST(OutputOptions, ResetKeepsTheTwoColorsAndSetsTheRest) {
    OutputOptions options = kLoadOutputOptions;
    options.scaleIndex = 3;
    options.colorMode = kColorNegative;
    options.monoColor = 0x123456;
    options.vignetteOn = 1;
    options.vignetteColor = 0x00FF00;
    options.qualityIndex = 9;
    options.specialEffect = kSpecialOutlineShadow;
    // The reset brings back every load value except monoColor and vignetteColor, which keep the
    // user's choices.
    ResetOutputOptions(&options);

    OutputOptions expected = kLoadOutputOptions;
    expected.monoColor = 0x123456;
    expected.vignetteColor = 0x00FF00;
    EXPECT_EQ(options, expected);
    // vignetteOn went back to off, so the choice reads None even though a color is kept.
    EXPECT_EQ(GetVignetteColor(options), kVignetteNone);
    options.vignetteOn = 1;
    // Switched on with a color that is neither white nor black, the choice reads Custom.
    EXPECT_EQ(GetVignetteColor(options), kVignetteCustom);
}

TEST(OutputOptions, LoadValues) {
    const OutputOptions& o = kLoadOutputOptions;
    EXPECT_EQ(o.scaleIndex, 1);
    // scaleIndex 1 means the output is divided by 2; index 0 divides by 1.
    EXPECT_EQ(ScaleDivisors[o.scaleIndex], 2);
    EXPECT_EQ(o.monoColor, 0xFF0000u);
    EXPECT_EQ(o.vignetteColor, 0xFFFFFFu);
    EXPECT_EQ(o.vignetteThickness, kVignetteMedium);
    EXPECT_EQ(QualityValues[o.qualityIndex], 100);
    // The quality table runs from 100 at the load index down to 10 at index 9.
    EXPECT_EQ(QualityValues[9], 10);
    EXPECT_EQ(ScaleDivisors[0], 1);
}

TEST(OutlineShadowSettings, ResetKeepsRandomColorsAndCompareSeesThem) {
    OutlineShadowSettings s = kLoadOutlineShadowSettings;
    s.backgroundRandomColor = 1;
    s.outlineRandomColor = 2;
    s.shadowRandomColor = 3;
    s.outlineLevel = 200;
    s.shadowKind = kChoiceCustom;
    OutlineShadowSettings changed = s;
    // changed keeps the pre-reset copy, so the comparison below must see the level and kind that
    // the reset restored.
    ResetOutlineShadowSettings(&s);

    OutlineShadowSettings expected = kLoadOutlineShadowSettings;
    expected.backgroundRandomColor = 1;
    expected.outlineRandomColor = 2;
    expected.shadowRandomColor = 3;
    EXPECT_EQ(s, expected);
    EXPECT_FALSE(s == changed);
    expected.shadowRandomColor = 4;
    EXPECT_FALSE(s == expected);  // a random color alone makes them differ
}

TEST(PackedColor, FormatsSixUpperCaseDigits) {
    struct Case {
        PackedColor color;
        const wchar_t* text;
    } cases[] = {
        {0xFF0000, L"FF0000"}, {0, L"000000"}, {0xABCDEF, L"ABCDEF"}, {0x00000F, L"00000F"}};
    for (const auto& c : cases) EXPECT_EQ(FormatPackedColor(c.color), c.text);
    EXPECT_EQ(PackedRed(0x0000FF), 255);
    EXPECT_EQ(PackedBlue(0xFF0000), 255);
    // Red 1, green 2 and blue 3 pack as 0x030201, with red in the low byte.
    EXPECT_EQ(MakePackedColor(1, 2, 3), 0x030201u);
}

TEST(VignetteColor, ChoiceRoundTrip) {
    OutputOptions o = kLoadOutputOptions;
    SetVignetteColor(&o, kVignetteCustom, 0xFFFFFF);
    EXPECT_EQ(GetVignetteColor(o), kVignetteWhite);  // a custom pure white reads back as White
    SetVignetteColor(&o, kVignetteCustom, 0);
    EXPECT_EQ(GetVignetteColor(o), kVignetteBlack);
    SetVignetteColor(&o, kVignetteCustom, 0x123456);
    // None only switches the vignette off; the custom color set just before stays stored.
    SetVignetteColor(&o, kVignetteNone, 0);
    EXPECT_EQ(o.vignetteOn, 0);
    EXPECT_EQ(o.vignetteColor, 0x123456u);
}
