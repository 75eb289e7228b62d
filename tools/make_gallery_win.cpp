// Writes the gallery pictures of the program's help pages: the built-in
// sample photo rendered by the preview's own code under a set of color
// modes, blurs, vignettes and the outline-and-shadow effect, each saved as a
// JPEG (quality 90) named after its settings.
//
// usage: make_gallery OUTPUT_FOLDER
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/image_rows.h"
#include "pipeline/jpeg_encode.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "ui/preview_win.h"

namespace {

// One gallery picture: the output file name and the change applied to freshly reset settings.
struct Shot {
    const wchar_t* file;
    std::function<void(EffectSettings&)> set;
};

// Converts a bottom-up BGR buffer, as GetDIBits fills it, into top-down RGB rows for the encoder;
// with side 220, output row 0 reads source row 219.
bool WriteJpeg(const std::wstring& path, const std::vector<uint8_t>& bottomUpBgr, int side) {
    ImageRows image;
    if (AllocateImageRows(&image, side, side, 3) != RowsAllocation::kOk) return false;
    // Frees the allocated rows on every return path.
    ImageRowsHolder holder(&image);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const uint8_t* s = &bottomUpBgr[((side - 1 - y) * side + x) * 3];
            uint8_t* d = image.rows[y] + x * 3;
            // Swaps blue and red, since byte 2 of each DIB pixel is red.
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    plat::File file = plat::CreateForWriting(path);
    std::string message;
    // Fails if the file cannot be opened or the encoder returns anything but kOk; the encoder's
    // message is discarded.
    return file.IsOpen() && EncodeJpeg(&file, image, 90, 0, &message) == EncodeStatus::kOk;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Exit codes: 2 for wrong usage, 1 for a missing sample or a failed write, 0 once every
    // picture is written.
    if (argc != 2) {
        fwprintf(stderr, L"usage: make_gallery OUTPUT_FOLDER\n");
        return 2;
    }
    // Width and height 0 load the bitmap at its own size from this program's resources.
    HBITMAP sample = (HBITMAP)LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SAMPLE),
                                         IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    if (!sample) return 1;
    const int side = 220;
    BITMAPINFO info{};
    // A positive height makes GetDIBits return bottom-up rows. Each row is 220 * 3 = 660 bytes, a
    // multiple of 4, so DWORD row padding adds nothing and the side * side * 3 vector fits
    // exactly; with a row size that is not a multiple of 4, padding would make the rows longer
    // than this layout.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, side, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> pixels(side * side * 3), gray(side * side), out(side * side * 3);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, sample, 0, side, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(sample);
    // A one-byte-per-pixel gray copy, the weighted sum of red (byte 2), green (byte 1) and blue
    // (byte 0), used only for grayscale shots.
    for (int i = 0; i < side * side; i++)
        gray[i] =
            (uint8_t)(pixels[3 * i + 2] * 0.29899999499320984 +
                      pixels[3 * i + 1] * 0.5870000123977661 + pixels[3 * i] * 0.11400000005960464);

    const Shot shots[] = {
        {L"gallery_original.jpg", [](EffectSettings&) {}},
        {L"gallery_vivid4.jpg", [](EffectSettings& s) { s.output.colorMode = kColorVivid4; }},
        {L"gallery_fade2.jpg", [](EffectSettings& s) { s.output.colorMode = kColorFade2; }},
        {L"gallery_natural_sepia.jpg",
         [](EffectSettings& s) { s.output.colorMode = kColorNaturalSepia; }},
        {L"gallery_blue_sepia.jpg",
         [](EffectSettings& s) { s.output.colorMode = kColorBlueSepia; }},
        {L"gallery_mono_color.jpg",
         [](EffectSettings& s) {
             s.output.colorMode = kColorMonoColor;
             s.output.monoColor = 0x6B8E23;
         }},
        {L"gallery_negative.jpg", [](EffectSettings& s) { s.output.colorMode = kColorNegative; }},
        {L"gallery_grayscale_auto.jpg",
         [](EffectSettings& s) {
             s.output.colorMode = kColorGrayscale;
             s.output.contrast = kContrastAuto;
         }},
        {L"gallery_soft_focus.jpg", [](EffectSettings& s) { s.output.blur = kBlurSoftFocus; }},
        {L"gallery_strong_blur.jpg", [](EffectSettings& s) { s.output.blur = kBlurStrong; }},
        {L"gallery_vignette_white_frame.jpg",
         [](EffectSettings& s) {
             s.output.vignetteOn = 1;
             s.output.vignetteColor = 0xFFFFFF;
             s.output.vignetteShape = kVignetteFrame;
         }},
        {L"gallery_vignette_black_ellipse.jpg",
         [](EffectSettings& s) {
             s.output.vignetteOn = 1;
             s.output.vignetteColor = 0;
             s.output.vignetteShape = kVignetteInnerEllipse;
             s.output.vignetteThickness = kVignetteThick;
         }},
        {L"gallery_outline_shadow.jpg",
         [](EffectSettings& s) { s.output.specialEffect = kSpecialOutlineShadow; }},
        {L"gallery_outline_shadow_colors.jpg",
         [](EffectSettings& s) {
             s.output.specialEffect = kSpecialOutlineShadow;
             s.outlineShadow.backgroundKind = kChoiceCustom;
             s.outlineShadow.backgroundColor = 0xD8F0FF;
             s.outlineShadow.shadowKind = kChoiceCustom;
             s.outlineShadow.shadowColor = 0x8C5A2E;
         }},
    };
    for (const Shot& shot : shots) {
        // Each shot starts from reset settings, so nothing set for one picture carries over into
        // the next.
        EffectSettings settings{kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
        ResetOutputOptions(&settings.output);
        ResetOutlineShadowSettings(&settings.outlineShadow);
        shot.set(settings);
        // Grayscale is rendered from the one-channel copy into a one-channel buffer, then copied
        // into all three channels, so WriteJpeg gets the same layout as in the other modes.
        if (settings.output.colorMode == kColorGrayscale) {
            std::vector<uint8_t> work(side * side);
            RenderPreview(side, gray.data(), work.data(), side, settings);
            for (int i = 0; i < side * side; i++)
                out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = work[i];
        } else {
            RenderPreview(side, pixels.data(), out.data(), side, settings);
        }
        std::wstring path = std::wstring(argv[1]) + L"\\" + shot.file;
        // The first write that fails stops the whole run with exit code 1.
        if (!WriteJpeg(path, out, side)) {
            fwprintf(stderr, L"cannot write %ls\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
