// UTF-8 in both directions: strict decoding for text, and names of any bytes
// read and written back without loss.
#include <gtest/gtest.h>

#include <random>

#include "platform/platform.h"
#include "test_support.h"

namespace {

// The bytes with C escapes, for failure messages.
std::string Hex(const std::string& bytes) { return ::testing::PrintToString(bytes); }

TEST(TextEncoding, StrayBytesBecomeEscapesAndComeBackExactly) {
    const struct {
        std::string bytes;
        std::wstring escaped;  // what DecodeOsPath gives
        std::wstring text;     // what DecodeUtf8 gives
    } cases[] = {
        {"caf\xc3\xa9.jpg", L"caf\u00e9.jpg", L"caf\u00e9.jpg"},
        {"caf\xe9.jpg", L"caf\xdce9.jpg", L"caf\ufffd.jpg"},  // Latin-1
        {"\xe6\x97\xa5\xf0\x9f\x93\xb7", L"\u65e5" + CodePointText(0x1F4F7),
         L"\u65e5" + CodePointText(0x1F4F7)},
        {"\xc0\xaf", L"\xdcc0\xdcaf", L"\ufffd\ufffd"},                  // overlong '/'
        {"\xe0\x80\xaf", L"\xdce0\xdc80\xdcaf", L"\ufffd\ufffd\ufffd"},  // overlong, 3 bytes
        {"\xed\xb3\xa9", L"\xdced\xdcb3\xdca9", L"\ufffd\ufffd\ufffd"},  // an encoded U+DCE9
        {"\xf4\x90\x80\x80", L"\xdcf4\xdc90\xdc80\xdc80",
         L"\ufffd\ufffd\ufffd\ufffd"},                      // > U+10FFFF
        {"a\xe2\x82", L"a\xdce2\xdc82", L"a\ufffd\ufffd"},  // cut short
        {"\xff\x80", L"\xdcff\xdc80", L"\ufffd\ufffd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(plat::DecodeOsPath(c.bytes), c.escaped);
        EXPECT_EQ(plat::DecodeUtf8(c.bytes), c.text);
        EXPECT_EQ(plat::EncodeOsPath(c.escaped), c.bytes);
        // Shown as text, an escaped byte is U+FFFD.
        EXPECT_EQ(plat::EncodeUtf8(c.escaped), plat::EncodeUtf8(c.text));
        EXPECT_EQ(plat::HasEscapedBytes(c.escaped), c.escaped != c.text);
    }
}

TEST(TextEncoding, AnyBytesRoundTripAndShowAsWellFormedUtf8) {
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string bytes((size_t)(random() % 12), '\0');
        // Mostly high bytes, where the sequences and their faults are.
        for (char& b : bytes) b = (char)(random() % 3 ? 0x80 + random() % 128 : random() % 256);
        const std::wstring name = plat::DecodeOsPath(bytes);
        ASSERT_EQ(plat::EncodeOsPath(name), bytes) << Hex(bytes);
        // The text form is well-formed UTF-8 that shows nothing with loss.
        const std::string shown = plat::EncodeUtf8(name);
        ASSERT_EQ(plat::EncodeUtf8(plat::DecodeUtf8(shown)), shown) << Hex(bytes);
        ASSERT_FALSE(plat::PathShownWithLoss(plat::DecodeUtf8(shown))) << Hex(bytes);
        ASSERT_EQ(plat::PathShownWithLoss(name), plat::HasEscapedBytes(name)) << Hex(bytes);
    }
}

}  // namespace
