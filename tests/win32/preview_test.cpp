// The preview against the core's own chain: the bitmap the window shows
// must hold, byte for byte, the sample run through the same effects.
#include <windows.h>

#include <cstring>
#include <functional>
#include <vector>

#include "effects/color_mode.h"
#include "pipeline/effect_chain.h"
#include "pipeline/rotate.h"
#include "resources/resource_ids.h"
#include "tests/win32/ui_harness_win.h"
#include "ui/app_state_win.h"
#include "ui/preview_win.h"

namespace {

// Checks the preview bitmap against a reference made by running the sample bitmap through the
// core's effect chain and rotation. It then checks which setting changes lead to a new render, and
// how the large and compact views draw the render on screen. Both bitmaps are read through
// ReadRgb, which assumes a square kSide pixels wide. Each case sets the live settings, repaints
// the main window synchronously and compares the two byte vectors as a whole.
constexpr int kSide = 220;

// A bitmap's pixels as top-row-first red, green, blue.
std::vector<uint8_t> ReadRgb(HBITMAP bitmap) {
    BITMAPINFO info{};
    // A positive height asks for a bottom-up 24-bit DIB: rows are stored last first, and pixels as
    // blue, green, red. A row of 220 pixels takes 660 bytes, already a multiple of 4, so no row
    // padding upsets the index arithmetic.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bottomUp(kSide * kSide * 3);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, kSide, bottomUp.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> rgb(bottomUp.size());
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
            // Row y of the result comes from stored row kSide-1-y; y=0 reads the last stored row.
            const uint8_t* s = &bottomUp[((kSide - 1 - y) * kSide + x) * 3];
            uint8_t* d = &rgb[(y * kSide + x) * 3];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    return rgb;
}

// The sample run through the core's chain and turn, as the preview should
// show it.
std::vector<uint8_t> Reference(EffectSettings settings) {
    HBITMAP sample = (HBITMAP)LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SAMPLE),
                                         IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    std::vector<uint8_t> rgb = ReadRgb(sample);
    DeleteObject(sample);
    // Grayscale runs the chain on one luminance byte per pixel; every other mode runs it on three
    // bytes.
    const bool gray = settings.output.colorMode == kColorGrayscale;
    const int channels = gray ? 1 : 3;
    std::vector<uint8_t> picture(kSide * kSide * channels);
    if (gray)
        for (int i = 0; i < kSide * kSide; i++)
            picture[i] = (uint8_t)MonoLuminance(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    else
        picture = rgb;
    // Row pointers into picture, the form that both the chain and RotateRows take.
    std::vector<uint8_t*> rows(kSide);
    for (int y = 0; y < kSide; y++) rows[y] = &picture[y * kSide * channels];
    EffectWorkspace workspace;
    // The chain edits picture in place through rows.
    ApplyEffectChain(rows.data(), kSide, kSide, gray, &settings, &workspace, 0);

    // RotateRows reads rows, the processed picture, and writes into turned. Width and height are
    // equal, so turning keeps 220 by 220. With no rotation, turned stays the plain copy.
    std::vector<uint8_t> turned = picture;
    if (settings.output.rotation != kRotateNone) {
        std::vector<uint8_t*> out(kSide);
        for (int y = 0; y < kSide; y++) out[y] = &turned[y * kSide * channels];
        RotateRows(settings.output.rotation, gray, out.data(), rows.data(), kSide, kSide);
    }
    if (!gray) return turned;
    std::vector<uint8_t> expanded(kSide * kSide * 3);
    // Each gray byte is spread to three equal channels, matching the 24-bit read of the preview.
    for (int i = 0; i < kSide * kSide; i++) memset(&expanded[3 * i], turned[i], 3);
    return expanded;
}

class PreviewTest : public MainWindowTest {
protected:
    // Invalidating and then calling UpdateWindow makes WM_PAINT run before Repaint returns, so the
    // preview is current for the read that follows.
    void Repaint() {
        InvalidateRect(window_, nullptr, FALSE);
        UpdateWindow(window_);
    }
};

TEST_F(PreviewTest, RenderEqualsTheCoreChainOnTheSample) {
    StartWindow();
    struct Case {
        const char* name;
        std::function<void(EffectSettings&)> set;
    } cases[] = {
        {"defaults", [](EffectSettings&) {}},
        {"negative", [](EffectSettings& s) { s.output.colorMode = kColorNegative; }},
        {"grayscale auto",
         [](EffectSettings& s) {
             s.output.colorMode = kColorGrayscale;
             s.output.contrast = kContrastAuto;
         }},
        {"strong blur", [](EffectSettings& s) { s.output.blur = kBlurStrong; }},
        {"frame vignette",
         [](EffectSettings& s) {
             s.output.vignetteOn = 1;
             s.output.vignetteColor = 0x2040C0;
             s.output.vignetteShape = kVignetteFrame;
             s.output.vignetteThickness = kVignetteThick;
         }},
        {"clockwise", [](EffectSettings& s) { s.output.rotation = kRotateCW; }},
        {"gray vignette and flip",
         [](EffectSettings& s) {
             s.output.colorMode = kColorGrayscale;
             s.output.vignetteOn = 1;
             s.output.vignetteShape = kVignetteInnerEllipse;
             s.output.rotation = kRotateHFlip;
         }},
        {"outline and shadow, fixed colors",
         [](EffectSettings& s) {
             s.output.specialEffect = kSpecialOutlineShadow;
             s.output.blur = kBlurLight;
             s.outlineShadow.backgroundKind = kChoiceCustom;
             s.outlineShadow.backgroundColor = 0xE0F0FF;
             s.outlineShadow.outlineKind = kChoiceBlack;
             s.outlineShadow.shadowKind = kChoiceCustom;
             s.outlineShadow.shadowColor = 0x806040;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the current output record reset to defaults, the default
        // outline-and-shadow record and a value-initialized third part, so no case carries
        // settings over from the one before.
        EffectSettings settings{LiveSettings().output, kLoadOutlineShadowSettings, {}};
        ResetOutputOptions(&settings.output);
        c.set(settings);
        // The live settings drive the window's render, and the same copy drives the reference.
        LiveSettings() = settings;
        Repaint();
        EXPECT_TRUE(ReadRgb(PreviewBitmap()) == Reference(settings));
    }
}

TEST_F(PreviewTest, OnlySettingsThatShowCauseARender) {
    StartWindow();
    Repaint();
    unsigned renders = PreviewRenderCount();
    std::vector<uint8_t> shown = ReadRgb(PreviewBitmap());

    // Scale, quality and the view size do not re-render.
    LiveSettings().output.scaleIndex = 3;
    LiveSettings().output.qualityIndex = 7;
    Repaint();
    SendMessageW(window_, WM_COMMAND, IDM_VIEW_COMPACT, 0);
    Repaint();
    SendMessageW(window_, WM_COMMAND, IDM_VIEW_LARGE, 0);
    Repaint();
    // No render through all three repaints and both view changes.
    EXPECT_EQ(PreviewRenderCount(), renders);
    EXPECT_TRUE(ReadRgb(PreviewBitmap()) == shown);

    // The mono color re-renders even while another color mode is chosen.
    LiveSettings().output.monoColor ^= 0x010101;
    // XOR with 0x010101 flips the low bit of every byte, so the color really differs and exactly
    // one render follows.
    Repaint();
    EXPECT_EQ(PreviewRenderCount(), renders + 1);
    // The outline-and-shadow settings count as showing too: one more render.
    LiveSettings().outlineShadow.shadowLevel++;
    Repaint();
    EXPECT_EQ(PreviewRenderCount(), renders + 2);
}

TEST_F(PreviewTest, LargeViewShowsTheRenderDoubledAndCompactOneToOne) {
    StartWindow();
    LiveSettings().output.colorMode = kColorSepia3;
    // The window starts in the large view, where each render pixel covers a 2x2 block of the
    // client area.
    Repaint();
    std::vector<uint8_t> rgb = ReadRgb(PreviewBitmap());
    HDC dc = GetDC(window_);
    // (219,219) is the last pixel, drawn from (438,438) to (439,439).
    for (auto [x, y] : {std::pair{10, 20}, std::pair{200, 150}, std::pair{219, 219}}) {
        COLORREF expected = RGB(rgb[(y * kSide + x) * 3], rgb[(y * kSide + x) * 3 + 1],
                                rgb[(y * kSide + x) * 3 + 2]);
        EXPECT_EQ(GetPixel(dc, 2 * x, 2 * y), expected);
        EXPECT_EQ(GetPixel(dc, 2 * x + 1, 2 * y + 1), expected);
    }
    ReleaseDC(window_, dc);
    // The compact view draws one to one: render pixel (200,150) sits at client point (200,150).
    SendMessageW(window_, WM_COMMAND, IDM_VIEW_COMPACT, 0);
    UpdateWindow(window_);
    dc = GetDC(window_);
    EXPECT_EQ(GetPixel(dc, 200, 150),
              RGB(rgb[(150 * kSide + 200) * 3], rgb[(150 * kSide + 200) * 3 + 1],
                  rgb[(150 * kSide + 200) * 3 + 2]));
    ReleaseDC(window_, dc);
}

}  // namespace
