// A folder of this process's own for the fuzz targets' files, made on first
// use and removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder, with no separator at the end.
const std::wstring& FuzzScratchFolder();

// Writes bytes to path, replacing the file; false when it cannot.
bool WriteFuzzFile(const std::wstring& path, const uint8_t* data, size_t size);

// The whole file, or empty when it cannot be read.
std::string ReadFuzzFile(const std::wstring& path);

// True when the folder holds no entry (or cannot be listed).
bool FolderIsEmpty(const std::wstring& folder);

// Ends the process at once, as a sanitizer would, when a property the
// target checks does not hold: the fuzzer keeps the input as a crasher.
[[noreturn]] void FuzzPropertyFailed(const char* what);
