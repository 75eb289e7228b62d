#include "pipeline/effect_chain.h"

#include <gtest/gtest.h>

#include "effects/blur.h"
#include "effects/color_mode.h"
#include "effects/contrast.h"
#include "effects/outline_shadow.h"
#include "effects/random_colors.h"
#include "effects/vignette.h"
#include "tests/test_support.h"

namespace {

EffectSettings OutlineAndVignette() {
    EffectSettings s{kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
    s.output.specialEffect = kSpecialOutlineShadow;
    s.output.blur = kBlurLight;
    s.output.vignetteOn = 1;
    s.output.vignetteShape = kVignetteOuterEllipse;
    s.outlineShadow.backgroundKind = kChoiceRandomVivid;
    s.outlineShadow.outlineKind = kChoiceRandomPale;
    return s;
}

// The chain's result with a workspace of its own.
TestPicture FreshRun(const TestPicture& source, EffectSettings settings, uint32_t seed) {
    TestPicture picture(source);
    EffectWorkspace workspace;
    ApplyEffectChain(picture.Rows(), picture.width, picture.height, picture.channels == 1,
                     &settings, &workspace, seed);
    return picture;
}

// One workspace kept over pictures of changing sizes, settings and kinds, as
// a batch worker keeps it, gives each the bytes of a fresh one.
TEST(EffectChainTest, KeptWorkspaceGivesTheBytesOfAFreshOne) {
    struct Step {
        int width, height, channels;
        bool smoothing;
    } steps[] = {
        {40, 30, 3, true}, {40, 30, 3, false}, {25, 50, 3, true},
        {25, 50, 1, true}, {40, 30, 3, true},  {2, 9, 3, true},
    };
    EffectWorkspace kept;
    uint32_t seed = 7;
    for (const Step& step : steps) {
        TestPicture picture(step.width, step.height, step.channels);
        picture.FillRandom(seed);
        EffectSettings settings = OutlineAndVignette();
        settings.outlineShadow.outlineSmoothing = step.smoothing;
        const TestPicture expected = FreshRun(picture, settings, seed);
        ApplyEffectChain(picture.Rows(), picture.width, picture.height, step.channels == 1,
                         &settings, &kept, seed);
        EXPECT_TRUE(picture == expected) << step.width << "x" << step.height;
        ++seed;
    }
}

// The random colors come from the caller's seed: the same seed paints the
// same picture, another seed another background.
TEST(EffectChainTest, SeedDecidesTheRandomColors) {
    TestPicture picture(30, 20, 3);
    picture.FillRandom(3);
    const TestPicture first = FreshRun(picture, OutlineAndVignette(), 1000);
    EXPECT_TRUE(FreshRun(picture, OutlineAndVignette(), 1000) == first);
    EXPECT_FALSE(FreshRun(picture, OutlineAndVignette(), 1100) == first);
}

// The chain as whole-picture steps one after the other.
TestPicture StepByStep(const TestPicture& source, EffectSettings s, uint32_t seed) {
    TestPicture p(source);
    const OutputOptions& o = s.output;
    const bool gray = p.channels == 1, blurOn = o.blur != kBlurNone;
    if (!gray && o.colorMode != kColorGrayscale)
        ApplyColorMode(p.Rows(), p.width, p.height, o.colorMode, o.monoColor);
    ApplyContrast(p.Rows(), p.width, p.height, gray, o.contrast);
    PickRandomColors(&s.outlineShadow, seed);
    OutlineShadowScratch scratch;
    const bool special = o.specialEffect == kSpecialOutlineShadow;
    if (special)
        OutlineShadowBeforeBlur(p.Rows(), p.width, p.height, gray, blurOn, s.outlineShadow,
                                &scratch);
    ApplyBlur(p.Rows(), p.width, p.height, gray, o.blur);
    if (special)
        OutlineShadowAfterBlur(p.Rows(), p.width, p.height, gray, blurOn, s.outlineShadow,
                               &scratch);
    if (o.vignetteOn)
        ApplyVignette(nullptr, p.Rows(), p.width, p.height, gray, o.vignetteColor, o.vignetteShape,
                      o.vignetteThickness);
    return p;
}

// After the blur the chain paints and blends band by band as the blur
// finishes the rows, where the settings allow it; every way gives the bytes
// of the whole steps in their order.
TEST(EffectChainTest, BandsAfterTheBlurGiveTheBytesOfWholeSteps) {
    for (int blur : {kBlurNone, kBlurLight, kBlurStrong, kBlurSuperSoftFocus}) {
        for (int outlineBefore : {1, 0}) {
            for (int special : {kSpecialOutlineShadow, kSpecialNone}) {
                for (int channels : {3, 1}) {
                    TestPicture picture(45, 37, channels);
                    picture.FillRandom((uint32_t)(blur * 10 + outlineBefore + channels));
                    EffectSettings settings = OutlineAndVignette();
                    settings.output.blur = blur;
                    settings.output.specialEffect = special;
                    settings.output.vignetteShape = kVignetteFrame;
                    settings.outlineShadow.outlineBeforeBlur = (uint8_t)outlineBefore;
                    settings.outlineShadow.backgroundKind = 0;
                    EXPECT_TRUE(FreshRun(picture, settings, 5) == StepByStep(picture, settings, 5))
                        << "blur " << blur << ", outline before " << outlineBefore << ", special "
                        << special << ", channels " << channels;
                }
            }
        }
    }
}

}  // namespace
