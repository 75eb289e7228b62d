/*
 * Checks that option names match without regard to case but otherwise exactly, that number lists
 * accept only listed values with the right prefix, and that hex colors parse only as six plain
 * digits.
 */
#include "options/name_lookup.h"

#include <gtest/gtest.h>

#include "options/output_options.h"

TEST(NameLookup, NamesAndNumbersIgnoringCase) {
    EXPECT_EQ(FindName(ColorModeNames, L"Sepia x2"), kColorSepia2);
    EXPECT_EQ(FindName(ColorModeNames, L"sEPIA X2"), kColorSepia2);
    EXPECT_EQ(FindName(ColorModeNames, ColorModeNames[kColorGrayscale]), kColorGrayscale);
    // A trailing space is not trimmed, so the name does not match.
    EXPECT_EQ(FindName(BlurNames, L"Soft Focus "), -1);
    EXPECT_EQ(FindName(BlurNames, L""), -1);
    EXPECT_EQ(FindNumber(ScaleDivisors, L"1/", L"1/8"), 3);
    // Without the "1/" prefix, "8" is not found even though 1/8 is in the list.
    EXPECT_EQ(FindNumber(ScaleDivisors, L"1/", L"8"), -1);
    EXPECT_EQ(FindNumber(QualityValues, L"", L"70"), 3);
    // 75 is not one of the offered qualities, so it gets -1 rather than a nearest value.
    EXPECT_EQ(FindNumber(QualityValues, L"", L"75"), -1);
}

TEST(NameLookup, HexColorIsExactlySixDigits) {
    const struct {
        const wchar_t* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {L"FF0000", true, 0xFF0000},
        {L"0000ff", true, 0x0000FF},
        {L"a1B2c3", true, 0xA1B2C3},
        {L"000000", true, 0},
        {L"12345", false, 0},
        {L"1234567", false, 0},
        {L"", false, 0},
        {L"12G456", false, 0},
        {L" 12345", false, 0},
        {L"0x1234", false, 0},
        {L"#12345", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(ParseHexColor(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;  // untouched when false
    }
}
