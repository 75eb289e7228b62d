/*
 * Renders and shows the preview picture. The sample bitmap's pixels and their gray levels are read
 * once into buffers kept in one file-scope PreviewState. The effect chain runs on a copy only when
 * a setting that shows in the picture differs from the last render, or when a render is pending.
 * The result is written back into the same bitmap and blitted either 1:1 or doubled. Grayscale
 * works on one byte per pixel, and each byte is spread to three before the write-back.
 */
#include "ui/preview_win.h"

#include <cstring>
#include <memory>
#include <new>

#include "effects/color_mode.h"
#include "pipeline/effect_chain.h"
#include "pipeline/rotate.h"
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/win_handles_win.h"

namespace {

using Buffer = std::unique_ptr<uint8_t[]>;

struct PreviewState {
    ScopedGdiObject<HBITMAP> sampleBitmap;  // the sample; after a render, the result
    Buffer samplePixels;  // the sample as bottom-up blue-green-red rows, read once
    Buffer graySample;    // its gray levels, same pixel order
    Buffer grayWork;      // the gray picture while the effects run on it
    Buffer outputPixels;  // the rendered picture in the bitmap's layout
    // PaintPreview compares lastDrawn with the live settings to decide whether to render;
    // renderPending forces a render even when the two are equal.
    EffectSettings lastDrawn{};
    bool renderPending = false;
    EffectWorkspace workspace;  // the preview's own, never shared with a run
    // Counts every RenderPreview call, including renders where the row table could not be
    // allocated.
    unsigned renderCount = 0;
};

PreviewState g_preview;

// Returns null instead of throwing when memory runs out; each caller here checks for null before
// using the buffer.
Buffer Allocate(size_t size) { return Buffer(new (std::nothrow) uint8_t[size]); }

// With 24 bits per pixel and BI_RGB, each row holds three bytes per pixel, padded to a multiple of
// four bytes.
BITMAPINFO DibHeader(int width, int height, WORD planes) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up rows
    info.bmiHeader.biPlanes = planes;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Swaps bytes 0 and 2 of each three-byte pixel, so blue-green-red 10,20,30 becomes 30,20,10.
// RenderPreview calls it twice, so the effects see red first and the bitmap gets its own order
// back.
void SwapRedBlue(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; i++) {
        uint8_t t = pixels[3 * i];
        pixels[3 * i] = pixels[3 * i + 2];
        pixels[3 * i + 2] = t;
    }
}

// Turns the square picture in place through a copy; a copy that cannot be
// made leaves it unturned.
void RotateInPlace(uint8_t** rows, int width, int height, bool gray, int rotation) {
    // For the 220-pixel sample in color, this is 660 bytes per row. The copy keeps a snapshot of
    // every row, so RotateRows is handed both the picture and its unchanged copy.
    size_t rowBytes = (size_t)width * (gray ? 1 : 3);
    Buffer copy = Allocate(rowBytes * (size_t)height);
    std::unique_ptr<uint8_t*[]> copyRows(new (std::nothrow) uint8_t*[height]);
    if (!copy || !copyRows) return;
    for (int y = 0; y < height; y++) {
        copyRows[y] = copy.get() + rowBytes * (size_t)y;
        memcpy(copyRows[y], rows[y], rowBytes);
    }
    RotateRows(rotation, gray, rows, copyRows.get(), (uint32_t)width, (uint32_t)height);
}

}  // namespace

bool PreviewSettingsChanged(const EffectSettings& live, const EffectSettings& last) {
    const OutputOptions& a = live.output;
    const OutputOptions& b = last.output;
    return a.contrast != b.contrast || a.colorMode != b.colorMode || a.monoColor != b.monoColor ||
           a.rotation != b.rotation || a.blur != b.blur || a.vignetteOn != b.vignetteOn ||
           a.vignetteColor != b.vignetteColor || a.vignetteShape != b.vignetteShape ||
           a.vignetteThickness != b.vignetteThickness || a.specialEffect != b.specialEffect ||
           !(live.outlineShadow == last.outlineShadow);
}

void ReleasePreviewBuffers() {
    g_preview.samplePixels.reset();
    g_preview.graySample.reset();
    g_preview.grayWork.reset();
    g_preview.outputPixels.reset();
}

// Setting lastDrawn to the live settings would, on its own, skip the first render, so
// renderPending asks for one. The buffers are freed so the next paint reads them from the newly
// loaded bitmap.
void InitPreview(HINSTANCE instance) {
    g_preview.sampleBitmap.Reset((HBITMAP)LoadImageW(instance, MAKEINTRESOURCEW(IDB_SAMPLE),
                                                     IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    g_preview.lastDrawn = LiveSettings();
    g_preview.renderPending = true;
    ReleasePreviewBuffers();
}

void DestroyPreview() {
    g_preview.sampleBitmap.Reset();
    ReleasePreviewBuffers();
    g_preview.workspace.Release();
}

// The settings are taken by value, so the chain gets a pointer to this call's own copy. If the row
// table cannot be allocated, destination ends as an unchanged copy of source, because the two
// swaps cancel out.
void RenderPreview(int height, const uint8_t* source, uint8_t* destination, int width,
                   EffectSettings settings) {
    const bool gray = settings.output.colorMode == kColorGrayscale;
    const int bytesPerPixel = gray ? 1 : 3;
    const size_t pixelCount = (size_t)width * (size_t)height;
    memcpy(destination, source, pixelCount * bytesPerPixel);
    if (!gray) SwapRedBlue(destination, pixelCount);

    // The bitmap's rows run bottom-up; the effects want the top row first.
    std::unique_ptr<uint8_t*[]> rows(new (std::nothrow) uint8_t*[height]);
    if (rows) {
        for (int i = 0; i < height; i++)
            rows[i] = destination + (size_t)(height - 1 - i) * (size_t)width * bytesPerPixel;
        ApplyEffectChain(rows.get(), width, height, gray, &settings, &g_preview.workspace,
                         (uint32_t)GetTickCount());
        // The rotation runs only on a square picture, since the turned rows must fit the same
        // table.
        if (settings.output.rotation != kRotateNone && width == height)
            RotateInPlace(rows.get(), width, height, gray, settings.output.rotation);
    }
    if (!gray) SwapRedBlue(destination, pixelCount);
    g_preview.renderCount++;
}

void PaintPreview(HDC dc, bool compactView) {
    PreviewState& p = g_preview;
    if (!p.sampleBitmap) return;
    ScopedMemoryDC memory(dc);
    if (!memory) return;
    BITMAP bitmap{};
    GetObjectW(p.sampleBitmap.Get(), sizeof bitmap, &bitmap);
    const int width = bitmap.bmWidth, height = bitmap.bmHeight;
    const size_t pixelCount = (size_t)width * (size_t)height;

    // The bitmap's pixels are read and written through a 24-bit header while
    // it is not selected into any context; only the blit selects it.
    BITMAPINFO info = DibHeader(width, height, bitmap.bmPlanes);
    // GetDIBits called with null bits only fills in the header, including biSizeImage. For width
    // 220, a row is 660 bytes, already a multiple of four, so the size is 145200. For width 221,
    // each row is padded from 663 to 664 bytes, the sizes differ, and the bitmap is shown as it
    // is.
    BITMAPINFO sizeQuery = info;
    GetDIBits(memory.Get(), p.sampleBitmap.Get(), 0, (UINT)height, nullptr, &sizeQuery,
              DIB_RGB_COLORS);
    // Rows whose 24-bit length is not a multiple of four bytes would carry
    // padding the chain does not expect: such a bitmap is shown as it is.
    if (width > 0 && height > 0 && sizeQuery.bmiHeader.biSizeImage == pixelCount * 3) {
        // Read only while the buffer is empty. After a render the bitmap holds the result, so a
        // fresh read gets the sample only after InitPreview reloads it.
        if (!p.samplePixels) {
            p.samplePixels = Allocate(pixelCount * 3);
            if (p.samplePixels) {
                GetDIBits(memory.Get(), p.sampleBitmap.Get(), 0, (UINT)height, p.samplePixels.get(),
                          &info, DIB_RGB_COLORS);
                if (!p.graySample) {
                    p.graySample = Allocate(pixelCount);
                    if (p.graySample) {
                        const uint8_t* s = p.samplePixels.get();
                        // MonoLuminance takes red, green and blue, which in blue-green-red storage
                        // are bytes 2, 1 and 0.
                        for (size_t i = 0; i < pixelCount; i++)
                            p.graySample[i] =
                                (uint8_t)MonoLuminance(s[3 * i + 2], s[3 * i + 1], s[3 * i]);
                    }
                }
            }
        }
        if (!p.grayWork) p.grayWork = Allocate(pixelCount);
        if (!p.outputPixels) p.outputPixels = Allocate(pixelCount * 3);

        const EffectSettings& live = LiveSettings();
        if (PreviewSettingsChanged(live, p.lastDrawn) || p.renderPending) {
            p.lastDrawn = live;
            p.renderPending = false;
            bool rendered = false;
            if (live.output.colorMode != kColorGrayscale) {
                if (p.samplePixels && p.outputPixels) {
                    RenderPreview(height, p.samplePixels.get(), p.outputPixels.get(), width, live);
                    rendered = true;
                }
            } else if (p.graySample && p.grayWork && p.outputPixels) {
                // The chain works in grayWork, leaving graySample intact for the next render; each
                // resulting gray byte then fills all three bytes of its output pixel.
                RenderPreview(height, p.graySample.get(), p.grayWork.get(), width, live);
                for (size_t i = 0; i < pixelCount; i++)
                    memset(p.outputPixels.get() + 3 * i, p.grayWork[i], 3);
                rendered = true;
            }
            // The result is stored in the bitmap itself, so a paint with no changed setting only
            // blits what the last render left.
            if (rendered)
                SetDIBits(memory.Get(), p.sampleBitmap.Get(), 0, (UINT)height, p.outputPixels.get(),
                          &info, DIB_RGB_COLORS);
        }
    }

    ScopedSelect selected(memory.Get(), p.sampleBitmap.Get());
    // Large view stretches the 220 x 220 picture to 440 x 440.
    if (compactView)
        BitBlt(dc, 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
    else
        StretchBlt(dc, 0, 0, 2 * width, 2 * height, memory.Get(), 0, 0, width, height, SRCCOPY);
}

HBITMAP PreviewBitmap() { return g_preview.sampleBitmap.Get(); }

unsigned PreviewRenderCount() { return g_preview.renderCount; }
