// Turning and mirroring the finished picture on its way to the encoder. The
// turn copies the decoded pixels into a second ImageRows; the JPEG data is
// never transformed losslessly.
#pragma once

#include "options/output_options.h"
#include "pipeline/image_rows.h"
#include "pipeline/jpeg_library.h"
#include "pipeline/jpeg_marker.h"

// The eight turns and mirrors of a rectangle. The first six are the user's
// rotations (RotationKind, same values); the two transposes only arise when
// a photo's stored orientation is composed with them. Transpose mirrors
// across the top-left to bottom-right diagonal, Transverse across the other.
enum PictureTurn : int32_t {
    kTurnNone = kRotateNone,
    kTurnCW = kRotateCW,
    kTurnCCW = kRotateCCW,
    kTurn180 = kRotate180,
    kTurnHFlip = kRotateHFlip,
    kTurnVFlip = kRotateVFlip,
    kTurnTranspose = 6,
    kTurnTransverse = 7,
    kTurnCount = 8
};

// The turn that shows a picture stored with this EXIF Orientation (1-8)
// upright; any other value is taken as 1 (no turn).
int TurnForOrientation(int orientation);

// The single turn that does `first` and then `then`.
int ComposeTurns(int first, int then);

// The turn that the output is written with: the photo's stored orientation
// first, so that the user's rotation applies to the picture as it is shown.
// The output's size is RotatedSize of this turn.
int OutputTurn(int orientation, int rotation);

// The destination size for a turn of a W x H picture (the quarter turns and
// the transposes swap width and height).
void RotatedSize(int rotation, uint32_t width, uint32_t height, uint32_t* outWidth,
                 uint32_t* outHeight);

// Fills the already allocated destination rows from the source rows by any
// PictureTurn; the source is left unchanged. Gray pictures move one byte per pixel, color
// pictures three, in their order.
void RotateRows(int rotation, bool gray, uint8_t** dst, uint8_t* const* src, uint32_t width,
                uint32_t height);

// Sets the encoder's final picture size, makes the turned copy when the
// rotation (any PictureTurn) needs one, starts the encoder, writes the extra
// markers if given (each at most 65533 bytes) and hands it all rows. The copy is
// made in *turned, which the caller frees if the library fails midway (it is
// freed here on the normal path). Returns false, without starting the
// encoder, when the copy cannot be allocated.
bool WriteRotatedJpeg(j_compress_ptr cinfo, const ImageRows& source, int rotation,
                      ImageRows* turned, const std::vector<JpegMarker>* markers = nullptr);
