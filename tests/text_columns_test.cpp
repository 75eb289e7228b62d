// Terminal columns from the generated Unicode table, the progress bar line
// that must fit in one terminal line, and the natural name order of folders.
#include "cli/text_columns.h"

#include <gtest/gtest.h>

#include "cli/console_progress.h"
#include "cli/input_items.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

TEST(TextColumns, WideCharactersTakeTwoAndMarksNone) {
    const struct {
        std::wstring text;
        size_t columns;
    } cases[] = {
        {L"IMG_0001.jpg", 12},
        {L"\u65e5\u672c\u8a9e", 6},             // CJK ideographs
        {L"\uac00\u3042\uff21", 6},             // Hangul, Hiragana, fullwidth A
        {L"e\u0301te\u0301", 3},                // combining acute accents
        {L"a\u200db", 2},                       // zero width joiner (a format character)
        {L"\u00ad", 1},                         // the soft hyphen shows
        {CodePointText(0x1F4F7) + L".jpg", 6},  // an emoji outside the BMP
        {CodePointText(0x20000), 2},            // CJK Extension B
        {L"\u00e9\u00df\u0416", 3},             // narrow letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextColumns(c.text), c.columns) << plat::EncodeUtf8(c.text);
}

TEST(TextColumns, EndsAreCutBetweenWholeCharacters) {
    const std::wstring camera = CodePointText(0x1F4F7);
    const struct {
        std::wstring text;
        size_t columns;
        std::wstring end;
    } cases[] = {
        {L"abcdef", 3, L"def"},
        {L"\u65e5\u672c\u8a9e", 5, L"\u672c\u8a9e"},  // 2 + 2: a third would need 6
        {L"\u65e5\u672c\u8a9e", 1, L""},
        {L"x" + camera + camera, 3, camera},  // never half a pair
        {L"ae\u0301b", 2, L"e\u0301b"},       // a mark stays with its letter
        {L"ae\u0301b", 1, L"b"},
        {L"abc", 10, L"abc"},
    };
    for (const auto& c : cases) {
        const std::wstring end = LastColumns(c.text, c.columns);
        EXPECT_EQ(end, c.end) << plat::EncodeUtf8(c.text) << " in " << c.columns;
        EXPECT_LE(TextColumns(end), c.columns);
    }
}

TEST(TextColumns, ControlCharactersAndLoneSurrogatesPrintAsReplacement) {
    EXPECT_EQ(PrintableText(L"a\nb\x1b[2J\x7f"), L"a\ufffdb\ufffd[2J\ufffd");
    EXPECT_EQ(PrintableText(L"caf\xdce9.jpg"), L"caf\ufffd.jpg");
    EXPECT_EQ(PrintableText(CodePointText(0x1F4F7)), CodePointText(0x1F4F7));
}

TEST(ProgressLine, FitsInOneColumnLessThanTheTerminal) {
    const std::wstring longCjk =
        L"\u65e5\u672c\u8a9e\u306e\u5199\u771f\u30d5\u30a1\u30a4\u30eb"
        L"\u540d\u304c\u3068\u3066\u3082\u9577\u3044_12.jpg";
    const std::wstring emoji = CodePointText(0x1F4F7) + CodePointText(0x1F4F7) +
                               CodePointText(0x1F4F7) + L"_beach_at_night.jpg";
    for (size_t columns : {0u, 12u, 20u, 40u, 41u, 80u, 200u}) {
        for (const std::wstring& name : {std::wstring(L"a.jpg"), longCjk, emoji}) {
            const std::wstring line = FormatBarLine(7, 12, name, columns);
            SCOPED_TRACE(plat::EncodeUtf8(line));
            EXPECT_LE(TextColumns(line), columns ? columns - 1 : 79);
            EXPECT_NE(line.find(L"7/12"), std::wstring::npos);
            // The end of the name (its number) is what stays.
            if (columns >= 40) {
                EXPECT_NE(line.find(name.substr(name.size() - 5)), std::wstring::npos);
            }
            EXPECT_FALSE(plat::PathShownWithLoss(line));  // no half pair
        }
    }
    EXPECT_EQ(FormatBarLine(3, 12, L"a.jpg", 80), L"[######..................] 3/12 a.jpg");
}

TEST(NaturalOrder, NumbersByValueLettersIgnoringCase) {
    // Each name comes before the next.
    const wchar_t* const ordered[] = {
        L"IMG_1.jpg",
        L"img_2.JPG",
        L"IMG_02b.jpg",
        L"IMG_10.jpg",
        L"IMG_10a.jpg",
        L"img_100.jpg",
        L"photo 9.jpg",
        L"Photo 10.jpg",
        L"photo10.jpg",
        L"x99999999999999999999.jpg",
        L"x100000000000000000000.jpg",
    };
    for (size_t i = 0; i + 1 < sizeof ordered / sizeof ordered[0]; ++i) {
        EXPECT_LT(CompareNatural(ordered[i], ordered[i + 1]), 0) << plat::EncodeUtf8(ordered[i]);
        EXPECT_GT(CompareNatural(ordered[i + 1], ordered[i]), 0) << plat::EncodeUtf8(ordered[i]);
    }
    // Names equal but for case or leading zeros still have one order.
    EXPECT_NE(CompareNatural(L"a01.jpg", L"a1.jpg"), 0);
    EXPECT_EQ(CompareNatural(L"a01.jpg", L"a1.jpg"), -CompareNatural(L"a1.jpg", L"a01.jpg"));
    EXPECT_EQ(CompareNatural(L"A.jpg", L"A.jpg"), 0);
}

}  // namespace
