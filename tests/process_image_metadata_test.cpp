// Photos as cameras write them: the stored orientation applied together with
// the user's rotation, the color profile carried, metadata on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "options/run_options.h"
#include "pipeline/exif.h"
#include "pipeline/jpeg_decode.h"
#include "pipeline/process_image.h"
#include "tests/metadata_fixtures.h"
#include "tests/test_support.h"

namespace {

// Corners as a viewer shows them: top-left, top-right, bottom-right,
// bottom-left.
enum Corner { kTL, kTR, kBR, kBL };
using Corners = std::array<int, 4>;  // which quadrant color shows at each corner

// The four quadrant colors of the fixture (and their gray levels), far
// enough apart to survive JPEG at any scale.
const uint8_t kQuadrantRgb[4][3] = {{230, 20, 20}, {20, 220, 20}, {30, 30, 230}, {240, 240, 240}};
const uint8_t kQuadrantGray[4] = {20, 90, 160, 240};

// A W x H picture whose quadrants (top-left, top-right, bottom-right,
// bottom-left as stored) have colors 0, 1, 2, 3. The quadrant edges fall on
// 16-pixel boundaries so that no block mixes two colors.
std::string QuadrantJpeg(int width, int height, int channels) {
    TestPicture p(width, height, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool right = x >= width / 2, bottom = y >= height / 2;
            int q = bottom ? (right ? kBR : kBL) : (right ? kTR : kTL);
            for (int k = 0; k < channels; ++k)
                p.At(x, y)[k] = channels == 1 ? kQuadrantGray[q] : kQuadrantRgb[q][k];
        }
    return EncodeJpegInMemory(p, 95);
}

// Where the stored corners show for each EXIF Orientation, from its
// definition: the side of the picture on which the stored 0th row and 0th
// column appear. The stored top-left sits where both meet; the stored
// top-right where the 0th row meets the side opposite the 0th column.
Corners ShownCorners(int orientation) {
    switch (orientation) {
    case 2:
        return {kTR, kTL, kBL, kBR};  // row top, column right
    case 3:
        return {kBR, kBL, kTL, kTR};  // row bottom, column right
    case 4:
        return {kBL, kBR, kTR, kTL};  // row bottom, column left
    case 5:
        return {kTL, kBL, kBR, kTR};  // row left, column top
    case 6:
        return {kBL, kTL, kTR, kBR};  // row right, column top
    case 7:
        return {kBR, kTR, kTL, kBL};  // row right, column bottom
    case 8:
        return {kTR, kBR, kBL, kTL};  // row left, column bottom
    default:
        return {kTL, kTR, kBR, kBL};
    }
}

// The user's rotation of a picture shown with these corners.
Corners Rotated(const Corners& c, int rotation) {
    switch (rotation) {
    case kRotateCW:
        return {c[kBL], c[kTL], c[kTR], c[kBR]};
    case kRotateCCW:
        return {c[kTR], c[kBR], c[kBL], c[kTL]};
    case kRotate180:
        return {c[kBR], c[kBL], c[kTL], c[kTR]};
    case kRotateHFlip:
        return {c[kTR], c[kTL], c[kBL], c[kBR]};
    case kRotateVFlip:
        return {c[kBL], c[kBR], c[kTR], c[kTL]};
    default:
        return c;
    }
}

// The quadrant whose color is nearest to a pixel.
int QuadrantOf(const uint8_t* px, int channels) {
    int best = -1, bestDistance = 1 << 30;
    for (int q = 0; q < 4; ++q) {
        int d = 0;
        for (int k = 0; k < channels; ++k) {
            int e = px[k] - (channels == 1 ? kQuadrantGray[q] : kQuadrantRgb[q][k]);
            d += e * e;
        }
        if (d < bestDistance) best = q, bestDistance = d;
    }
    return best;
}

struct Written {
    bool ok = false;
    std::wstring message;
    std::string bytes;  // the output file
};

Written ProcessBytes(const std::wstring& testName, const std::string& jpeg, EffectSettings s,
                     const RunOptions& run = RunOptions()) {
    std::wstring in = MakeScratchFolder(testName + L"_in");
    std::wstring out = MakeScratchFolder(testName + L"_out");
    std::wstring source = JoinPath(in, L"photo.jpg");
    Written w;
    if (!WriteWholeFile(source, jpeg)) return w;
    wchar_t message[kMessageLength];
    EffectWorkspace workspace;
    w.ok = ProcessImage(message, source, out, s, &workspace, run);
    w.message = message;
    w.bytes = ReadWholeFile(JoinPath(out, L"photo.jpg"));
    return w;
}

// The load-time settings at full size.
EffectSettings Defaults() {
    EffectSettings s{kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
    s.output.scaleIndex = 0;
    return s;
}

// Decodes a written file in full.
bool Decode(const std::string& bytes, const std::wstring& scratchName, DecodedJpeg* d) {
    std::wstring path = JoinPath(MakeScratchFolder(scratchName), L"check.jpg");
    if (!WriteWholeFile(path, bytes)) return false;
    plat::File file = plat::OpenForReading(path);
    return DecodeJpeg(&file, 0, false, d) == DecodeStatus::kOk;
}

}  // namespace

TEST(ProcessImageOrientation, CornersLandWhereAViewerShowsThem) {
    const int kWidth = 64, kHeight = 32;
    for (int channels : {3, 1}) {
        const std::string plain = QuadrantJpeg(kWidth, kHeight, channels);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            std::string photo = WithMarkers(
                plain, {{0xE1, MakeOrientationExif(orientation % 2 == 0, orientation)}});
            for (int rotation = 0; rotation < kRotationCount; ++rotation) {
                for (int scaleIndex : {0, 1, 3}) {
                    SCOPED_TRACE(::testing::Message() << "channels " << channels << ", orientation "
                                                      << orientation << ", rotation " << rotation
                                                      << ", scale 1/" << ScaleDivisors[scaleIndex]);
                    EffectSettings s = Defaults();
                    s.output.rotation = rotation;
                    s.output.scaleIndex = scaleIndex;
                    Written w = ProcessBytes(L"orient", photo, s);
                    ASSERT_TRUE(w.ok) << plat::EncodeUtf8(w.message);
                    // The report keeps the decoded, unturned size.
                    int div = ScaleDivisors[scaleIndex];
                    int dw = kWidth / div, dh = kHeight / div;
                    EXPECT_EQ(w.message,
                              L"64 x 32 -> " + std::to_wstring(dw) + L" x " + std::to_wstring(dh));

                    DecodedJpeg d;
                    ASSERT_TRUE(Decode(w.bytes, L"orient_check", &d));
                    ImageRowsHolder hold(&d.image);
                    bool swapped =
                        (orientation >= 5) != (rotation == kRotateCW || rotation == kRotateCCW);
                    EXPECT_EQ((int)d.image.width, swapped ? dh : dw);
                    EXPECT_EQ((int)d.image.height, swapped ? dw : dh);
                    EXPECT_EQ(d.image.bytesPerPixel, channels);
                    int right = (int)d.image.width - 1, bottom = (int)d.image.height - 1;
                    Corners seen = {QuadrantOf(d.image.rows[0], channels),
                                    QuadrantOf(d.image.rows[0] + right * channels, channels),
                                    QuadrantOf(d.image.rows[bottom] + right * channels, channels),
                                    QuadrantOf(d.image.rows[bottom], channels)};
                    EXPECT_EQ(seen, Rotated(ShownCorners(orientation), rotation));
                    // The output is upright: no orientation is written.
                    for (const Marker& m : ReadMarkers(w.bytes)) EXPECT_NE(m.code, 0xE1);
                }
            }
        }
    }
}

TEST(ProcessImageOrientation, OrientationOneOrNoneGivesTodaysBytes) {
    const std::string plain = QuadrantJpeg(64, 32, 3);
    EffectSettings s = Defaults();
    s.output.rotation = kRotateCW;
    Written reference = ProcessBytes(L"same_plain", plain, s);
    ASSERT_TRUE(reference.ok);
    for (bool big : {false, true}) {
        Written w =
            ProcessBytes(L"same_one", WithMarkers(plain, {{0xE1, MakeOrientationExif(big, 1)}}), s);
        EXPECT_EQ(w.bytes, reference.bytes);
    }
    // A malformed block counts as 1 too.
    std::string broken = MakeOrientationExif(false, 6);
    broken[6 + 4] = 0x70;  // IFD0 beyond the marker
    EXPECT_EQ(ProcessBytes(L"same_broken", WithMarkers(plain, {{0xE1, broken}}), s).bytes,
              reference.bytes);
}

TEST(ProcessImageOrientation, IgnoredOnRequest) {
    const std::string photo =
        WithMarkers(QuadrantJpeg(64, 32, 3), {{0xE1, MakeOrientationExif(true, 6)}});
    RunOptions run;
    run.applyOrientation = false;
    Written w = ProcessBytes(L"ignore", photo, Defaults(), run);
    ASSERT_TRUE(w.ok);
    DecodedJpeg d;
    ASSERT_TRUE(Decode(w.bytes, L"ignore_check", &d));
    ImageRowsHolder hold(&d.image);
    EXPECT_EQ(d.image.width, 64u);  // the stored pixels, as stored
    EXPECT_EQ(QuadrantOf(d.image.rows[0], 3), kTL);
}

TEST(ProcessImageProfile, SeveralChunksSurviveByteForByteBrokenOnesAreDropped) {
    const std::string plain = QuadrantJpeg(64, 32, 3);
    const std::string rgb = MakeIccProfile(150000, "RGB ");
    // Stored out of order, in chunks of the writer's own sizes.
    const std::vector<Marker> chunks = {{0xE2, IccChunk(2, 3, rgb.substr(60000, 60000))},
                                        {0xE2, IccChunk(1, 3, rgb.substr(0, 60000))},
                                        {0xE2, IccChunk(3, 3, rgb.substr(120000))}};
    Written w = ProcessBytes(L"icc", WithMarkers(plain, chunks), Defaults());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(ExtractIccProfile(w.bytes), rgb);

    // Only the color profile goes by default: no EXIF, XMP, IPTC or comment.
    for (const Marker& m : ReadMarkers(w.bytes))
        EXPECT_TRUE(m.code == 0xE0 || m.code == 0xE2) << m.code;

    // A gray output of the color photo does not carry an RGB profile.
    EffectSettings gray = Defaults();
    gray.output.colorMode = kColorGrayscale;
    EXPECT_EQ(ExtractIccProfile(ProcessBytes(L"icc_gray", WithMarkers(plain, chunks), gray).bytes),
              "");
    // A gray photo with a gray profile keeps it.
    const std::string grayProfile = MakeIccProfile(700, "GRAY");
    Written g = ProcessBytes(
        L"icc_gray_gray",
        WithMarkers(QuadrantJpeg(64, 32, 1), {{0xE2, IccChunk(1, 1, grayProfile)}}), Defaults());
    EXPECT_EQ(ExtractIccProfile(g.bytes), grayProfile);

    // A sequence with a chunk missing is dropped whole.
    Written broken =
        ProcessBytes(L"icc_broken", WithMarkers(plain, {chunks[0], chunks[1]}), Defaults());
    ASSERT_TRUE(broken.ok);
    EXPECT_EQ(ExtractIccProfile(broken.bytes), "");
}

TEST(ProcessImageMetadata, KeptOnRequestWithOrientationOne) {
    const bool big = true;
    const std::string exif = MakeExifPayload(big,
                                             {{0x010F, 2, 11, ExifAscii("CameraMake")},
                                              {0x0112, 3, 1, ExifShort(big, 6)},
                                              {0x0132, 2, 20, ExifAscii("2026:12:06 09:05:07")}},
                                             std::string("\xFF\xD8thumb\xFF\xD9", 9));
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                            "<x:xmpmeta><rdf:Description tiff:Orientation=\"6\"/></x:xmpmeta>";
    const std::string iptc = std::string("Photoshop 3.0\0", 14) + "8BIM\x04\x04\0\0\0\0\0\0";
    const std::string photo = WithMarkers(
        QuadrantJpeg(64, 32, 3), {{0xE1, exif}, {0xE1, xmp}, {0xED, iptc}, {0xFE, "comment"}});

    Written plain = ProcessBytes(L"meta_default", photo, Defaults());
    ASSERT_TRUE(plain.ok);
    ASSERT_EQ(ReadMarkers(plain.bytes).size(), 1u);  // the library's own JFIF marker

    RunOptions run;
    run.keepMetadata = true;
    Written kept = ProcessBytes(L"meta_kept", photo, Defaults(), run);
    ASSERT_TRUE(kept.ok);
    std::vector<Marker> markers = ReadMarkers(kept.bytes);
    std::vector<int> codes;
    for (const Marker& m : markers) codes.push_back(m.code);
    EXPECT_EQ(codes, (std::vector<int>{0xE0, 0xE1, 0xE1, 0xED}));  // no comment
    ASSERT_EQ(markers.size(), 4u);
    const std::string& outExif = markers[1].payload;
    EXPECT_EQ(ReadExifOrientation((const uint8_t*)outExif.data(), outExif.size()), 1);
    EXPECT_NE(outExif.find("CameraMake"), std::string::npos);
    EXPECT_NE(outExif.find("2026:12:06 09:05:07"), std::string::npos);
    EXPECT_NE(markers[2].payload.find("tiff:Orientation=\"1\""), std::string::npos);
    EXPECT_EQ(markers[3].payload, iptc);

    // The pixels were turned once: the output is the portrait.
    DecodedJpeg d;
    ASSERT_TRUE(Decode(kept.bytes, L"meta_check", &d));
    ImageRowsHolder hold(&d.image);
    EXPECT_EQ(d.image.width, 32u);
    EXPECT_EQ(d.metadata.orientation, 1);
}
