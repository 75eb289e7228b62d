// ImageRows: the picture every effect works on. A table of row pointers, top
// row first; each row is its own heap block of width * bytesPerPixel bytes
// (red, green, blue, or one gray byte), with no common stride.
//
// Whoever allocates an ImageRows frees it with FreeImageRows: every row
// first, then the table.
#pragma once

#include <cstdint>

struct ImageRows {
    uint8_t** rows = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int bytesPerPixel = 0;
};

enum class RowsAllocation {
    kOk,
    kTableFailed,  // the row table could not be allocated
    kRowFailed,    // a row could not be allocated; nothing is left allocated
};

// Allocates the table and the rows, from the first row down to the last, so
// that the rows follow one another in memory as the passes over the picture
// read them (the processor's prefetching then runs on from one row into the
// next). A size that overflows is turned into a request that fails. On
// failure every block already made is freed again and *image is left empty.
RowsAllocation AllocateImageRows(ImageRows* image, uint32_t width, uint32_t height,
                                 int bytesPerPixel);

// Frees every row, first to last, then the table, and empties *image. Safe
// on an empty one.
void FreeImageRows(ImageRows* image);

// Frees an ImageRows when it goes out of scope.
class ImageRowsHolder {
public:
    explicit ImageRowsHolder(ImageRows* image) : image_(image) {}
    ~ImageRowsHolder() { FreeImageRows(image_); }
    ImageRowsHolder(const ImageRowsHolder&) = delete;
    ImageRowsHolder& operator=(const ImageRowsHolder&) = delete;

private:
    ImageRows* image_;
};
