// Helpers shared by the tests: where fixtures are, a scratch folder per test,
// small pictures drawn by the test itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/kernel_dispatch.h"

// A fixture under tests/data, as a path the platform layer opens.
std::wstring TestDataPath(const std::wstring& name);

// A new, empty scratch folder for one test (removed and made again).
std::wstring MakeScratchFolder(const std::wstring& name);

// Joins a folder and a name with the platform's separator.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// One code point as wchar_t text: a surrogate pair where wchar_t is 16 bits.
std::wstring CodePointText(uint32_t codePoint);

// Whole-file read and write through the platform layer.
std::string ReadWholeFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

struct TestPicture;

// Encodes a test picture to JPEG bytes with the library directly (not
// through the program's own code), for fixtures a test builds itself.
// channels 1 is gray, 3 RGB, 4 CMYK (written as Adobe applications do,
// inverted, with the Adobe marker, unless adobeCmyk is false: then plain,
// ink as given and no marker); any other count is written as components of
// no known color space.
std::string EncodeJpegInMemory(const TestPicture& picture, int quality, bool progressive = false,
                               bool adobeCmyk = true);

// A picture held as one block, with a row table over it, for effect tests.
struct TestPicture {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;

    TestPicture(int w, int h, int c);
    TestPicture(const TestPicture& other);
    TestPicture& operator=(const TestPicture&) = delete;
    uint8_t* At(int x, int y) { return rows[y] + (size_t)x * channels; }
    uint8_t** Rows() { return rows.data(); }
    bool operator==(const TestPicture& o) const { return pixels == o.pixels; }
    // Fills with a repeatable pseudo-random pattern.
    void FillRandom(uint32_t seed);
};

// A suite whose tests run once with each build of the pixel kernels, named
// ".../Baseline" and ".../Avx2"; the AVX2 run is skipped where the program
// has no AVX2 build or the processor cannot run it. Derive the suite from
// it, write TEST_P, and instantiate with VR_TEST_EACH_KERNEL_BUILD.
class KernelBuildTest : public ::testing::TestWithParam<KernelBuild> {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::string KernelBuildName(const ::testing::TestParamInfo<KernelBuild>& info);

#define VR_TEST_EACH_KERNEL_BUILD(suite) \
    INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(kBaseline, kAvx2), KernelBuildName)
