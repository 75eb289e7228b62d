// Turning and mirroring the finished picture on its way to the encoder. The
// turn copies the decoded pixels into a second ImageRows; the JPEG data is
// never transformed losslessly.
#pragma once

#include "pipeline/image_rows.h"
#include "pipeline/jpeg_library.h"

// The destination size for a rotation of a W x H picture (CW and CCW swap).
void RotatedSize(int rotation, uint32_t width, uint32_t height, uint32_t* outWidth,
                 uint32_t* outHeight);

// Fills the already allocated destination rows from the source rows; the
// source is left unchanged. Gray pictures move one byte per pixel, color
// pictures three, in their order.
void RotateRows(int rotation, bool gray, uint8_t** dst, uint8_t* const* src, uint32_t width,
                uint32_t height);

// Sets the encoder's final picture size, makes the turned copy when the
// rotation needs one, starts the encoder and hands it all rows. The copy is
// made in *turned, which the caller frees if the library fails midway (it is
// freed here on the normal path). Returns false, without starting the
// encoder, when the copy cannot be allocated.
bool WriteRotatedJpeg(j_compress_ptr cinfo, const ImageRows& source, int rotation,
                      ImageRows* turned);
