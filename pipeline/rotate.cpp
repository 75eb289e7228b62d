#include "pipeline/rotate.h"

#include <cstring>

#include "options/output_options.h"

namespace {

template <int C>
void CopyPixel(uint8_t* dst, const uint8_t* src) {
    for (int k = 0; k < C; ++k) dst[k] = src[k];
}

template <int C>
void RotatePixels(int rotation, uint8_t** dst, uint8_t* const* src, uint32_t w, uint32_t h) {
    switch (rotation) {
        case kRotateCW:  // destination (x', y') takes source (y', H-1-x')
            for (uint32_t y = 0; y < w; ++y)
                for (uint32_t x = 0; x < h; ++x)
                    CopyPixel<C>(dst[y] + (size_t)x * C, src[h - 1 - x] + (size_t)y * C);
            break;
        case kRotateCCW:  // destination (x', y') takes source (W-1-y', x')
            for (uint32_t y = 0; y < w; ++y)
                for (uint32_t x = 0; x < h; ++x)
                    CopyPixel<C>(dst[y] + (size_t)x * C, src[x] + (size_t)(w - 1 - y) * C);
            break;
        case kRotate180:
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    CopyPixel<C>(dst[y] + (size_t)x * C, src[h - 1 - y] + (size_t)(w - 1 - x) * C);
            break;
        case kRotateHFlip:
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    CopyPixel<C>(dst[y] + (size_t)x * C, src[y] + (size_t)(w - 1 - x) * C);
            break;
        case kRotateVFlip:
            for (uint32_t y = 0; y < h; ++y) memcpy(dst[y], src[h - 1 - y], (size_t)w * C);
            break;
        default:
            for (uint32_t y = 0; y < h; ++y) memcpy(dst[y], src[y], (size_t)w * C);
            break;
    }
}

}  // namespace

void RotatedSize(int rotation, uint32_t width, uint32_t height, uint32_t* outWidth,
                 uint32_t* outHeight) {
    bool swap = rotation == kRotateCW || rotation == kRotateCCW;
    *outWidth = swap ? height : width;
    *outHeight = swap ? width : height;
}

void RotateRows(int rotation, bool gray, uint8_t** dst, uint8_t* const* src, uint32_t width,
                uint32_t height) {
    if (gray)
        RotatePixels<1>(rotation, dst, src, width, height);
    else
        RotatePixels<3>(rotation, dst, src, width, height);
}

bool WriteRotatedJpeg(j_compress_ptr cinfo, const ImageRows& source, int rotation,
                      ImageRows* turned) {
    uint32_t width, height;
    RotatedSize(rotation, source.width, source.height, &width, &height);
    cinfo->image_width = width;
    cinfo->image_height = height;
#if JPEG_LIB_VERSION >= 70
    cinfo->jpeg_width = width;
    cinfo->jpeg_height = height;
#endif

    if (rotation == kRotateNone) {
        jpeg_start_compress(cinfo, TRUE);
        jpeg_write_scanlines(cinfo, source.rows, source.height);
        return true;
    }

    // Rows of the copy are made from the last one up; a table of 2^30 rows or
    // more is a request that must fail.
    if (height >= (1u << 30)) return false;
    if (AllocateImageRows(turned, width, height, source.bytesPerPixel) != RowsAllocation::kOk)
        return false;
    RotateRows(rotation, source.bytesPerPixel == 1, turned->rows, source.rows, source.width,
               source.height);
    jpeg_start_compress(cinfo, TRUE);
    jpeg_write_scanlines(cinfo, turned->rows, turned->height);
    FreeImageRows(turned);
    return true;
}
