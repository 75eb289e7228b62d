/*
 * Provides the tests with file and path helpers, small in-memory pictures, a JPEG encoder, and
 * per-kernel test runs. Paths from the build are turned into platform paths before being joined
 * with a name. TestPicture keeps one pixel buffer plus a table of row pointers into it, which the
 * pipeline functions take directly. KernelBuildTest forces one kernel build in SetUp and returns
 * to automatic choice in TearDown, so each parameterised test sees only its own build.
 */
#include "tests/test_support.h"

#include <cstdlib>
#include <filesystem>

#include "pipeline/jpeg_library.h"
#include "platform/platform.h"

namespace {

// Paths handed in by the build are Unix paths; under Wine they are reached
// through drive Z:, which maps the Unix root.
std::wstring FromBuildPath(const char* path) {
    std::wstring wide = plat::DecodeUtf8(path);
#ifdef _WIN32
    for (auto& c : wide)
        if (c == L'/') c = L'\\';
    // A Unix path starts with a separator, which after the swap above is a backslash.
    if (!wide.empty() && wide[0] == L'\\') wide = L"Z:" + wide;
#endif
    return wide;
}

}  // namespace

// One separator is always added, even when the folder already ends with one.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    return folder + plat::kPathSeparator + name;
}

std::wstring TestDataPath(const std::wstring& name) {
    return JoinPath(FromBuildPath(VR_TEST_DATA_DIR), name);
}

// Errors go to the error_code and are ignored, so the path is returned even if the folder could
// not be made.
std::wstring MakeScratchFolder(const std::wstring& name) {
    std::wstring folder = JoinPath(FromBuildPath(VR_TEST_TMP_DIR), name);
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder), ec);
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
    return folder;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Reading in 64 KiB
// chunks stops at the first zero-length read.
std::string ReadWholeFile(const std::wstring& path) {
    plat::File file = plat::OpenForReading(path);
    std::string bytes;
    if (!file.IsOpen()) return bytes;
    char buffer[65536];
    for (;;) {
        size_t n = file.Read(buffer, sizeof buffer);
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    plat::File file = plat::CreateForWriting(path);
    // Fails when the file cannot be created or when fewer bytes than given were written.
    return file.IsOpen() && file.Write(bytes.data(), bytes.size()) == bytes.size();
}

bool FileExists(const std::wstring& path) {
    uint32_t attributes = plat::GetPathAttributes(path);
    // Both a missing path and a directory count as not existing.
    return attributes != plat::kAttrInvalid && !(attributes & plat::kAttrDirectory);
}

TestPicture::TestPicture(int w, int h, int c)
    : width(w), height(h), channels(c), pixels((size_t)w * h * c), rows(h) {
    // Each row pointer points into `pixels`, so the buffer must keep its size for the table to
    // stay valid.
    for (int y = 0; y < h; ++y) rows[y] = pixels.data() + (size_t)y * w * c;
}

// Delegating builds a fresh row table over this picture's own buffer; copying `rows` would leave
// it pointing into the other picture.
TestPicture::TestPicture(const TestPicture& other)
    : TestPicture(other.width, other.height, other.channels) {
    pixels = other.pixels;
}

void TestPicture::FillRandom(uint32_t seed) {
    // The seed is mixed by multiplication before use, so neighbouring seeds start far apart; the
    // same seed always gives the same bytes.
    uint32_t state = seed * 2654435761u + 1;
    for (auto& p : pixels) {
        state = state * 1664525u + 1013904223u;
        // Each step is a linear congruential update, and only the top byte is kept because the
        // high bits of such a generator vary the most.
        p = (uint8_t)(state >> 24);
    }
}

std::string EncodeJpegInMemory(const TestPicture& picture, int quality, bool progressive,
                               bool adobeCmyk) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = picture.channels;
    // The color space must be set before jpeg_set_defaults, which reads it to choose its defaults.
    cinfo.in_color_space = picture.channels == 1   ? JCS_GRAYSCALE
                           : picture.channels == 3 ? JCS_RGB
                           : picture.channels == 4 ? JCS_CMYK
                                                   : JCS_UNKNOWN;
    jpeg_set_defaults(&cinfo);
    // The defaults write an Adobe marker for CMYK; clearing it here gives the plain variant.
    if (picture.channels == 4 && !adobeCmyk) cinfo.write_Adobe_marker = FALSE;
    // Passing TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // The library takes non-const row pointers, so the table is copied out of the const picture.
    std::vector<JSAMPROW> rows(picture.rows.begin(), picture.rows.end());
    jpeg_write_scanlines(&cinfo, rows.data(), picture.height);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out before the library-allocated buffer is released.
    std::string bytes((const char*)buffer, size);
    free(buffer);
    return bytes;
}

void KernelBuildTest::SetUp() {
    // ForceKernelBuild returns false when that build cannot run here, and the test is skipped
    // rather than failed.
    if (!ForceKernelBuild(GetParam())) GTEST_SKIP() << "no AVX2 build of the kernels here";
}

// Returning to automatic choice keeps later tests from running on a forced build.
void KernelBuildTest::TearDown() { ForceKernelBuild(kAuto); }

std::string KernelBuildName(const ::testing::TestParamInfo<KernelBuild>& info) {
    return info.param == kAvx2 ? "Avx2" : "Baseline";
}

// For U+1F4F7, 0x1F4F7 − 0x10000 = 0xF4F7; its top ten bits added to 0xD800 give 0xD83D and its
// low ten bits added to 0xDC00 give 0xDCF7. Where wchar_t is 32 bits, the code point is stored as
// one unit.
std::wstring CodePointText(uint32_t cp) {
    std::wstring out;
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        out += (wchar_t)(0xD800 + ((cp - 0x10000) >> 10));
        out += (wchar_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out += (wchar_t)cp;
    }
    return out;
}
