#include "pipeline/effect_chain.h"

#include "effects/blur.h"
#include "effects/color_mode.h"
#include "effects/contrast.h"
#include "effects/random_colors.h"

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
    ApplyBlur(rows, width, height, gray, o.blur);
    if (special) OutlineShadowAfterBlur(rows, width, height, gray, blurOn, *os, scratch);
    if (o.vignetteOn)
        ApplyVignette(&workspace->vignetteMask, rows, width, height, gray, o.vignetteColor,
                      o.vignetteShape, o.vignetteThickness);
}
