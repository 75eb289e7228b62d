// The marker readers: EXIF Orientation in both byte orders and against
// malformed blocks, the EXIF block prepared for an upright output, ICC chunk
// sequences, XMP orientation, and which markers an output carries.
#include "pipeline/photo_metadata.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/exif.h"
#include "pipeline/icc_profile.h"
#include "tests/metadata_fixtures.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Reads from a heap block of exactly the payload's size, so that the
// sanitizer build sees any read past its end.
int Orientation(const std::string& payload) {
    std::vector<uint8_t> exact = Bytes(payload);
    return ReadExifOrientation(exact.data(), exact.size());
}

// Writes v as four bytes starting at at, most significant first when big, otherwise least
// significant first: 0x01020304 becomes 01 02 03 04 big-endian and 04 03 02 01 little-endian.
void Poke32(std::string* s, size_t at, uint32_t v, bool big) {
    for (int k = 0; k < 4; ++k) (*s)[at + k] = (char)(big ? v >> (24 - 8 * k) : v >> (8 * k));
}

JpegMarker Make(int code, const std::string& payload) { return {code, Bytes(payload)}; }

}  // namespace

TEST(ReadExifOrientation, BothByteOrdersAndEveryValue) {
    // Every value from 0 to 10 in both byte orders: 1 to 8 read back as written, anything else as
    // 1.
    for (bool big : {false, true})
        for (int value = 0; value <= 10; ++value)
            EXPECT_EQ(Orientation(MakeOrientationExif(big, value)),
                      value >= 1 && value <= 8 ? value : 1)
                << big << " " << value;
    // The tag among others, not first.
    std::string withOthers = MakeExifPayload(
        true, {{0x010F, 2, 6, ExifAscii("Maker")}, {0x0112, 3, 1, ExifShort(true, 8)}});
    EXPECT_EQ(Orientation(withOthers), 8);
}

TEST(ReadExifOrientation, MalformedBlocksCountAsOne) {
    const bool big = false;
    std::string good = MakeOrientationExif(big, 6);  // "Exif\0\0" + TIFF
    // As MakeOrientationExif lays the block out, the TIFF header follows the 6-byte signature,
    // IFD0 follows the 8-byte TIFF header, and its first entry follows the 2-byte entry count.
    const size_t tiff = 6, ifd0 = tiff + 8, entry = ifd0 + 2;
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"no signature", "Exif\0X" + good.substr(6)},
        {"bad byte order", good.substr(0, 6) + "XX" + good.substr(8)},
        {"bad magic",
         [&] {
             std::string s = good;
             // The magic number sits 2 bytes into the TIFF header, after the byte-order mark.
             s[tiff + 2] = 43;
             return s;
         }()},
        {"IFD offset outside the marker",
         [&] {
             std::string s = good;
             // The IFD0 offset 4 bytes into the TIFF header is pointed far beyond the marker.
             Poke32(&s, tiff + 4, 0xFFFFFFF0u, big);
             return s;
         }()},
        {"IFD offset just past the end",
         [&] {
             std::string s = good;
             // The offset points exactly at the end of the data, leaving no room even for the
             // entry count.
             Poke32(&s, tiff + 4, (uint32_t)(s.size() - tiff), big);
             return s;
         }()},
        {"entry count past the end",
         [&] {
             std::string s = good;
             // An entry count of 0xFFFF asks for 65535 entries of 12 bytes, far more than the
             // block holds.
             s[ifd0] = (char)0xFF;
             s[ifd0 + 1] = (char)0xFF;
             return s;
         }()},
        {"offset and count that overflow together",
         [&] {
             std::string s = good;
             // An offset near 2^32 plus the entries' length would wrap a 32-bit sum back into
             // range.
             Poke32(&s, tiff + 4, 0xFFFFFFFEu, big);
             s[ifd0] = (char)0xFF;
             s[ifd0 + 1] = (char)0xFF;
             return s;
         }()},
        {"orientation as LONG",
         [&] {
             std::string s = good;
             // In this little-endian block the type field's low byte comes first; 4 makes the type
             // LONG instead of SHORT.
             s[entry + 2] = 4;
             return s;
         }()},
        {"orientation with two values",
         [&] {
             std::string s = good;
             // The value count's low byte is set to 2, so the entry claims two values.
             s[entry + 4] = 2;
             return s;
         }()},
        {"value count that overflows",
         [&] {
             std::string s = good;
             // A value count of 0xFFFFFFFF makes the count times the type size overflow.
             Poke32(&s, entry + 4, 0xFFFFFFFFu, big);
             return s;
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(Orientation(c.payload), 1) << c.what;

    // Cut anywhere before the end of the Orientation entry: 1, and no read
    // past the cut.
    for (size_t length = 0; length < entry + 12; ++length)
        EXPECT_EQ(Orientation(good.substr(0, length)), 1) << "cut at " << length;
    EXPECT_EQ(Orientation(good.substr(0, entry + 12)), 6);  // the entry itself is whole
}

TEST(PrepareExifForOutput, OrientationOneOtherTagsKeptThumbnailUnlinked) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::string source = MakeExifPayload(big,
                                             {{0x010F, 2, 6, ExifAscii("Maker")},
                                              {0x0112, 3, 1, ExifShort(big, 6)},
                                              {0x0132, 2, 20, ExifAscii("2026:12:06 09:05:07")}},
                                             std::string("\xFF\xD8thumbnail\xFF\xD9", 13));
        std::vector<uint8_t> block = Bytes(source);
        // Preparing edits the block in place, without growing or shrinking it.
        ASSERT_TRUE(PrepareExifForOutput(&block));
        EXPECT_EQ(ReadExifOrientation(block.data(), block.size()), 1);
        EXPECT_EQ(block.size(), source.size());
        // IFD0 holds three entries: the link to IFD1 follows them.
        size_t link = 6 + 8 + 2 + 3 * 12;
        EXPECT_EQ(std::string(block.begin() + link, block.begin() + link + 4),
                  std::string(4, '\0'));
        // Everything but the orientation value and the link is as it was.
        size_t orientationValue = 6 + 8 + 2 + 12 + 8;
        // The orientation is the second entry, so its 2-byte value sits 12 bytes into the entries
        // plus 8 bytes into that entry.
        for (size_t i = 0; i < block.size(); ++i) {
            if ((i < orientationValue || i >= orientationValue + 2) &&
                (i < link || i >= link + 4)) {
                ASSERT_EQ(block[i], (uint8_t)source[i]) << "byte " << i;
            }
        }
    }
    // A stored orientation of another type becomes a proper SHORT 1.
    std::vector<uint8_t> asLong =
        Bytes(MakeExifPayload(false, {{0x0112, 4, 1, std::string("\x06\0\0\0", 4)}}));
    ASSERT_TRUE(PrepareExifForOutput(&asLong));
    EXPECT_EQ(ReadExifOrientation(asLong.data(), asLong.size()), 1);
    // Byte 6+8+2+2 is the first entry's type field, low byte first; 3 there means SHORT.
    EXPECT_EQ(asLong[6 + 8 + 2 + 2], 3);
    // A block whose IFD0 cannot be read is refused and left alone.
    std::string broken = MakeOrientationExif(false, 6);
    // The IFD0 offset is set far outside the block, so IFD0 cannot be reached.
    Poke32(&broken, 6 + 4, 0x7FFFFFFF, false);
    std::vector<uint8_t> refused = Bytes(broken);
    EXPECT_FALSE(PrepareExifForOutput(&refused));
    // The refused block must be unchanged, not partly rewritten.
    EXPECT_EQ(refused, Bytes(broken));
}

TEST(JoinIccChunks, WholeSequencesInAnyOrderBrokenOnesNot) {
    const std::string profile = MakeIccProfile(3000, "RGB ");
    auto chunk = [&](int number, int count, size_t from, size_t to) {
        return Make(kApp2, IccChunk(number, count, profile.substr(from, to - from)));
    };
    // A 3000-byte profile split into three chunks of 1000, 500 and 1500 bytes.
    std::vector<JpegMarker> c = {chunk(1, 3, 0, 1000), chunk(2, 3, 1000, 1500),
                                 chunk(3, 3, 1500, 3000)};
    struct Case {
        const char* what;
        std::vector<const JpegMarker*> chunks;
        bool whole;
    } cases[] = {
        {"in order", {&c[0], &c[1], &c[2]}, true},
        {"out of order", {&c[2], &c[0], &c[1]}, true},
        {"one missing", {&c[0], &c[2]}, false},
        {"one twice", {&c[0], &c[1], &c[1], &c[2]}, false},
        {"none", {}, false},
    };
    for (const auto& k : cases) {
        std::vector<uint8_t> joined;
        EXPECT_EQ(JoinIccChunks(k.chunks, &joined), k.whole) << k.what;
        // Whenever joining fails, the output must be left empty.
        EXPECT_EQ(joined, k.whole ? Bytes(profile) : std::vector<uint8_t>()) << k.what;
    }
    // Chunk 2 claims a count of 4 while the others say 3.
    JpegMarker countDiffers = Make(kApp2, IccChunk(2, 4, profile.substr(1000, 500)));
    // A sequence number of 0 is invalid even when the count matches.
    JpegMarker numberZero = Make(kApp2, IccChunk(0, 3, profile.substr(1000, 500)));
    // Only the signature and one more byte, with no count or profile data.
    JpegMarker headerOnly = Make(kApp2, std::string("ICC_PROFILE\0\x01", 13));
    std::vector<uint8_t> joined;
    EXPECT_FALSE(JoinIccChunks({&c[0], &countDiffers, &c[2]}, &joined));
    EXPECT_FALSE(JoinIccChunks({&c[0], &numberZero, &c[2]}, &joined));
    EXPECT_FALSE(JoinIccChunks({&headerOnly}, &joined));
    // A profile shorter than its header says, or than a header at all.
    JpegMarker cut = chunk(1, 1, 0, 2000);
    EXPECT_FALSE(JoinIccChunks({&cut}, &joined));
    // 100 bytes is shorter than the 128-byte header that an ICC profile begins with.
    JpegMarker tiny = Make(kApp2, IccChunk(1, 1, MakeIccProfile(100, "RGB ")));
    EXPECT_FALSE(JoinIccChunks({&tiny}, &joined));
}

TEST(SplitIccProfile, LargeProfilesTakeSeveralMarkersAndJoinBack) {
    std::vector<uint8_t> profile = Bytes(MakeIccProfile(200000, "RGB "));
    std::vector<JpegMarker> markers;
    // At 65519 bytes per marker, three markers hold 196557 bytes, so 200000 needs a fourth.
    ASSERT_TRUE(SplitIccProfile(profile, &markers));
    ASSERT_EQ(markers.size(), 4u);  // 65519 bytes of profile per marker
    std::vector<const JpegMarker*> chunks;
    for (const JpegMarker& m : markers) {
        EXPECT_EQ(m.code, kApp2);
        EXPECT_LE(m.data.size(), kMaxMarkerPayload);
        chunks.push_back(&m);
    }
    std::vector<uint8_t> joined;
    ASSERT_TRUE(JoinIccChunks(chunks, &joined));
    EXPECT_EQ(joined, profile);
    // 256 chunks would exceed the one-byte chunk count, so splitting refuses.
    EXPECT_FALSE(SplitIccProfile(std::vector<uint8_t>(256u * 65519u), &markers));
}

TEST(ResetXmpOrientation, AttributesAndElementsBecomeOne) {
    // The XMP signature is the namespace followed by its terminating zero, 29 bytes in all.
    const std::string head("http://ns.adobe.com/xap/1.0/\0", 29);
    struct Case {
        std::string packet, expected;
    } cases[] = {
        {"<rdf:Description tiff:Orientation=\"6\" tiff:Make=\"X\"/>",
         "<rdf:Description tiff:Orientation=\"1\" tiff:Make=\"X\"/>"},
        {"<x tiff:Orientation = '8'/>", "<x tiff:Orientation = '1'/>"},
        {"<tiff:Orientation>6</tiff:Orientation><tiff:Orientation >3</tiff:Orientation>",
         "<tiff:Orientation>1</tiff:Orientation><tiff:Orientation >1</tiff:Orientation>"},
        {"<x tiff:OrientationNote=\"6\"/><tiff:Orientation/>",
         "<x tiff:OrientationNote=\"6\"/><tiff:Orientation/>"},
        {"<x tiff:Orientation=\"6", "<x tiff:Orientation=\"6"},  // cut off: left alone
        {"tiff:Orientation", "tiff:Orientation"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> payload = Bytes(head + c.packet);
        ASSERT_TRUE(IsXmpPayload(payload.data(), payload.size()));
        ResetXmpOrientation(&payload);
        // Only the packet after the 29-byte signature is compared.
        EXPECT_EQ(std::string(payload.begin() + 29, payload.end()), c.expected) << c.packet;
    }
}

TEST(MarkersForOutput, ProfileByColorSpaceMetadataOnlyOnRequest) {
    const std::string rgb = MakeIccProfile(500, "RGB "), gray = MakeIccProfile(400, "GRAY"),
                      cmyk = MakeIccProfile(600, "CMYK");
    const std::string xmp =
        std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x tiff:Orientation=\"6\"/>";
    const std::string iptc = std::string("Photoshop 3.0\0", 14) + "8BIM....";
    // Each photo carries, in order, EXIF, XMP, one ICC chunk, IPTC and a comment marker; only the
    // profile varies.
    auto photo = [&](const std::string& profile) {
        std::vector<JpegMarker> markers = {Make(kApp1, MakeOrientationExif(true, 6)),
                                           Make(kApp1, xmp), Make(kApp2, IccChunk(1, 1, profile)),
                                           Make(kApp13, iptc), Make(0xFE, "a comment")};
        PhotoMetadata m;
        ReadPhotoMetadata(markers, &m);
        return m;
    };
    PhotoMetadata m = photo(rgb);
    EXPECT_EQ(m.orientation, 6);
    EXPECT_EQ(m.iccProfile, Bytes(rgb));

    struct Case {
        const std::string* profile;
        bool gray, keep;
        std::vector<int> codes;  // the markers written, in order
    } cases[] = {
        {&rgb, false, false, {kApp2}},
        {&rgb, true, false, {}},  // a gray output of a color photo
        {&gray, true, false, {kApp2}},
        {&gray, false, false, {}},
        {&cmyk, false, false, {}},  // CMYK photos come out RGB
        {&rgb, false, true, {kApp1, kApp1, kApp2, kApp13}},
        {&cmyk, true, true, {kApp1, kApp1, kApp13}},
    };
    // Without keep, only a profile whose color space matches the output is written. With keep,
    // EXIF, XMP, a matching profile and IPTC are written. The comment marker is never written.
    for (const auto& c : cases) {
        std::vector<JpegMarker> out = MarkersForOutput(photo(*c.profile), c.gray, c.keep);
        std::vector<int> codes;
        for (const JpegMarker& o : out) codes.push_back(o.code);
        // Offset 16 of an ICC header holds the color space, so the message names the profile's
        // space.
        EXPECT_EQ(codes, c.codes) << std::string(c.profile->data() + 16, 4) << c.gray << c.keep;
        if (c.keep) {
            // The kept EXIF and XMP both have their orientation reset to 1.
            EXPECT_EQ(ReadExifOrientation(out[0].data.data(), out[0].data.size()), 1);
            EXPECT_NE(std::string(out[1].data.begin(), out[1].data.end()).find("Orientation=\"1\""),
                      std::string::npos);
            // IPTC is carried over byte for byte.
            EXPECT_EQ(out.back().data, Bytes(iptc));
        }
    }
}
