/*
 * Gives the fuzz targets a folder of this process's own under the system temp directory, created
 * on the first FuzzScratchFolder call through a function-local static and removed with its
 * contents when that static is destroyed at normal exit. The other helpers write and read whole
 * files, test whether a folder is empty, and report a failed property by printing it and aborting
 * so the fuzzer keeps the input.
 */
#include "tests/fuzz/fuzz_scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "platform/platform.h"

namespace {

struct Scratch {
    std::filesystem::path folder;
    Scratch() {
        folder =
            std::filesystem::temp_directory_path() / ("vr-fuzz-" + std::to_string((long)getpid()));
        std::filesystem::create_directories(folder);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

const std::wstring& FuzzScratchFolder() {
    static Scratch scratch;
    static const std::wstring folder = plat::DecodeUtf8(scratch.folder.string());
    return folder;
}

bool WriteFuzzFile(const std::wstring& path, const uint8_t* data, size_t size) {
    plat::File file = plat::CreateForWriting(path);
    return file.IsOpen() && file.Write(data, size) == size;
}

std::string ReadFuzzFile(const std::wstring& path) {
    std::ifstream in(plat::EncodeUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FolderIsEmpty(const std::wstring& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(plat::EncodeUtf8(folder), error);
    return error || entries == std::filesystem::directory_iterator();
}

void FuzzPropertyFailed(const char* what) {
    fprintf(stderr, "fuzz property failed: %s\n", what);
    abort();
}
