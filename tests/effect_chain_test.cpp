#include "pipeline/effect_chain.h"

#include <gtest/gtest.h>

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

}  // namespace
