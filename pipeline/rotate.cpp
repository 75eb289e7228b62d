#include "pipeline/rotate.h"

#include <algorithm>
#include <cstring>

#include "options/output_options.h"

namespace {

template <int C>
void CopyPixel(uint8_t* dst, const uint8_t* src) {
    for (int k = 0; k < C; ++k) dst[k] = src[k];
}

// The quarter turns and the transposes read the source down its columns.
// Done a destination row at a time, that touches every source row (each its
// own block) for every row written, which defeats the caches and the page
// tables on a camera-sized picture. Square tiles keep the pieces of the
// rows being read and written in the first-level cache. Destination
// (x', y') takes source (y', x'), with x' counted from the source's bottom
// when kFromBottom and y' from its right when kFromRight.
template <int C, bool kFromBottom, bool kFromRight>
void TurnByTiles(uint8_t** dst, uint8_t* const* src, uint32_t w, uint32_t h) {
    constexpr uint32_t kTile = 32;
    for (uint32_t y0 = 0; y0 < w; y0 += kTile) {
        uint32_t y1 = std::min(y0 + kTile, w);
        for (uint32_t x0 = 0; x0 < h; x0 += kTile) {
            uint32_t x1 = std::min(x0 + kTile, h);
            for (uint32_t y = y0; y < y1; ++y) {
                uint8_t* out = dst[y];
                size_t column = (size_t)(kFromRight ? w - 1 - y : y) * C;
                for (uint32_t x = x0; x < x1; ++x)
                    CopyPixel<C>(out + (size_t)x * C, src[kFromBottom ? h - 1 - x : x] + column);
            }
        }
    }
}

template <int C>
void RotatePixels(int rotation, uint8_t** dst, uint8_t* const* src, uint32_t w, uint32_t h) {
    switch (rotation) {
    case kRotateCW:  // destination (x', y') takes source (y', H-1-x')
        TurnByTiles<C, true, false>(dst, src, w, h);
        break;
    case kRotateCCW:  // destination (x', y') takes source (W-1-y', x')
        TurnByTiles<C, false, true>(dst, src, w, h);
        break;
    case kTurnTranspose:  // destination (x', y') takes source (y', x')
        TurnByTiles<C, false, false>(dst, src, w, h);
        break;
    case kTurnTransverse:  // destination (x', y') takes source (W-1-y', H-1-x')
        TurnByTiles<C, true, true>(dst, src, w, h);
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

// A turn as three steps: an optional transpose (x and y trade places), then
// a mirror of the new x, then a mirror of the new y. Composing two turns is
// then a matter of bits: a transpose in the second turn swaps which axis
// the first turn's mirrors act on.
struct TurnSteps {
    bool transpose, mirrorX, mirrorY;
};

constexpr TurnSteps kTurnSteps[kTurnCount] = {
    {false, false, false},  // None
    {true, true, false},    // CW: (x, y) -> (H-1-y, x)
    {true, false, true},    // CCW: (x, y) -> (y, W-1-x)
    {false, true, true},    // 180
    {false, true, false},   // H-Flip
    {false, false, true},   // V-Flip
    {true, false, false},   // Transpose: (x, y) -> (y, x)
    {true, true, true},     // Transverse: (x, y) -> (H-1-y, W-1-x)
};

int TurnOfSteps(TurnSteps steps) {
    for (int turn = 0; turn < kTurnCount; ++turn) {
        const TurnSteps& t = kTurnSteps[turn];
        if (t.transpose == steps.transpose && t.mirrorX == steps.mirrorX &&
            t.mirrorY == steps.mirrorY)
            return turn;
    }
    return kTurnNone;  // not reached: the table holds all eight
}

bool IsTurn(int turn) { return turn >= 0 && turn < kTurnCount; }

}  // namespace

int TurnForOrientation(int orientation) {
    // EXIF 1-8: as stored, mirrored, 180, upside-down mirror, transposed,
    // stored a quarter turn counter-clockwise (shown turned CW), transverse,
    // stored a quarter turn clockwise (shown turned CCW).
    static const int kTurns[9] = {kTurnNone,      kTurnNone, kTurnHFlip,      kTurn180, kTurnVFlip,
                                  kTurnTranspose, kTurnCW,   kTurnTransverse, kTurnCCW};
    return orientation >= 1 && orientation <= 8 ? kTurns[orientation] : kTurnNone;
}

int ComposeTurns(int first, int then) {
    if (!IsTurn(first)) first = kTurnNone;
    if (!IsTurn(then)) then = kTurnNone;
    const TurnSteps& a = kTurnSteps[first];
    const TurnSteps& b = kTurnSteps[then];
    TurnSteps c;
    c.transpose = a.transpose != b.transpose;
    c.mirrorX = (b.transpose ? a.mirrorY : a.mirrorX) != b.mirrorX;
    c.mirrorY = (b.transpose ? a.mirrorX : a.mirrorY) != b.mirrorY;
    return TurnOfSteps(c);
}

int OutputTurn(int orientation, int rotation) {
    return ComposeTurns(TurnForOrientation(orientation), rotation);
}

void RotatedSize(int rotation, uint32_t width, uint32_t height, uint32_t* outWidth,
                 uint32_t* outHeight) {
    bool swap = IsTurn(rotation) && kTurnSteps[rotation].transpose;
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

namespace {

// Starts the encoder and writes the extra markers right after the ones the
// library writes itself.
void StartCompress(j_compress_ptr cinfo, const std::vector<JpegMarker>* markers) {
    jpeg_start_compress(cinfo, TRUE);
    if (!markers) return;
    for (const JpegMarker& m : *markers)
        jpeg_write_marker(cinfo, m.code, m.data.data(), (unsigned)m.data.size());
}

}  // namespace

bool WriteRotatedJpeg(j_compress_ptr cinfo, const ImageRows& source, int rotation,
                      ImageRows* turned, const std::vector<JpegMarker>* markers) {
    uint32_t width, height;
    RotatedSize(rotation, source.width, source.height, &width, &height);
    cinfo->image_width = width;
    cinfo->image_height = height;
#if JPEG_LIB_VERSION >= 70
    cinfo->jpeg_width = width;
    cinfo->jpeg_height = height;
#endif

    if (rotation == kRotateNone) {
        StartCompress(cinfo, markers);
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
    StartCompress(cinfo, markers);
    jpeg_write_scanlines(cinfo, turned->rows, turned->height);
    FreeImageRows(turned);
    return true;
}
