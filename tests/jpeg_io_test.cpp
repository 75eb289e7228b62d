// Decoding and encoding through the program's file source and destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "options/output_options.h"
#include "pipeline/jpeg_decode.h"
#include "pipeline/jpeg_encode.h"
#include "pipeline/memory_budget.h"
#include "pipeline/memory_estimate.h"
#include "tests/test_support.h"

namespace {

// Opens the path and decodes it with no admission object. If the file fails to open, only a failed
// expectation is recorded: DecodeJpeg is still called, so its status decides what the caller
// checks.
DecodeStatus DecodePath(const std::wstring& path, int scaleIndex, bool gray, DecodedJpeg* out) {
    plat::File file = plat::OpenForReading(path);
    EXPECT_TRUE(file.IsOpen());
    return DecodeJpeg(&file, scaleIndex, gray, out);
}

// Returns the joined path even when writing fails. A failed write shows up only as a failed
// expectation here and then as a decode result at the caller.
std::wstring WriteFixture(const std::wstring& folder, const std::wstring& name,
                          const std::string& bytes) {
    std::wstring path = JoinPath(folder, name);
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
}

// Encodes through the program's destination into a file, then decodes that
// file at full size.
DecodeStatus EncodeAndDecode(const ImageRows& image, int quality, int rotation,
                             const std::wstring& path, DecodedJpeg* out) {
    {
        // The writing handle lives in its own block so it has gone out of scope before DecodePath
        // reopens the same path. Any encode failure is folded into kLibraryError, so callers
        // compare a single status type.
        plat::File file = plat::CreateForWriting(path);
        if (EncodeJpeg(&file, image, quality, rotation, nullptr) != EncodeStatus::kOk)
            return DecodeStatus::kLibraryError;
    }
    return DecodePath(path, 0, false, out);
}

}  // namespace

// Scale indices 0 to 3 divide by 1, 2, 4 and 8, with each side rounded up: 1001/2 = 500.5 gives
// 501, 667/4 = 166.75 gives 167, 1001/8 = 125.125 gives 126 and 667/8 = 83.375 gives 84. The
// source size stays at the file's own 1001 x 667.
TEST(DecodeJpeg, ScalesLikeTheLibrary) {
    struct Case {
        int scaleIndex;
        uint32_t w, h;
    } cases[] = {{0, 1001, 667}, {1, 501, 334}, {2, 251, 167}, {3, 126, 84}};
    for (const auto& c : cases) {
        DecodedJpeg d;
        ASSERT_EQ(DecodePath(TestDataPath(L"cat_1001x667.jpg"), c.scaleIndex, false, &d),
                  DecodeStatus::kOk);
        ImageRowsHolder hold(&d.image);
        EXPECT_EQ(d.image.width, c.w);
        EXPECT_EQ(d.image.height, c.h);
        EXPECT_EQ(d.image.bytesPerPixel, 3);
        EXPECT_EQ(d.sourceWidth, 1001u);
        EXPECT_EQ(d.sourceHeight, 667u);
        EXPECT_EQ(d.warnings, 0);
    }
}

// A color file comes out with one byte per pixel only when gray is asked for. A gray file stays at
// one byte per pixel either way and is never widened to three.
TEST(DecodeJpeg, GrayOutput) {
    struct Case {
        const wchar_t* name;
        bool askGray;
        int bytesPerPixel;
    } cases[] = {
        {L"coffee.jpg", true, 1},
        {L"coffee.jpg", false, 3},
        {L"astronaut_gray.jpg", false, 1},
        {L"astronaut_gray.jpg", true, 1},
    };
    for (const auto& c : cases) {
        DecodedJpeg d;
        ASSERT_EQ(DecodePath(TestDataPath(c.name), 1, c.askGray, &d), DecodeStatus::kOk);
        ImageRowsHolder hold(&d.image);
        EXPECT_EQ(d.image.bytesPerPixel, c.bytesPerPixel) << c.askGray;
    }
}

TEST(DecodeJpeg, BadFilesFailWithTheLibraryMessage) {
    std::wstring folder = MakeScratchFolder(L"decode_bad");
    std::string photo = ReadWholeFile(TestDataPath(L"coffee.jpg"));
    // The PNG signature makes the library's message quote the first two bytes, 0x89 and 0x50. The
    // header-only case accepts any non-empty message.
    std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, 'x');

    struct Case {
        const wchar_t* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {L"empty.jpg", "", "Empty input file"},
        {L"png.jpg", png, "Not a JPEG file: starts with 0x89 0x50"},
        {L"header_only.jpg", photo.substr(0, 2), ""},  // SOI and nothing else
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::EncodeUtf8(c.name));
        DecodedJpeg d;
        EXPECT_EQ(DecodePath(WriteFixture(folder, c.name, c.bytes), 1, false, &d),
                  DecodeStatus::kLibraryError);
        // No image rows may be handed back when decoding fails.
        EXPECT_EQ(d.image.rows, nullptr);
        if (*c.message) {
            EXPECT_EQ(d.message, c.message);
        }
        EXPECT_FALSE(d.message.empty());
    }
}

TEST(DecodeJpeg, TruncatedFileDecodesWithOneWarning) {
    std::wstring folder = MakeScratchFolder(L"decode_truncated");
    std::string photo = ReadWholeFile(TestDataPath(L"coffee.jpg"));
    DecodedJpeg d;
    // The first half of the file still decodes with status kOk, and the reported frame size is the
    // full 600 x 400.
    ASSERT_EQ(DecodePath(WriteFixture(folder, L"half.jpg", photo.substr(0, photo.size() / 2)), 0,
                         false, &d),
              DecodeStatus::kOk);
    ImageRowsHolder hold(&d.image);
    // The end of file is met once; the entropy decoder then also notes the
    // data segment that stops short.
    EXPECT_EQ(d.prematureEnds, 1);
    EXPECT_GE(d.warnings, 1);
    EXPECT_EQ(d.firstWarning, "Premature end of JPEG file");
    EXPECT_EQ(d.image.width, 600u);
    EXPECT_EQ(d.image.height, 400u);
}

TEST(DecodeJpeg, HugeHeaderIsRefusedBeforeAllocating) {
    // 65500 x 65500 gray pixels at 1/1 need 4 GB of rows, more than the
    // default limit.
    TestPicture tiny(8, 8, 1);
    tiny.FillRandom(1);
    std::string bytes = EncodeJpegInMemory(tiny, 90);
    // The first SOF0 marker locates the frame header whose size fields are overwritten.
    size_t sof = bytes.find("\xFF\xC0", 0, 2);
    ASSERT_NE(sof, std::string::npos);
    // SOF0: length (2), precision (1), height (2), width (2)
    for (size_t at : {sof + 5, sof + 7}) {
        // Each size field is two bytes with the high byte first. Height and width are both set to
        // 65500, so 65500 x 65500 one-byte pixels is about 4.29e9 bytes.
        bytes[at] = (char)(65500 >> 8);
        bytes[at + 1] = (char)(65500 & 0xFF);
    }
    std::wstring folder = MakeScratchFolder(L"decode_bomb");
    DecodedJpeg d;
    EXPECT_EQ(DecodePath(WriteFixture(folder, L"bomb.jpg", bytes), 0, false, &d),
              DecodeStatus::kOverBudget);
    // The header is read before refusal, so the source width is filled in even though no rows were
    // made.
    EXPECT_EQ(d.sourceWidth, 65500u);
    EXPECT_EQ(d.image.rows, nullptr);
}

// Admits every file and tells what it was asked; the library may hold
// libraryLimit bytes.
struct RecordingAdmission : DecodeAdmission {
    // Admit records every request and always says yes. LibraryLimit alone decides whether the
    // library's own memory is refused.
    explicit RecordingAdmission(uint64_t libraryLimit) : libraryLimit(libraryLimit) {}
    uint64_t LibraryLimit() const override { return libraryLimit; }
    bool Admit(const DecodeNeeds& asked) override {
        needs = asked;
        return true;
    }
    uint64_t libraryLimit;
    DecodeNeeds needs;
};

TEST(DecodeJpeg, MultiScanFilesCountTheirWholeImageCoefficients) {
    // 512 x 256, 4:2:0: 64 x 32 luma blocks and 32 x 16 of each chroma, at
    // 128 bytes a block, whatever the scale, when the file has several
    // scans. A baseline file keeps none of them.
    TestPicture picture(512, 256, 3);
    picture.FillRandom(3);
    // 64 x 32 + 2 x 32 x 16 = 3072 blocks at 128 bytes each gives 393216 bytes.
    const uint64_t coefficients = (64 * 32 + 2 * 32 * 16) * 128;
    std::wstring folder = MakeScratchFolder(L"decode_needs");
    DecodeNeeds needs[2];
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        plat::File file = plat::OpenForReading(
            WriteFixture(folder, L"needs.jpg", EncodeJpegInMemory(picture, 90, progressive)));
        RecordingAdmission admission(1024 * kMegabyte);
        DecodedJpeg d;
        // Scale index 3 turns 512 x 256 into 64 x 32, so the row bytes follow the scaled size. The
        // coefficient difference below does not depend on the scale.
        ASSERT_EQ(DecodeJpeg(&file, 3, false, &d, &admission), DecodeStatus::kOk);
        ImageRowsHolder hold(&d.image);
        EXPECT_EQ(admission.needs.width, 64u);
        EXPECT_EQ(admission.needs.rowBytes, RowsBytes(64, 32, 3));
        // Indexing by the bool puts baseline at 0 and progressive at 1.
        needs[progressive] = admission.needs;
    }
    EXPECT_EQ(needs[1].libraryBytes - needs[0].libraryBytes, coefficients);
}

TEST(DecodeJpeg, LibraryOverItsLimitIsOverBudget) {
    // The second line: an admission that lets the file through while the
    // library may hold less than its coefficients.
    TestPicture picture(512, 256, 3);
    picture.FillRandom(4);
    std::wstring path = WriteFixture(MakeScratchFolder(L"decode_library_limit"), L"p.jpg",
                                     EncodeJpegInMemory(picture, 90, true));
    plat::File file = plat::OpenForReading(path);
    // 100 KiB, or 102400 bytes, is below the 393216 coefficient bytes this progressive file needs.
    // The admission lets the file through, yet the decode must still end with kOverBudget.
    RecordingAdmission admission(100 * 1024);
    DecodedJpeg d;
    EXPECT_EQ(DecodeJpeg(&file, 0, false, &d, &admission), DecodeStatus::kOverBudget);
    EXPECT_EQ(d.image.rows, nullptr);
}

TEST(DecodeJpeg, EndlessProgressiveScansAreStopped) {
    TestPicture picture(16, 16, 3);
    picture.FillRandom(2);
    std::string bytes = EncodeJpegInMemory(picture, 80, true);
    // Repeat the last scan many times: the decoder would accept each one.
    size_t lastScan = bytes.rfind("\xFF\xDA", std::string::npos, 2);
    ASSERT_NE(lastScan, std::string::npos);
    // The copied scan stops before the file's final two-byte end-of-image marker. The end marker
    // is put back once, after all the copies.
    std::string scan = bytes.substr(lastScan, bytes.size() - 2 - lastScan);
    std::string bloated = bytes.substr(0, bytes.size() - 2);
    // Twice the scan limit makes sure the count goes over it whatever the original file's scan
    // count.
    for (int i = 0; i < 2 * kMaxProgressiveScans; ++i) bloated += scan;
    bloated += "\xFF\xD9";

    std::wstring folder = MakeScratchFolder(L"decode_scans");
    DecodedJpeg d;
    EXPECT_EQ(DecodePath(WriteFixture(folder, L"scans.jpg", bloated), 0, false, &d),
              DecodeStatus::kLibraryError);
    EXPECT_NE(d.message.find("progressive scans"), std::string::npos) << d.message;
}

TEST(DecodeJpeg, CmykComesOutAsRgb) {
    // Magenta ink only, so red and blue stay full and green goes. Adobe's
    // CMYK is stored inverted (255 means no ink); plain CMYK, without the
    // Adobe marker, as it is.
    std::wstring folder = MakeScratchFolder(L"decode_cmyk");
    for (bool adobe : {true, false}) {
        TestPicture cmyk(16, 16, 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = cmyk.At(x, y);
                // Adobe: C, Y and K at 255 mean no ink, and M at 0 means full ink. Plain: 0, 255,
                // 0, 0. Both should decode to red 255, green 0, blue 255.
                p[0] = p[2] = p[3] = adobe ? 255 : 0;
                p[1] = adobe ? 0 : 255;
            }
        std::wstring path =
            WriteFixture(folder, L"cmyk.jpg", EncodeJpegInMemory(cmyk, 95, false, adobe));
        for (bool gray : {false, true}) {
            SCOPED_TRACE(std::string(adobe ? "adobe" : "plain") + (gray ? " gray" : " rgb"));
            DecodedJpeg d;
            ASSERT_EQ(DecodePath(path, 0, gray, &d), DecodeStatus::kOk);
            ImageRowsHolder hold(&d.image);
            ASSERT_EQ(d.image.bytesPerPixel, gray ? 1 : 3);
            const uint8_t* p = d.image.rows[8] + 8 * d.image.bytesPerPixel;
            if (gray) {
                // Gray weights red and blue only: 0.299 x 255 + 0.114 x 255 = 105.3, rounded to
                // 105, within 3.
                EXPECT_NEAR(p[0], (int)std::lround(0.299 * 255 + 0.114 * 255), 3);
            } else {
                EXPECT_NEAR(p[0], 255, 3);
                EXPECT_NEAR(p[1], 0, 3);
                EXPECT_NEAR(p[2], 255, 3);
            }
        }
    }
}

TEST(EncodeJpeg, RoundTripAtQuality100StaysClose) {
    DecodedJpeg first;
    ASSERT_EQ(DecodePath(TestDataPath(L"coffee.jpg"), 0, false, &first), DecodeStatus::kOk);
    ImageRowsHolder holdFirst(&first.image);
    std::wstring path = JoinPath(MakeScratchFolder(L"encode_roundtrip"), L"out.jpg");
    DecodedJpeg second;
    ASSERT_EQ(EncodeAndDecode(first.image, 100, kRotateNone, path, &second), DecodeStatus::kOk);
    ImageRowsHolder holdSecond(&second.image);
    ASSERT_EQ(second.image.width, first.image.width);
    ASSERT_EQ(second.image.height, first.image.height);
    double total = 0;
    // Each decoded row is taken as three bytes per pixel. The color decode of this file gives
    // three, as GrayOutput checks.
    for (uint32_t y = 0; y < first.image.height; ++y)
        for (uint32_t x = 0; x < first.image.width * 3; ++x)
            total += std::abs(first.image.rows[y][x] - second.image.rows[y][x]);
    double mean = total / (first.image.width * 3.0 * first.image.height);
    EXPECT_LT(mean, 1.5);  // 4:2:0 chroma at quality 100: a small, even loss
}

TEST(EncodeJpeg, SizeThatIsAMultipleOfTheBufferEndsCleanly) {
    // Look for a picture whose encoded size is exactly 4096 bytes, so the
    // last flush has nothing to write: a flat picture with a growing number
    // of noisy pixels grows a few bytes at a time.
    TestPicture picture(64, 64, 1);
    std::string expected;
    // Seeds 1 to 199 each start from a flat 128 picture. Pixels are replaced one by one with the
    // top byte of a linear congruential step, re-encoding after each change. A seed is dropped
    // once its size passes 4096, and the search stops at the first exact 4096.
    for (uint32_t seed = 1; seed < 200 && expected.empty(); ++seed) {
        uint32_t state = seed;
        std::fill(picture.pixels.begin(), picture.pixels.end(), 128);
        for (size_t n = 0; n < picture.pixels.size(); ++n) {
            state = state * 1664525u + 1013904223u;
            picture.pixels[n] = (uint8_t)(state >> 24);
            std::string bytes = EncodeJpegInMemory(picture, 95);
            if (bytes.size() == 4096) {
                expected = bytes;
                break;
            }
            if (bytes.size() > 4096) break;
        }
    }
    ASSERT_EQ(expected.size(), 4096u);
    std::wstring folder = MakeScratchFolder(L"encode_4096");
    std::wstring path = JoinPath(folder, L"exact.jpg");
    ImageRows rows{picture.Rows(), 64, 64, 1};
    {
        plat::File out = plat::CreateForWriting(path);
        ASSERT_EQ(EncodeJpeg(&out, rows, 95, kRotateNone, nullptr), EncodeStatus::kOk);
    }
    // The file destination must produce exactly the bytes of the in-memory encoder, with nothing
    // lost or added at the last buffer boundary.
    EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST(EncodeJpeg, WriteErrorIsReportedNotFatal) {
    TestPicture picture(64, 64, 3);
    picture.FillRandom(3);
    ImageRows rows{picture.Rows(), 64, 64, 3};
    // A default-constructed file is never opened, so every write to it fails.
    plat::File closed;  // writes to it fail like a full disk
    std::string message;
    // The failure comes back as a status and a message rather than ending the process.
    EXPECT_EQ(EncodeJpeg(&closed, rows, 90, kRotateCW, &message), EncodeStatus::kLibraryError);
    EXPECT_EQ(message, "Output file write error --- out of disk space?");
}

TEST(EncodeJpeg, TurnedOutputHasTheTurnedSize) {
    DecodedJpeg d;
    ASSERT_EQ(DecodePath(TestDataPath(L"cat_1001x667.jpg"), 1, false, &d), DecodeStatus::kOk);
    ImageRowsHolder hold(&d.image);
    std::wstring path = JoinPath(MakeScratchFolder(L"encode_turned"), L"cw.jpg");
    DecodedJpeg turned;
    ASSERT_EQ(EncodeAndDecode(d.image, 90, kRotateCW, path, &turned), DecodeStatus::kOk);
    ImageRowsHolder holdTurned(&turned.image);
    // Scale index 1 gives 501 x 334, and a clockwise turn swaps the sides to 334 x 501.
    EXPECT_EQ(turned.image.width, 334u);
    EXPECT_EQ(turned.image.height, 501u);
}

TEST(DecodeJpeg, DamagedFilesNeverCrash) {
    // Bytes changed at random places, and files cut at many lengths: each
    // either decodes (with warnings) or fails with a message.
    std::string photo = ReadWholeFile(TestDataPath(L"astronaut_gray.jpg"));
    std::wstring folder = MakeScratchFolder(L"decode_damaged");
    std::wstring path = JoinPath(folder, L"damaged.jpg");
    uint32_t state = 12345;
    for (int round = 0; round < 60; ++round) {
        std::string bytes = photo;
        // Even rounds overwrite eight bytes chosen by a linear congruential step. Odd rounds cut
        // the file to round/61 of its length, from 1/61 up to 59/61.
        if (round % 2 == 0) {
            for (int k = 0; k < 8; ++k) {
                state = state * 1664525u + 1013904223u;
                bytes[(state >> 8) % bytes.size()] = (char)(state >> 24);
            }
        } else {
            bytes.resize((size_t)round * bytes.size() / 61);
        }
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        DecodedJpeg d;
        // Scale cycles through all four indices, and every third round asks for gray.
        DecodeStatus status = DecodePath(path, round % 4, round % 3 == 0, &d);
        ImageRowsHolder hold(&d.image);
        if (status == DecodeStatus::kOk)
            EXPECT_NE(d.image.rows, nullptr);
        else
            EXPECT_EQ(status, DecodeStatus::kLibraryError);
    }
}
