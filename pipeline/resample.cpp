// The resampling is done by stb_image_resize (Debian's libstb-dev), whose
// implementation is compiled here and nowhere else.
//
// Filter: Catmull-Rom. It interpolates (an enlarged picture keeps the
// source's values at the source's pixel centres) and keeps the edges
// sharper than Mitchell's B = C = 1/3, whose slight blur a photo that has
// just been scaled down does not need; its single small negative lobe gives
// a faint edge overshoot, clamped to 0..255, and none of the repeated
// ringing of longer windows.
#include "pipeline/resample.h"

#include <cstring>
#include <memory>
#include <new>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_ASSERT(x) ((void)0)
#include <stb_image_resize.h>

namespace {

std::unique_ptr<uint8_t[]> NewBytes(uint64_t size) {
    if (size == 0 || size > SIZE_MAX) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[(size_t)size]);
}

}  // namespace

bool ResampleRows(const ImageRows& source, ImageRows* target) {
    const int c = source.bytesPerPixel;
    const uint64_t inStride = (uint64_t)source.width * c, outStride = (uint64_t)target->width * c;
    std::unique_ptr<uint8_t[]> in = NewBytes(inStride * source.height);
    std::unique_ptr<uint8_t[]> out = NewBytes(outStride * target->height);
    if (!in || !out) return false;
    for (uint32_t y = 0; y < source.height; ++y)
        memcpy(in.get() + y * inStride, source.rows[y], (size_t)inStride);
    if (!stbir_resize_uint8_generic(in.get(), (int)source.width, (int)source.height,
                                    (int)inStride, out.get(), (int)target->width,
                                    (int)target->height, (int)outStride, c,
                                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                    STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr))  // values as they are
        return false;
    for (uint32_t y = 0; y < target->height; ++y)
        memcpy(target->rows[y], out.get() + y * outStride, (size_t)outStride);
    return true;
}
