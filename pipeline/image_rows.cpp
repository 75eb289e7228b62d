#include "pipeline/image_rows.h"

#include <cstdlib>

namespace {

// width * height of items of a given size, or SIZE_MAX when it overflows, so
// that the allocation fails instead of returning a short block.
size_t CheckedBytes(uint64_t count, uint64_t itemSize) {
    if (itemSize != 0 && count > SIZE_MAX / itemSize) return SIZE_MAX;
    return (size_t)(count * itemSize);
}

}  // namespace

RowsAllocation AllocateImageRows(ImageRows* image, uint32_t width, uint32_t height,
                                 int bytesPerPixel) {
    *image = ImageRows();
    // The table size is kept to 32 bits, as is the row size.
    uint64_t tableBytes = (uint64_t)height * sizeof(uint8_t*);
    size_t tableSize = tableBytes > 0xFFFFFFFFull ? SIZE_MAX : (size_t)tableBytes;
    uint8_t** rows = (uint8_t**)malloc(tableSize == 0 ? 1 : tableSize);
    if (!rows) return RowsAllocation::kTableFailed;

    uint64_t rowBytes64 = (uint64_t)width * (uint64_t)(bytesPerPixel > 0 ? bytesPerPixel : 0);
    size_t rowBytes = rowBytes64 > 0xFFFFFFFFull ? SIZE_MAX : CheckedBytes(width, bytesPerPixel);
    for (uint32_t i = 0; i < height; ++i) {
        rows[i] = (uint8_t*)malloc(rowBytes == 0 ? 1 : rowBytes);
        if (!rows[i]) {
            for (uint32_t j = i; j-- > 0;) free(rows[j]);
            free(rows);
            return RowsAllocation::kRowFailed;
        }
    }
    image->rows = rows;
    image->width = width;
    image->height = height;
    image->bytesPerPixel = bytesPerPixel;
    return RowsAllocation::kOk;
}

void FreeImageRows(ImageRows* image) {
    if (image->rows) {
        // In the order they were made: each row joins the free block the row
        // before it left, and the memory goes back in one piece rather than
        // row by row.
        for (uint32_t i = 0; i < image->height; ++i) free(image->rows[i]);
        free(image->rows);
    }
    *image = ImageRows();
}
