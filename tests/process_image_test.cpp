/*
 * Exercises ProcessImage, the per-file step that takes a source path, an output folder, effect
 * settings and a workspace, writes the result file and fills a caller's message buffer. Each test
 * builds its sources in scratch folders, runs ProcessImage (mostly through Process, which gives
 * every call its own workspace and buffer) and checks three things: the returned flag, the exact
 * message text, and what a fresh decode of the written file shows. The tests cover name rules,
 * size and turn reporting, workspace cleanup, failure messages with no output left behind, message
 * truncation, POSIX-only write-failure and name-collision cases, and the component counts that can
 * be written.
 */
#include "pipeline/process_image.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "pipeline/jpeg_decode.h"
#include "tests/metadata_fixtures.h"
#include "tests/test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace {

// The load-time output and outline-shadow settings with the third member value-initialized. The
// scale index is left at whatever kLoadOutputOptions holds, so tests that need a size set it
// themselves.
EffectSettings DefaultSettings() {
    EffectSettings s{kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
    return s;
}

// Pairs ProcessImage's return value with its message, copied out of the buffer up to the
// terminator.
struct Outcome {
    bool ok;
    std::wstring message;
};

// A fresh workspace per call means no state carries over from one file to the next. ProcessImage's
// remaining parameters stay at their defaults.
Outcome Process(const std::wstring& source, const std::wstring& folder, EffectSettings s) {
    wchar_t message[kMessageLength];
    EffectWorkspace workspace;
    bool ok = ProcessImage(message, source, folder, s, &workspace);
    return {ok, message};
}

}  // namespace

TEST(ProcessImage, ExtensionRule) {
    struct Case {
        const wchar_t* name;
        bool accepted;
    } cases[] = {
        {L"photo.JPG", true},
        {L"photo.Jpeg", true},
        {L"photo.jfi", true},
        {L"photo.jpe", true},
        {L"photo.JFIF", true},
        {L"photo.jif", true},
        {L"jpg", true},  // no dot: the whole name is the extension
        {L"photo.jpg.txt", false},
        {L"photo.png", false},
        {L"photo.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasJpegExtension(c.name), c.accepted) << plat::EncodeUtf8(c.name);

    // The offset is the index just past the last separator: in "a/b/c.jpg" the 'c' is at index 4.
    EXPECT_EQ(FileNameOffset(L"a/b/c.jpg"), 4u);
#ifdef _WIN32
    EXPECT_EQ(FileNameOffset(L"C:\\x\\y.jpg"), 5u);
    // Both separators count on Windows: C0 :1 \2 x3 /4 y5 \6 puts 'z' at 7.
    EXPECT_EQ(FileNameOffset(L"C:\\x/y\\z.jpg"), 7u);
#else
    // A backslash is part of a name on POSIX systems.
    EXPECT_EQ(FileNameOffset(L"/x/a\\b.jpg"), 3u);
#endif
    // With no separator the name starts at 0.
    EXPECT_EQ(FileNameOffset(L"y.jpg"), 0u);

    std::wstring folder = MakeScratchFolder(L"process_ext");
    // photo.png was never written, yet the message is not an open failure. The extension is
    // therefore checked before the source is opened.
    Outcome png = Process(JoinPath(folder, L"photo.png"), folder, DefaultSettings());
    EXPECT_FALSE(png.ok);
    EXPECT_EQ(png.message, L"UNSUPPORTED FILE");
}

TEST(ProcessImage, WritesTheScaledTurnedFileAndReportsTheUnturnedSize) {
    std::wstring folder = MakeScratchFolder(L"process_ok");
    std::wstring out = MakeScratchFolder(L"process_ok_out");
    // A name without the usual extension, reached with '/' separators.
    std::wstring source = JoinPath(folder, L"jpg");
    // The copy is named just "jpg", which the extension rule above accepts, and the output keeps
    // that name.
    ASSERT_TRUE(WriteWholeFile(source, ReadWholeFile(TestDataPath(L"cat_1001x667.jpg"))));

    EffectSettings s = DefaultSettings();
    s.output.scaleIndex = 2;
    s.output.rotation = kRotateCW;
    s.output.colorMode = kColorGrayscale;
    Outcome r = Process(source, out, s);
    EXPECT_TRUE(r.ok);
    // The message reports the unturned size. 251 x 167 is 1001 and 667 divided by 4 and rounded
    // up.
    EXPECT_EQ(r.message, L"1001 x 667 -> 251 x 167");

    plat::File written = plat::OpenForReading(JoinPath(out, L"jpg"));
    DecodedJpeg d;
    ASSERT_EQ(DecodeJpeg(&written, 0, false, &d), DecodeStatus::kOk);
    ImageRowsHolder hold(&d.image);
    // The CW turn swaps the sides in the file, so the file is 167 wide and 251 tall.
    EXPECT_EQ(d.image.width, 167u);
    EXPECT_EQ(d.image.height, 251u);
    EXPECT_EQ(d.image.bytesPerPixel, 1);  // Grayscale writes a one-component file
}

// The run's memory budget counts a file's effect planes only while that
// file is processed: the worker's workspace must not keep them afterwards.
TEST(ProcessImage, OutlinePlanesAreNotKeptPastTheFile) {
    std::wstring out = MakeScratchFolder(L"process_planes_out");
    EffectSettings s = DefaultSettings();
    s.output.scaleIndex = 3;
    s.output.specialEffect = kSpecialOutlineShadow;
    EffectWorkspace workspace;
    wchar_t message[kMessageLength];
    // A small scale keeps the run quick. The outline-shadow effect is on so that the planes are
    // actually allocated during the call.
    ASSERT_TRUE(ProcessImage(message, TestDataPath(L"cat_1001x667.jpg"), out, s, &workspace));
    const OutlineShadowScratch& planes = workspace.outlineShadow;
    // All five plane pointers must be null once the call returns.
    EXPECT_FALSE(planes.outlineSource || planes.outlineSmoothed || planes.shadowSource ||
                 planes.shadowSmoothed || planes.lumaWindow);
}

// A pixel size applies to the picture as shown; the message gives the size
// before the turn, the file the size after it.
TEST(ProcessImage, PixelSizesApplyToThePictureAsShown) {
    struct Case {
        const wchar_t* fixture;
        int orientation;  // EXIF Orientation put into the file, 0: none
        // The size target is applied to the picture as shown. With CW, 1001 x 667 shows as 667 x
        // 1001, so width 300 gives height 300 * 1001 / 667 = 450.2, giving 450. The file is 300 x
        // 450 and the message gives 450 x 300.
        SizeTarget size;
        int rotation, colorMode;
        const wchar_t* message;
        // Size of the written file, after the orientation and the turn. With orientation 8 and
        // height 100, the shown width is 667 * 100 / 1001 = 66.6, giving 67. The file is 67 x 100.
        uint32_t fileW, fileH;
        // A gray source stays one component even under kColorSepia1. With the fourth size field
        // true, a long edge of 2000 exceeds the source and gives 667 * 2000 / 1001 = 1332.7,
        // giving 1333.
        int bytesPerPixel;
    } cases[] = {
        {L"cat_1001x667.jpg",
         0,
         {kSizeWidth, 500, 0, false},
         kRotateNone,
         kColorOriginal,
         L"1001 x 667 -> 500 x 333",
         500,
         333,
         3},
        {L"cat_1001x667.jpg",
         0,
         {kSizeWidth, 300, 0, false},
         kRotateCW,
         kColorOriginal,
         L"1001 x 667 -> 450 x 300",
         300,
         450,
         3},
        // Stored on its side, shown upright as a portrait 667 x 1001.
        {L"cat_1001x667.jpg",
         6,
         {kSizeWidth, 300, 0, false},
         kRotateNone,
         kColorOriginal,
         L"1001 x 667 -> 450 x 300",
         300,
         450,
         3},
        // The same turned CW once more by the user: shown 1001 x 667 again.
        {L"cat_1001x667.jpg",
         6,
         {kSizeWidth, 300, 0, false},
         kRotateCW,
         kColorOriginal,
         L"1001 x 667 -> 300 x 200",
         300,
         200,
         3},
        {L"cat_1001x667.jpg",
         8,
         {kSizeHeight, 0, 100, false},
         kRotateNone,
         kColorOriginal,
         L"1001 x 667 -> 100 x 67",
         67,
         100,
         3},
        {L"cat_1001x667.jpg",
         0,
         {kSizeFit, 200, 200, false},
         kRotateCCW,
         kColorGrayscale,
         L"1001 x 667 -> 200 x 133",
         133,
         200,
         1},
        {L"cat_1001x667.jpg",
         0,
         {kSizeLongEdge, 2000, 0, false},
         kRotateNone,
         kColorOriginal,
         L"1001 x 667 -> 1001 x 667",
         1001,
         667,
         3},
        {L"cat_1001x667.jpg",
         0,
         {kSizeLongEdge, 2000, 0, true},
         kRotate180,
         kColorOriginal,
         L"1001 x 667 -> 2000 x 1333",
         2000,
         1333,
         3},
        {L"astronaut_gray.jpg",
         0,
         {kSizeHeight, 0, 100, false},
         kRotateNone,
         kColorSepia1,
         L"256 x 256 -> 100 x 100",
         100,
         100,
         1},
    };
    std::wstring folder = MakeScratchFolder(L"process_sized");
    std::wstring out = MakeScratchFolder(L"process_sized_out");
    for (const Case& c : cases) {
        std::wstring source = JoinPath(folder, c.fixture);
        std::string bytes = ReadWholeFile(TestDataPath(c.fixture));
        // An APP1 EXIF block is added only for a nonzero orientation. Cases with 0 process the
        // fixture's own bytes.
        if (c.orientation)
            bytes = WithMarkers(bytes, {{0xE1, MakeOrientationExif(false, c.orientation)}});
        ASSERT_TRUE(WriteWholeFile(source, bytes));
        EffectSettings s = DefaultSettings();
        s.size = c.size;
        s.output.rotation = c.rotation;
        s.output.colorMode = c.colorMode;
        Outcome r = Process(source, out, s);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.message, c.message);

        {
            // Kept in its own block so the reader and decoded rows go out of scope before the
            // output is removed below.
            plat::File written = plat::OpenForReading(JoinPath(out, c.fixture));
            DecodedJpeg d;
            ASSERT_EQ(DecodeJpeg(&written, 0, false, &d), DecodeStatus::kOk);
            ImageRowsHolder hold(&d.image);
            EXPECT_EQ(d.image.width, c.fileW) << plat::EncodeUtf8(c.message);
            EXPECT_EQ(d.image.height, c.fileH) << plat::EncodeUtf8(c.message);
            EXPECT_EQ(d.image.bytesPerPixel, c.bytesPerPixel) << plat::EncodeUtf8(c.message);
        }
        // An output is never replaced: the next case needs the name free.
        plat::RemoveFile(JoinPath(out, c.fixture));
    }
}

TEST(ProcessImage, BadSourcesFailAndLeaveNoOutput) {
    std::wstring folder = MakeScratchFolder(L"process_bad");
    std::wstring out = MakeScratchFolder(L"process_bad_out");
    // A PNG signature followed by filler. The expected message quotes its first two bytes, 0x89
    // and 0x50.
    std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, 'x');
    struct Case {
        const wchar_t* name;
        std::string bytes;
        const wchar_t* message;
    } cases[] = {
        {L"empty.jpg", "", L"Failed to read source file \"empty.jpg\". (Empty input file)"},
        {L"png.jpg", png,
         L"Failed to read source file \"png.jpg\". (Not a JPEG file: starts with 0x89 0x50)"},
    };
    for (const auto& c : cases) {
        std::wstring source = JoinPath(folder, c.name);
        ASSERT_TRUE(WriteWholeFile(source, c.bytes));
        Outcome r = Process(source, out, DefaultSettings());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        // A failed read must not leave even a partial output file.
        EXPECT_FALSE(FileExists(JoinPath(out, c.name)));
    }
    Outcome missing = Process(JoinPath(folder, L"gone.jpg"), out, DefaultSettings());
    EXPECT_FALSE(missing.ok);
    // Messages name only the file, never its folder.
    EXPECT_EQ(missing.message, L"Failed to open source file \"gone.jpg\". (ProcessImage())");

    std::wstring source = JoinPath(folder, L"ok.jpg");
    ASSERT_TRUE(WriteWholeFile(source, ReadWholeFile(TestDataPath(L"coffee.jpg"))));
    // The source is fine, but the output folder does not exist, so the failure comes at save time.
    Outcome noFolder = Process(source, JoinPath(out, L"missing"), DefaultSettings());
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.message, L"Failed to save a new file \"ok.jpg\". (ProcessImage())");
}

TEST(ProcessImage, LongMessageIsCutToTheBuffer) {
    std::wstring folder = MakeScratchFolder(L"process_long");
    // Eight extra slots, prefilled with '#', reveal any write past kMessageLength.
    wchar_t message[kMessageLength + 8];
    wmemset(message, L'#', kMessageLength + 8);
    // The name inside the open-failure message makes it longer than the buffer.
    std::wstring longName = std::wstring(1100, L'z') + L".jpg";
    EffectWorkspace workspace;
    EXPECT_FALSE(
        ProcessImage(message, JoinPath(folder, longName), folder, DefaultSettings(), &workspace));
    // The text is cut to kMessageLength - 1 characters, leaving room for the terminator.
    EXPECT_EQ(wcslen(message), (size_t)kMessageLength - 1);
    EXPECT_EQ(message[kMessageLength], L'#');  // nothing past the buffer
}

#ifndef _WIN32
// Under a file-size limit that cuts the write short, as a full disk does:
// true when the file fails with the library's write message.
bool FailsUnderFileSizeLimit(const std::wstring& source, const std::wstring& out) {
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of killing the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits of 4096 bytes on any file this process writes.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Outcome r = Process(source, out, DefaultSettings());
    // Only this exact library write message counts as the expected failure.
    return !r.ok && r.message ==
                        L"Failed to write a new file \"big.jpg\". (Output file write "
                        L"error --- out of disk space?)";
}

TEST(ProcessImage, FailedWriteLeavesNothingBehind) {
    std::wstring folder = MakeScratchFolder(L"process_full");
    std::wstring out = MakeScratchFolder(L"process_full_out");
    std::wstring source = JoinPath(folder, L"big.jpg");
    ASSERT_TRUE(WriteWholeFile(source, ReadWholeFile(TestDataPath(L"cat_1001x667.jpg"))));
    // In a child process, which alone gets the limit.
    EXPECT_EXIT(exit(FailsUnderFileSizeLimit(source, out) ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
    // The output folder must be empty, so the partial file from the failed write was removed.
    EXPECT_TRUE(std::filesystem::is_empty(plat::EncodeUtf8(out)));
}

TEST(ProcessImage, AnOutputIsNeverReplaced) {
    // The name is taken by a link to a device that is always full: writing
    // through it would fail, replacing it would lose it. The picture takes
    // the next free name instead.
    std::wstring folder = MakeScratchFolder(L"process_taken");
    std::wstring out = MakeScratchFolder(L"process_taken_out");
    std::wstring source = JoinPath(folder, L"big.jpg");
    ASSERT_TRUE(WriteWholeFile(source, ReadWholeFile(TestDataPath(L"coffee.jpg"))));
    std::string link = plat::EncodeUtf8(JoinPath(out, L"big.jpg"));
    // /dev/full accepts opens but fails every write, so writing through the link would fail.
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    wchar_t message[kMessageLength];
    OutputTarget target;
    // Full-form call with no workspace. target receives the name the output was actually saved
    // under.
    EXPECT_TRUE(ProcessImage(message, source, out, DefaultSettings(), nullptr, RunOptions(),
                             nullptr, nullptr, &target));
    // The taken "big.jpg" leads to the next free name, numbered from 2.
    EXPECT_EQ(target.savedName, L"big (2).jpg");
    char buffer[64] = {};
    // readlink returns the 9 bytes of "/dev/full", which shows the link itself is untouched. The
    // buffer keeps a zero byte for the string check.
    EXPECT_EQ(readlink(link.c_str(), buffer, sizeof buffer - 1), 9);
    EXPECT_STREQ(buffer, "/dev/full");
    EXPECT_TRUE(FileExists(JoinPath(out, L"big (2).jpg")));
}
#endif

TEST(ProcessImage, OnlyGrayAndColorPicturesReachTheEffects) {
    // Files of every component count, with no effect and with every effect
    // and a turn at once. Two components (no known color space) fail
    // before any effect runs; CMYK, with or without Adobe's marker,
    // comes out as RGB.
    struct Kind {
        // written is the expected bytes per pixel of the output. 0 means the file must fail to
        // read.
        const wchar_t* name;
        int channels;
        bool adobe;
        int written;
    } kinds[] = {
        {L"gray.jpg", 1, true, 1}, {L"two.jpg", 2, true, 0},         {L"rgb.jpg", 3, true, 3},
        {L"cmyk.jpg", 4, true, 3}, {L"plain_cmyk.jpg", 4, false, 3},
    };
    EffectSettings none = DefaultSettings();
    EffectSettings every = DefaultSettings();
    every.output.colorMode = kColorNegative;
    every.output.contrast = kContrastAuto;
    every.output.blur = kBlurLight;
    every.output.vignetteOn = 1;
    every.output.vignetteColor = 0;
    every.output.specialEffect = kSpecialOutlineShadow;
    every.output.rotation = kRotateCW;
    std::wstring folder = MakeScratchFolder(L"process_components");
    for (const auto& kind : kinds) {
        TestPicture picture(40, 24, kind.channels);
        // Seeding by channel count gives each kind different but repeatable pixels.
        picture.FillRandom((uint32_t)kind.channels);
        std::wstring source = JoinPath(folder, kind.name);
        ASSERT_TRUE(WriteWholeFile(source, EncodeJpegInMemory(picture, 90, false, kind.adobe)));
        for (const EffectSettings& s : {none, every}) {
            SCOPED_TRACE(plat::EncodeUtf8(kind.name) + (&s == &none ? " plain" : " effects"));
            std::wstring out = MakeScratchFolder(L"process_components_out");
            Outcome r = Process(source, out, s);
            std::wstring output = JoinPath(out, kind.name);
            // Two-component sources fail with a message naming the component count. No output
            // exists, and the decode checks are skipped.
            if (kind.written == 0) {
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.message, L"Failed to read source file \"" + std::wstring(kind.name) +
                                         L"\". (" + std::to_wstring(kind.channels) +
                                         L" color components are not supported)");
                EXPECT_FALSE(FileExists(output));
                continue;
            }
            EXPECT_TRUE(r.ok) << plat::EncodeUtf8(r.message);
            plat::File written = plat::OpenForReading(output);
            DecodedJpeg d;
            ASSERT_EQ(DecodeJpeg(&written, 0, false, &d), DecodeStatus::kOk);
            ImageRowsHolder hold(&d.image);
            // Four-component CMYK sources, with or without the Adobe marker, are written as
            // 3-component RGB.
            EXPECT_EQ(d.image.bytesPerPixel, kind.written);
        }
    }
}
