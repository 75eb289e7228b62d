// History.txt: the writer's bytes, the reader's field-by-field recovery, the
// welcome header, and a file held by someone else or grown too large.
#include "batch/history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "tests/test_support.h"

namespace {

// Fixed times keep the expected bytes exact: kTime prints as 2026/12/06 09:05:07 in the entries
// and headers below.
const plat::LocalTime kTime = {2026, 12, 6, 9, 5, 7, 0, 0};
// Every printed field differs from kTime, so a test can tell which write produced a line; it
// prints as 2027/01/02 13:04:59.
const plat::LocalTime kLaterTime = {2027, 1, 2, 13, 4, 59, 0, 0};

std::string Utf16(const std::wstring& text) { return plat::EncodeUtf16LE(text); }

// The header EnsureHistoryFile writes, stamped with kTime and with no byte order mark; entries
// written later sit above it.
const std::wstring kWelcome = L"Welcome to Vantor_resize!\r\n2026/12/06 09:05:07\r\n";

// Starts from kLoadOutputOptions, the same start Read() uses, so a file that yields no settings
// compares equal to this.
OutputOptions Defaults() {
    OutputOptions options = kLoadOutputOptions;
    ResetOutputOptions(&options);
    return options;
}

// Options that differ from the defaults in every saved field.
OutputOptions Unusual() {
    // Pairs the expectations rely on: scaleIndex 3 is written as Scale=1/8 and qualityIndex 9 as
    // Quality=10.
    OutputOptions o = Defaults();
    o.scaleIndex = 3;
    o.colorMode = kColorSepia2;
    o.monoColor = 0x12AB34;
    o.contrast = kContrastLevel6;
    o.blur = kBlurSuperSoftFocus;
    o.rotation = kRotateHFlip;
    o.qualityIndex = 9;
    o.vignetteOn = 1;
    o.vignetteColor = 0x00FF80;
    o.vignetteShape = kVignetteInnerEllipse;
    o.vignetteThickness = kVignetteThick;
    return o;
}

class HistoryTest : public ::testing::Test {
protected:
    // Each test gets its own folder named after the test, so no History.txt carries over from
    // another test.
    void SetUp() override {
        folder_ = MakeScratchFolder(
            plat::DecodeUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        path_ = JoinPath(folder_, L"History.txt");
    }
    std::string History() { return ReadWholeFile(path_); }
    void SetHistory(const std::wstring& text) { ASSERT_TRUE(WriteWholeFile(path_, Utf16(text))); }
    // Starting from kLoadOutputOptions means any field the reader rejects or cannot find still
    // shows its load value.
    OutputOptions Read() {
        OutputOptions options = kLoadOutputOptions;
        ReadSavedOptions(folder_, &options);
        return options;
    }

    std::wstring folder_, path_;
};

// The second call finds the file already there and leaves it, so the header keeps kTime, not
// kLaterTime; the header holds no settings line to read.
TEST_F(HistoryTest, EnsureCreatesWelcomeHeaderOnceAndReaderFindsNothingInIt) {
    EnsureHistoryFile(folder_, kTime);
    EXPECT_EQ(History(), Utf16(kWelcome));
    EnsureHistoryFile(folder_, kLaterTime);
    EXPECT_EQ(History(), Utf16(kWelcome));
    EXPECT_EQ(Read(), Defaults());
}

// On a header-only file the entry goes first, then a blank line, then the old header; a null
// folder is written as Just options saved.
TEST_F(HistoryTest, SaveOptionsOnWelcomeHeaderPutsEntryFirst) {
    EnsureHistoryFile(folder_, kTime);
    WriteHistoryEntry(folder_, Defaults(), 0, 0, false, nullptr, kLaterTime);
    EXPECT_EQ(History(), Utf16(L"\uFEFF2027/01/02 13:04:59\r\n"
                               L"Just options saved.\r\n"
                               L"0/0 images\r\n"
                               L"Scale=1/2, Color=Original, FF0000, Contrast=Original, "
                               L"Blur=None, Rotation=None, Quality=100\r\n"
                               L"Vignette:None, -, -\r\n"
                               L"\r\n" +
                               kWelcome));
}

TEST_F(HistoryTest, RunEntriesStackNewestFirstKeepingOldBytesExactly) {
    // Old content that is not even valid text: an odd byte count and a lone
    // surrogate must come back unchanged.
    std::string old = Utf16(L"\uFEFFold entry\r\n") + "\x00\xD8" + "Z";
    // Written raw rather than through Utf16, so the odd byte count and the lone surrogate reach
    // the file as they are.
    ASSERT_TRUE(WriteWholeFile(path_, old));

    // Backslashes are written unchanged; the true canceled flag adds the canceled line before the
    // blank separator line.
    const wchar_t* folder = L"C:\\Photos\\Trip\\";
    WriteHistoryEntry(folder_, Unusual(), 3, 5, true, folder, kTime);
    std::string first = Utf16(
        L"\uFEFF2026/12/06 09:05:07\r\n"
        L"C:\\Photos\\Trip\\\r\n"
        L"3/5 images\r\n"
        L"Scale=1/8, Color=Sepia x2, 12AB34, Contrast=Level 6, "
        L"Blur=Super Soft Focus, Rotation=H-Flip, Quality=10\r\n"
        L"Vignette:00FF80, Inner Ellipse, Thick\r\n"
        L"---------- Process canceled by user -----------\r\n"
        L"\r\n");
    // The new entry is inserted before the old bytes, which follow untouched.
    EXPECT_EQ(History(), first + old);

    WriteHistoryEntry(folder_, Defaults(), 1, 1, false, L"/home/me/", kLaterTime);
    std::string second = Utf16(
        L"\uFEFF2027/01/02 13:04:59\r\n/home/me/\r\n1/1 images\r\n"
        L"Scale=1/2, Color=Original, FF0000, Contrast=Original, "
        L"Blur=None, Rotation=None, Quality=100\r\n"
        L"Vignette:None, -, -\r\n\r\n");
    // A second write stacks above the first, so the newest entry comes first.
    EXPECT_EQ(History(), second + first + old);
}

// With no file at all the entry ends at its vignette line: no blank line and no welcome header
// follow.
TEST_F(HistoryTest, FirstEntryOfAMissingFileHasNoSeparatorLine) {
    WriteHistoryEntry(folder_, Defaults(), 0, 0, false, nullptr, kTime);
    EXPECT_EQ(History(), Utf16(L"\uFEFF2026/12/06 09:05:07\r\nJust options saved.\r\n0/0 images\r\n"
                               L"Scale=1/2, Color=Original, FF0000, Contrast=Original, "
                               L"Blur=None, Rotation=None, Quality=100\r\n"
                               L"Vignette:None, -, -\r\n"));
}

// The reader takes the newest entry, so Unusual is restored, not the earlier defaults entry.
TEST_F(HistoryTest, ReaderRestoresWhatTheWriterWrote) {
    EnsureHistoryFile(folder_, kTime);
    EXPECT_TRUE(WriteHistoryEntry(folder_, Defaults(), 0, 0, false, nullptr, kTime));
    EXPECT_TRUE(WriteHistoryEntry(folder_, Unusual(), 2, 2, true, L"/x/", kTime));
    EXPECT_EQ(Read(), Unusual());
}

TEST_F(HistoryTest, ControlCharactersOfAFolderNeverBreakTheLines) {
    // A line feed in the source folder (Linux allows it) would move the
    // settings line away from where the reader looks.
    EXPECT_TRUE(WriteHistoryEntry(folder_, Unusual(), 1, 1, false, L"/a\nb\r\tc\x01/", kTime));
    const std::string bytes = History();
    const std::wstring text = plat::DecodeUtf16LE(bytes.data(), bytes.size());
    EXPECT_EQ(text.substr(0, 36),
              L"\uFEFF2026/12/06 09:05:07\r\n/a\uFFFDb\uFFFD\uFFFDc\uFFFD/\r\n1/1");
    // Because the folder stays on one line, the settings line keeps its place and reads back in
    // full.
    EXPECT_EQ(Read(), Unusual());
    // 0x1F becomes U+FFFD while DEL (0x7F) and é pass through unchanged.
    EXPECT_EQ(WithoutControlCharacters(L"x\x1f\x7f\u00e9"), L"x\uFFFD\x7f\u00e9");
}

// With no file the reader resets the options, yet monoColor and vignetteColor stay as the caller
// had them.
TEST_F(HistoryTest, MissingFileLeavesDefaultsAndKeepsBothColors) {
    OutputOptions options = Unusual();
    ReadSavedOptions(folder_, &options);
    OutputOptions expected = Defaults();
    expected.monoColor = 0x12AB34;
    expected.vignetteColor = 0x00FF80;
    EXPECT_EQ(options, expected);
}

// Each case is the newest entry's settings and vignette lines after three
// header lines; the check names the fields that must come back.
struct ReadCase {
    const char* name;
    std::wstring lines;
    void (*expect)(const OutputOptions&);
};

TEST_F(HistoryTest, ReaderTakesEachFieldOnItsOwn) {
    const std::wstring head = L"\uFEFF2026/12/06 09:05:07\r\nJust options saved.\r\n0/0 images\r\n";
    // Each case is followed by a blank line and the welcome header, as a file written by the
    // program would have it.
    const ReadCase cases[] = {
        {"lower case",
         L"scale=1/8, color=grayscale, 0000ff, contrast=auto, blur=strong, rotation=ccw, "
         L"quality=70\r\nvignette:ffffff, outer ellipse, thin\r\n",
         [](const OutputOptions& o) {
             // Names match regardless of case: the all-lower-case line still restores every field.
             EXPECT_EQ(o.scaleIndex, 3);
             EXPECT_EQ(o.colorMode, kColorGrayscale);
             EXPECT_EQ(o.monoColor, 0x0000FFu);
             EXPECT_EQ(o.contrast, kContrastAuto);
             EXPECT_EQ(o.blur, kBlurStrong);
             EXPECT_EQ(o.rotation, kRotateCCW);
             // Quality=70 maps to index 3, as 50 maps to 5 and 10 to 9.
             EXPECT_EQ(o.qualityIndex, 3);
             EXPECT_EQ(o.vignetteOn, 1);
             EXPECT_EQ(o.vignetteColor, 0xFFFFFFu);
             EXPECT_EQ(o.vignetteShape, kVignetteOuterEllipse);
             EXPECT_EQ(o.vignetteThickness, kVignetteThin);
         }},
        {"unknown color name",
         L"Scale=1/4, Color=Purple Haze, 123456, Contrast=Level 2, Blur=Light, Rotation=180, "
         L"Quality=50\r\nVignette:None, -, -\r\n",
         [](const OutputOptions& o) {
             // An unknown color name gives kColorOriginal, and the fields after it are still read.
             EXPECT_EQ(o.colorMode, kColorOriginal);
             EXPECT_EQ(o.scaleIndex, 2);
             EXPECT_EQ(o.monoColor, 0x123456u);
             EXPECT_EQ(o.contrast, kContrastLevel2);
             EXPECT_EQ(o.blur, kBlurLight);
             EXPECT_EQ(o.rotation, kRotate180);
             EXPECT_EQ(o.qualityIndex, 5);
         }},
        {"five-digit mono color",
         L"Scale=1/1, Color=Mono Color, 12345, Contrast=Original, Blur=None, Rotation=None, "
         L"Quality=100\r\nVignette:None, -, -\r\n",
         [](const OutputOptions& o) {
             // Five hex digits are rejected and monoColor keeps its load value, while the color
             // name before it is still taken.
             EXPECT_EQ(o.monoColor, 0xFFFFFFu);
             EXPECT_EQ(o.colorMode, kColorMonoColor);
             EXPECT_EQ(o.scaleIndex, 0);
         }},
        {"non-hex colors",
         L"Scale=1/2, Color=Negative, 12G456, Contrast=Original, Blur=None, Rotation=None, "
         L"Quality=100\r\nVignette:00000X, Frame, Medium\r\n",
         [](const OutputOptions& o) {
             // One non-hex digit rejects the whole color, yet a vignette with a rejected color
             // still counts as on.
             EXPECT_EQ(o.monoColor, 0xFFFFFFu);
             EXPECT_EQ(o.vignetteOn, 1);
             EXPECT_EQ(o.vignetteColor, 0xFFFFFFu);
         }},
        {"damaged blur field and quality out of the table",
         L"Scale=1/8, Color=Fade x3, 000000, Contrast=Level 4, Blur=Blurry, Rotation=CW, "
         L"Quality=95\r\nVignette:000000, Frame, Thick\r\n",
         [](const OutputOptions& o) {
             // An unknown blur name yields kBlurNone, and Quality=95, which is no step of the
             // table, yields index 0.
             EXPECT_EQ(o.blur, kBlurNone);
             EXPECT_EQ(o.qualityIndex, 0);
             EXPECT_EQ(o.rotation, kRotateCW);
             EXPECT_EQ(o.colorMode, kColorFade3);
             EXPECT_EQ(o.vignetteColor, 0u);
             EXPECT_EQ(o.vignetteThickness, kVignetteThick);
         }},
        {"vignette none keeps shape and thickness defaults",
         L"Scale=1/2, Color=Original, FF0000, Contrast=Original, Blur=None, Rotation=None, "
         L"Quality=100\r\nVignette:None, Inner Ellipse, Thick\r\n",
         [](const OutputOptions& o) {
             EXPECT_EQ(o.vignetteOn, 0);
             EXPECT_EQ(o.vignetteColor, 0xFFFFFFu);  // the load value stays
             EXPECT_EQ(o.vignetteShape, kVignetteInnerEllipse);
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass rewrites the whole file, so no case sees the one before.
        SetHistory(head + c.lines + L"\r\n" + kWelcome);
        c.expect(Read());
    }
}

// Damaged files: the reader must stay inside its buffer (the sanitizer
// build checks that) and restore what it still can.
TEST_F(HistoryTest, DamagedFilesNeverLeadOutsideTheText) {
    // Each input ends the text where a scan for the next line or delimiter would step past the
    // end: empty, one byte, bare line feeds, a field or line cut short, an odd trailing byte, a
    // zero character, and 4097 newlines.
    const std::string cases[] = {
        "",
        "\xFF",
        Utf16(L"\n\n\n"),
        Utf16(L"\n\n\nScale=1/8,"),  // a delimiter as the very last character
        Utf16(L"\n\n\nScale=1/8, Color=Negative, 000000, Contrast=Auto, Blur=None, "
              L"Rotation=None, Quality=10\r"),
        Utf16(L"\n\n\nScale=1/8, Color=Negative, 000000, Contrast=Auto, Blur=None, "
              L"Rotation=None, Quality=10\r\nVignette:") +
            "\x41",                                                // odd byte count after a colon
        Utf16(L"\n\n\nScale=1/8") + std::string("\0\0,\0 \0", 6),  // a zero before the comma
        std::string(4097, '\n'),
    };
    for (const std::string& bytes : cases) {
        ASSERT_TRUE(WriteWholeFile(path_, bytes));
        OutputOptions options = Read();
        // specialEffect is not a saved field, so it is expected to stay kSpecialNone whatever the
        // damage.
        EXPECT_EQ(options.specialEffect, kSpecialNone);
    }

    // A settings line cut inside the vignette line still restores the
    // fields before the cut.
    ASSERT_TRUE(WriteWholeFile(
        path_, Utf16(L"\n\n\nScale=1/8, Color=Negative, 000000, Contrast=Auto, Blur=None, "
                     L"Rotation=None, Quality=10\r\nVignette:000000, Fr")));
    OutputOptions options = Read();
    EXPECT_EQ(options.scaleIndex, 3);
    EXPECT_EQ(options.colorMode, kColorNegative);
    // Quality=10, written just before the vignette line, still gives index 9.
    EXPECT_EQ(options.qualityIndex, 9);
    EXPECT_EQ(options.vignetteOn, 1);
    EXPECT_EQ(options.vignetteColor, 0u);
    // The cut leaves only Fr, yet the shape comes back as kVignetteFrame.
    EXPECT_EQ(options.vignetteShape, kVignetteFrame);
}

TEST_F(HistoryTest, WriterWaitsForAnotherHolder) {
    EnsureHistoryFile(folder_, kTime);
    // An exclusive lock that a thread releases after 300 ms; WriteHistoryEntry must wait for it
    // rather than fail.
    plat::File holder = plat::OpenForUpdate(path_);
    ASSERT_TRUE(holder.IsOpen() && holder.TryLockExclusive());
    std::thread release([&holder] {
        plat::SleepMilliseconds(300);
        holder.Close();
    });
    WriteHistoryEntry(folder_, Defaults(), 1, 1, false, L"/a/", kTime);
    release.join();
    std::string bytes = History();
    ASSERT_GT(bytes.size(), Utf16(kWelcome).size());
    // The entry went in above the header, and the file now starts with the BOM.
    EXPECT_EQ(bytes.substr(bytes.size() - Utf16(kWelcome).size()), Utf16(kWelcome));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
}

TEST_F(HistoryTest, WriterGivesUpOnAHolderThatStays) {
    EnsureHistoryFile(folder_, kTime);
    plat::File holder = plat::OpenForUpdate(path_);
    ASSERT_TRUE(holder.IsOpen() && holder.TryLockExclusive());
    uint32_t start = plat::GetTicks();
    std::wstring reason;
    EXPECT_FALSE(WriteHistoryEntry(folder_, Defaults(), 1, 1, false, L"/a/", kTime, &reason));
    // The writer must have waited nearly kHistoryWaitMilliseconds; the 100 ms slack covers tick
    // resolution.
    EXPECT_GE(plat::GetTicks() - start, kHistoryWaitMilliseconds - 100);
    EXPECT_EQ(reason, L"it is held by another program");
    holder.Close();
    // After giving up the writer has left the file unchanged.
    EXPECT_EQ(History(), Utf16(kWelcome));
}

TEST_F(HistoryTest, FailuresThatWaitingCannotCureGiveUpAtOnce) {
    // History.txt is a folder: no wait, no entry, a reason.
    ASSERT_TRUE(plat::MakeFolder(path_));
    uint32_t start = plat::GetTicks();
    std::wstring reason;
    EXPECT_FALSE(WriteHistoryEntry(folder_, Unusual(), 1, 1, false, nullptr, kTime, &reason));
    EXPECT_EQ(Read(), Defaults());
    EXPECT_LT(plat::GetTicks() - start, kHistoryWaitMilliseconds / 2);
    EXPECT_FALSE(reason.empty());
}

TEST_F(HistoryTest, OversizedFileIsReadAndRotatedAside) {
    // The options are read from its head; the writer renames it aside,
    // kept whole, and starts a new file whose entry carries the options on.
    std::wstring entry =
        L"\uFEFF2026/12/06 09:05:07\r\nJust options saved.\r\n0/0 images\r\n"
        L"Scale=1/8, Color=Negative, 000000, Contrast=Auto, Blur=None, "
        L"Rotation=None, Quality=10\r\nVignette:None, -, -\r\n";
    std::string bytes = Utf16(entry);
    // Padding with spaces takes the file 2 bytes past kHistoryMaxBytes while its head stays a
    // valid entry.
    bytes.resize((size_t)kHistoryMaxBytes + 2, ' ');
    ASSERT_TRUE(WriteWholeFile(path_, bytes));
    OutputOptions saved = Read();
    EXPECT_EQ(saved.scaleIndex, 3);
    EXPECT_EQ(saved.colorMode, kColorNegative);
    EXPECT_EQ(saved.contrast, kContrastAuto);
    EXPECT_EQ(saved.qualityIndex, 9);

    EXPECT_TRUE(WriteHistoryEntry(folder_, saved, 1, 1, false, nullptr, kLaterTime));
    // The old file is renamed aside with kLaterTime's digits, 20270102-130459, its bytes kept
    // exactly.
    EXPECT_TRUE(ReadWholeFile(JoinPath(folder_, L"History-20270102-130459.txt")) == bytes);
    // The new file holds the entry, a blank line and a fresh welcome header stamped with
    // kLaterTime.
    EXPECT_EQ(History(), Utf16(L"\uFEFF2027/01/02 13:04:59\r\nJust options saved.\r\n1/1 images\r\n"
                               L"Scale=1/8, Color=Negative, 000000, Contrast=Auto, Blur=None, "
                               L"Rotation=None, Quality=10\r\nVignette:None, -, -\r\n\r\n"
                               L"Welcome to Vantor_resize!\r\n2027/01/02 13:04:59\r\n"));
    // Reading the new file gives the carried options back.
    EXPECT_EQ(Read(), saved);
}

#ifndef _WIN32
// Under a file-size limit that cuts the new file short, as a full disk does:
// true when the writer says so and History.txt is as it was.
bool FailsWhenCutShort(const std::wstring& folder, const std::wstring& path,
                       const std::string& before) {
    // SIGXFSZ is ignored so that crossing the size limit makes the write fail with an error
    // instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // The old file is 4082 bytes (a 2-byte BOM plus 2040 two-byte characters), so old bytes plus a
    // new entry cannot fit under 4096.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::wstring reason;
    const bool written = WriteHistoryEntry(folder, Unusual(), 1, 1, false, nullptr, kTime, &reason);
    // The reason carries the system's text for the too-large error.
    return !written && reason == L"File too large" && ReadWholeFile(path) == before;
}

TEST_F(HistoryTest, WriteCutShortLeavesTheFileAsItWas) {
    std::string before = Utf16(L"\uFEFF" + std::wstring(2040, L'x'));
    ASSERT_TRUE(WriteWholeFile(path_, before));
    // In a child process, which alone gets the limit.
    EXPECT_EXIT(exit(FailsWhenCutShort(folder_, path_, before) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    // Only History.txt is left in the folder: no partial or temporary file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(plat::EncodeUtf8(folder_)),
                            std::filesystem::directory_iterator()),
              1);
}
#endif

}  // namespace
