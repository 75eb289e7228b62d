#include "pipeline/effect_chain.h"

#include "effects/blur.h"
#include "effects/color_mode.h"
#include "effects/contrast.h"
#include "effects/random_colors.h"

namespace {

// The steps after the blur, outline-and-shadow painting and vignette, done
// on each band of rows as soon as the blur has finished it, while the band
// is still in the cache. Both work on each row on its own, so the bytes are
// those of whole passes one after the other.
class PaintAndVignetteRows : public BlurRowSink {
public:
    PaintAndVignetteRows(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                         const EffectSettings& settings, EffectWorkspace* workspace, bool paint,
                         bool vignette)
        : rows_(rows),
          width_(width),
          height_(height),
          gray_(gray),
          blurOn_(blurOn),
          settings_(settings),
          workspace_(workspace),
          paint_(paint),
          vignette_(vignette) {}

    void RowsDone(int first, int end) override {
        if (paint_)
            OutlineShadowPaintRows(rows_, width_, height_, gray_, blurOn_, settings_.outlineShadow,
                                   &workspace_->outlineShadow, first, end);
        if (vignette_)
            BlendVignetteRows(workspace_->vignetteMask, rows_, gray_,
                              settings_.output.vignetteColor, first, end);
    }

private:
    uint8_t** rows_;
    int width_, height_;
    bool gray_, blurOn_;
    const EffectSettings& settings_;
    EffectWorkspace* workspace_;
    bool paint_, vignette_;
};

}  // namespace

void ApplyEffectChain(uint8_t** rows, int width, int height, bool gray, EffectSettings* settings,
                      EffectWorkspace* workspace, uint32_t randomSeed) {
    const OutputOptions& o = settings->output;
    OutlineShadowScratch* scratch = &workspace->outlineShadow;
    // The planes serve one size only: those of an earlier picture go.
    if (scratch->width != width || scratch->height != height) ReleaseOutlineShadowScratch(scratch);
    OutlineShadowSettings* os = &settings->outlineShadow;
    // A gray picture (a gray file, or the Grayscale mode decoded straight to
    // gray) has no colors to change.
    if (!gray && o.colorMode != kColorGrayscale)
        ApplyColorMode(rows, width, height, o.colorMode, o.monoColor);
    ApplyContrast(rows, width, height, gray, o.contrast);
    PickRandomColors(os, randomSeed);
    bool special = o.specialEffect == kSpecialOutlineShadow;
    bool blurOn = o.blur != kBlurNone;
    if (special) OutlineShadowBeforeBlur(rows, width, height, gray, blurOn, *os, scratch);
    // When the outline-and-shadow stage after the blur only paints, it and
    // the vignette follow the blur band by band.
    const bool paintInBands = special && OutlineShadowPaintsOnly(blurOn, *os);
    const bool vignetteInBands = o.vignetteOn && (paintInBands || !special) &&
                                 PrepareVignette(&workspace->vignetteMask, width, height,
                                                 o.vignetteShape, o.vignetteThickness);
    PaintAndVignetteRows inBands(rows, width, height, gray, blurOn, *settings, workspace,
                                 paintInBands, vignetteInBands);
    ApplyBlur(rows, width, height, gray, o.blur,
              paintInBands || vignetteInBands ? &inBands : nullptr);
    if (special && !paintInBands)
        OutlineShadowAfterBlur(rows, width, height, gray, blurOn, *os, scratch);
    if (o.vignetteOn && !vignetteInBands)
        ApplyVignette(&workspace->vignetteMask, rows, width, height, gray, o.vignetteColor,
                      o.vignetteShape, o.vignetteThickness);
}
