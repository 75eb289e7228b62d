// Shared pieces of the kernel benchmarks: the camera-like photos made by
// bench/make-bench-photos.sh, and a 12-megapixel picture decoded from one of
// them, color and gray, with a row table like the program's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where make-bench-photos.sh puts the photos:
// ${VR_CACHE_DIR:-$HOME/.cache/vantor-resize}/bench-photos.
std::string BenchPhotoPath12MP();
std::string BenchPhotoPath24MP();

struct BenchPicture {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;

    void SetSize(int w, int h, int c);
    // Copies another picture's pixels into this one (same size).
    void CopyPixels(const BenchPicture& from);
};

// Decodes a JPEG file at 1/1, as color or as gray. False on any failure.
bool DecodeBenchJpeg(const std::string& path, bool gray, BenchPicture* picture);

// The 12-megapixel photo, decoded once per process. Exits with a message
// when the photo is missing (run bench/make-bench-photos.sh first).
const BenchPicture& BenchPicture12MP(bool gray);
