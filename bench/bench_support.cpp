// Photo paths, the once-decoded 12-megapixel pictures, and the reference
// benchmark: libjpeg-turbo decoding the 12-megapixel photo at 1/1.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace {

// VR_CACHE_DIR is used when it is set and nonempty. Otherwise the folder goes under HOME, or under
// the current folder when HOME is unset.
std::string PhotoFolder() {
    const char* cache = getenv("VR_CACHE_DIR");
    if (cache != nullptr && *cache != '\0') return std::string(cache) + "/bench-photos";
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.cache/vantor-resize/bench-photos";
}

// An empty file counts as a failure. Photo12MPBytes relies on this, because it treats an empty
// vector as not yet read.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes->empty();
}

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg's error_exit must not return. Jumping back to Decode's setjmp lets it destroy the
// decompressor and report false. The cast holds because pub is ErrorManager's first member.
void ErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// Decodes a JPEG held in memory; rows go to `picture` when it is non-null,
// otherwise into one reused row (the decode alone).
bool Decode(const std::vector<uint8_t>& bytes, bool gray, BenchPicture* picture,
            std::vector<uint8_t>* scratchRow) {
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // With JCS_GRAYSCALE libjpeg delivers one channel per pixel, so output_components is 1 for
    // gray and 3 for color.
    info.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    const int channels = info.output_components;
    if (picture != nullptr) {
        picture->SetSize((int)info.output_width, (int)info.output_height, channels);
    } else {
        scratchRow->resize((size_t)info.output_width * channels);
    }
    // The loop reads one scanline per call, either straight into the picture's row table or into
    // the same scratch row each time when only the decode is measured.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            picture != nullptr ? picture->rows[info.output_scanline] : scratchRow->data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

const std::vector<uint8_t>& Photo12MPBytes() {
    static std::vector<uint8_t> bytes;
    // The file is read once per process. A missing or empty photo ends the run with exit code 1.
    if (bytes.empty() && !ReadFile(BenchPhotoPath12MP(), &bytes)) {
        fprintf(stderr, "vr_bench: %s is missing; run bench/make-bench-photos.sh\n",
                BenchPhotoPath12MP().c_str());
        exit(1);
    }
    return bytes;
}

// The reference every effect time is divided by.
void BM_DecodeJpeg12MP(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Photo12MPBytes();
    std::vector<uint8_t> row;
    for (auto _ : state) {
        if (!Decode(bytes, false, nullptr, &row)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_DecodeJpeg12MP)->Unit(benchmark::kMillisecond);

}  // namespace

std::string BenchPhotoPath12MP() { return PhotoFolder() + "/photo-12mp.jpg"; }
std::string BenchPhotoPath24MP() { return PhotoFolder() + "/photo-24mp.jpg"; }

void BenchPicture::SetSize(int w, int h, int c) {
    width = w;
    height = h;
    channels = c;
    // Rows point into pixels, so the table is rebuilt after every assign. For example, w=4 and c=3
    // give a 12-byte stride and rows at offsets 0, 12, 24.
    const size_t stride = (size_t)w * c;
    pixels.assign(stride * h, 0);
    rows.resize(h);
    for (int y = 0; y < h; ++y) rows[y] = pixels.data() + stride * y;
}

void BenchPicture::CopyPixels(const BenchPicture& from) {
    // This copies as many bytes as this picture holds, so from must be at least as large.
    memcpy(pixels.data(), from.pixels.data(), pixels.size());
}

bool DecodeBenchJpeg(const std::string& path, bool gray, BenchPicture* picture) {
    std::vector<uint8_t> bytes;
    return ReadFile(path, &bytes) && Decode(bytes, gray, picture, nullptr);
}

const BenchPicture& BenchPicture12MP(bool gray) {
    // Slot 0 holds color and slot 1 holds gray. Empty pixels mark a slot not yet decoded, and each
    // slot is decoded on its first request.
    static BenchPicture pictures[2];
    BenchPicture& p = pictures[gray ? 1 : 0];
    if (p.pixels.empty() && !Decode(Photo12MPBytes(), gray, &p, nullptr)) {
        fprintf(stderr, "vr_bench: cannot decode %s\n", BenchPhotoPath12MP().c_str());
        exit(1);
    }
    return p;
}
