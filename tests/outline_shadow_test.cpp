/*
 * Checks the two-stage outline-and-shadow effect. OutlineShadowBeforeBlur and
 * OutlineShadowAfterBlur run around an optional blur and share an OutlineShadowScratch that holds
 * the planes between them. A small two-tone fixture pins the painting order, the layer and
 * background colors, and which picture each layer is found on. A decoded photo checks the stages
 * against the plane operations composed by hand. Further cases cover gray input, levels that find
 * nothing, pictures too small to work on, and a scratch reused across renders and sizes.
 */
#include "effects/outline_shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "effects/blur.h"
#include "effects/outline_shadow_planes.h"
#include "pipeline/jpeg_decode.h"
#include "tests/test_support.h"

namespace {

// PackedColor keeps red in the low byte and blue in the high byte, so red is 0x0000FF and blue
// 0xFF0000.
const PackedColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Decodes the test photo, in gray when asked. It then copies it row by row into a TestPicture
// whose channel count follows the decoder's bytes per pixel, and frees the decoder's rows once
// they are copied.
TestPicture LoadPhoto(bool gray) {
    plat::File file = plat::OpenForReading(TestDataPath(L"coffee.jpg"));
    DecodedJpeg decoded;
    // EXPECT_EQ does not stop the test, so a failed decode is reported and the copy below still
    // runs.
    EXPECT_EQ(DecodeJpeg(&file, 0, gray, &decoded), DecodeStatus::kOk);
    ImageRows& image = decoded.image;
    TestPicture picture((int)image.width, (int)image.height, image.bytesPerPixel);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.rows[y], image.rows[y], (size_t)picture.width * picture.channels);
    FreeImageRows(&image);
    return picture;
}

// Value-initialized before the reset, so any field the reset leaves untouched is zero rather than
// indeterminate.
OutlineShadowSettings Defaults() {
    OutlineShadowSettings settings{};
    ResetOutlineShadowSettings(&settings);
    return settings;
}

// Both stages with a fresh scratch; `blur` stands for whatever runs between
// them.
void RunEffect(TestPicture& picture, const OutlineShadowSettings& settings, bool blurOn = false,
               const std::function<void()>& blur = {}) {
    OutlineShadowScratch scratch;
    // A one-channel picture is handed to both stages as gray.
    const bool gray = picture.channels == 1;
    OutlineShadowBeforeBlur(picture.Rows(), picture.width, picture.height, gray, blurOn, settings,
                            &scratch);
    // The callback runs whatever blurOn says, so a test can change the picture between the stages
    // even with blurOn false.
    if (blur) blur();
    OutlineShadowAfterBlur(picture.Rows(), picture.width, picture.height, gray, blurOn, settings,
                           &scratch);
}

// Gray pixels are widened to a packed color with three equal channels, so gray and color pictures
// compare against the same constants.
PackedColor ColorAt(TestPicture& picture, int x, int y) {
    const uint8_t* p = picture.At(x, y);
    return picture.channels == 1 ? MakePackedColor(p[0], p[0], p[0])
                                 : MakePackedColor(p[0], p[1], p[2]);
}

// Columns 0..2 dark gray 30, columns 3..5 white. Column 2 is darker than its
// window's mean (outline) and, with columns 0 and 1, below the shadow level
// 50; columns 3..5 are neither. Smoothing leaves this picture as it is.
TestPicture EdgeFixture() {
    TestPicture picture(6, 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) std::memset(picture.At(x, y), x < 3 ? 30 : 255, 3);
    return picture;
}

// The colors of columns 0..1 (shadow only), 2 (outline and shadow) and 3..5
// (neither) after the effect; every row is checked to agree.
struct ColumnColors {
    PackedColor shadowOnly, both, neither;
    // The defaulted comparison lets EXPECT_EQ compare all three colors at once.
    bool operator==(const ColumnColors&) const = default;
};

ColumnColors ColorsAfter(const OutlineShadowSettings& settings) {
    TestPicture picture = EdgeFixture();
    RunEffect(picture, settings);
    // In each row, column 1 must match column 0, and columns 4 and 5 must match their left
    // neighbours. Columns 2 and 3 are skipped because each starts a new group. Only row 0's colors
    // are returned.
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 6; ++x)
            if (x != 2 && x != 3) {
                EXPECT_EQ(ColorAt(picture, x, y), ColorAt(picture, x - 1, y));
            }
    return {ColorAt(picture, 0, 0), ColorAt(picture, 2, 0), ColorAt(picture, 3, 0)};
}

// The fixture's gray 30 in every channel is 0x1E1E1E: a dark pixel that no layer painted.
const PackedColor kDark = 0x1E1E1E, kWhite = 0xFFFFFF;

TEST(OutlineShadowTest, LayerColorsAndPaintingOrder) {
    struct Case {
        const char* name;
        std::function<void(OutlineShadowSettings&)> change;
        ColumnColors expected;
    } cases[] = {
        {"defaults: black shadow, black outline", [](auto&) {}, {0, 0, kWhite}},
        {"outline over shadow",
         [](auto& s) {
             // The outline paints after the shadow, so column 2, which is in both layers, shows
             // the outline's red.
             s.outlineKind = kChoiceCustom, s.outlineColor = kRed, s.shadowKind = kChoiceCustom,
             s.shadowColor = kBlue;
         },
         {kBlue, kRed, kWhite}},
        {"outline under shadow",
         [](auto& s) {
             // With outlineUnderShadow the shadow paints last and covers the outline's red on
             // column 2 with blue.
             s.outlineKind = kChoiceCustom, s.outlineColor = kRed, s.shadowKind = kChoiceCustom,
             s.shadowColor = kBlue, s.outlineUnderShadow = 1;
         },
         {kBlue, kBlue, kWhite}},
        {"shadow takes the outline color",
         [](auto& s) {
             // The shadow kind is left at its default, and the shadow reuses the outline's red.
             s.outlineKind = kChoiceCustom, s.outlineColor = kRed, s.shadowTakesOutlineColor = 1;
         },
         {kRed, kRed, kWhite}},
        {"shadow in the outline color goes with the outline",
         [](auto& s) { s.outlineKind = kChoiceOriginal, s.shadowTakesOutlineColor = 1; },
         {kDark, kDark, kWhite}},
        {"shadow None stays None when it takes the outline color",
         [](auto& s) {
             // White outline, shadow Original: taking the outline color does not switch the shadow
             // on, so columns 0 and 1 keep gray 30.
             s.outlineKind = kChoiceWhite, s.shadowKind = kChoiceOriginal,
             s.shadowTakesOutlineColor = 1;
         },
         {kDark, kWhite, kWhite}},
        {"random colors",
         [](auto& s) {
             // Random kinds paint the stored random colors, not freshly drawn ones.
             s.outlineKind = kChoiceRandomVivid, s.outlineRandomColor = kRed,
             s.shadowKind = kChoiceRandomPale, s.shadowRandomColor = kGreen;
         },
         {kGreen, kRed, kWhite}},
        {"custom background under the layers",
         [](auto& s) { s.backgroundKind = kChoiceCustom, s.backgroundColor = kGreen; },
         {0, 0, kGreen}},
        {"random background alone",
         [](auto& s) {
             // Both layers are Original, so only the background shows, over every column.
             s.backgroundKind = kChoiceRandomPale, s.backgroundRandomColor = kBlue,
             s.outlineKind = kChoiceOriginal, s.shadowKind = kChoiceOriginal;
         },
         {kBlue, kBlue, kBlue}},
        {"black background, white outline",
         [](auto& s) {
             // The black background also covers columns 0 and 1, because no shadow paints them;
             // only the white outline on column 2 differs.
             s.backgroundKind = kChoiceBlack, s.outlineKind = kChoiceWhite,
             s.shadowKind = kChoiceOriginal;
         },
         {0, kWhite, 0}},
        {"shadow level 0 paints no shadow",
         [](auto& s) { s.outlineKind = kChoiceOriginal, s.shadowLevel = 0; },
         {kDark, kDark, kWhite}},
        {"outline level 255 paints no outline",
         [](auto& s) { s.shadowKind = kChoiceOriginal, s.outlineLevel = 255; },
         {kDark, kDark, kWhite}},
    };
    // Each case starts from the defaults and changes only its own fields.
    for (const Case& c : cases) {
        OutlineShadowSettings settings = Defaults();
        c.change(settings);
        EXPECT_EQ(ColorsAfter(settings), c.expected) << c.name;
    }
}

// A "blur" that turns the picture white between the stages shows which
// picture each layer was found on.
TEST(OutlineShadowTest, SourcesComeFromBeforeOrAfterTheBlur) {
    struct Case {
        bool blurOn;
        uint8_t beforeBlur;
        bool foundOnOriginal;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 0, true}, {false, 1, true}};
    // With blurOn, the beforeBlur flag decides which picture a layer is found on. Without it, the
    // layers are found on the original whatever the flag.
    for (const Case& c : cases)
        for (bool outline : {true, false}) {
            OutlineShadowSettings settings = Defaults();
            (outline ? settings.shadowKind : settings.outlineKind) = kChoiceOriginal;
            settings.outlineBeforeBlur = settings.shadowBeforeBlur = c.beforeBlur;
            TestPicture picture = EdgeFixture();
            // The whitening callback runs in every case. A layer found on the whitened picture
            // finds nothing, so (2,1) stays white; one found on the original paints its default
            // black there.
            RunEffect(picture, settings, c.blurOn,
                      [&] { std::fill(picture.pixels.begin(), picture.pixels.end(), 255); });
            EXPECT_EQ(ColorAt(picture, 2, 1), c.foundOnOriginal ? 0 : kWhite)
                << (outline ? "outline" : "shadow") << " blurOn " << c.blurOn << " before "
                << int(c.beforeBlur);
        }
}

// A layer's plane as the plane operations make it, one step after another.
TestPicture LayerPlane(TestPicture& picture, bool grouping, bool smoothing) {
    // smoothed copies source only to get the same size; SmoothPlane overwrites it from source.
    TestPicture source(picture.width, picture.height, 1), smoothed(source);
    LumaPlane(picture.Rows(), picture.width, picture.height, picture.channels == 1, source.Rows());
    if (grouping) GroupPlane(source.Rows(), source.width, source.height);
    if (!smoothing) return source;
    SmoothPlane(source.Rows(), smoothed.Rows(), source.width, source.height);
    // With grouping on, grouping runs a second time, on the smoothed plane.
    if (grouping) GroupPlane(smoothed.Rows(), source.width, source.height);
    return smoothed;
}

// The stages against the plane operations composed by hand, each layer from
// its own planes: the stages take the shadow's mask from the outline's planes
// when both are prepared alike, and that must not change a byte. Between the
// stages the photo is turned into its negative.
TEST(OutlineShadowTest, StagesMatchThePlaneOperationsComposed) {
    struct Case {
        const char* name;
        bool blurOn;
        std::function<void(OutlineShadowSettings&)> change;
    } cases[] = {
        {"defaults", false, [](auto&) {}},
        {"shadow grouped", false, [](auto& s) { s.shadowGrouping = 1; }},
        {"both grouped", true, [](auto& s) { s.shadowGrouping = s.outlineGrouping = 1; }},
        {"shadow not smoothed", false, [](auto& s) { s.shadowSmoothing = 0; }},
        {"neither smoothed", false, [](auto& s) { s.shadowSmoothing = s.outlineSmoothing = 0; }},
        {"shadow after blur", true, [](auto& s) { s.shadowBeforeBlur = 0; }},
        {"both after blur", true, [](auto& s) { s.shadowBeforeBlur = s.outlineBeforeBlur = 0; }},
        {"before-blur flags without blur", false,
         [](auto& s) { s.shadowBeforeBlur = s.outlineBeforeBlur = 0; }},
    };
    // Kept const; each case works on its own copies.
    const TestPicture photo = LoadPhoto(false);
    // Flips every byte (for example 30 becomes 225), so applying it twice gives the photo back.
    auto negative = [](TestPicture& p) {
        for (auto& v : p.pixels) v = (uint8_t)(255 - v);
    };
    for (const Case& c : cases) {
        OutlineShadowSettings settings = Defaults();
        // Distinct colors let the comparison tell the outline's pixels from the shadow's.
        settings.outlineKind = settings.shadowKind = kChoiceCustom;
        settings.outlineColor = kRed;
        settings.shadowColor = kBlue;
        c.change(settings);

        TestPicture result(photo);
        // The negative runs between the stages even when blurOn is false, so the layers are always
        // painted onto the negative.
        RunEffect(result, settings, c.blurOn, [&] { negative(result); });

        // before is the untouched photo, and after becomes the picture the layers are painted
        // onto.
        TestPicture before(photo), after(photo);
        negative(after);
        const int w = photo.width, h = photo.height;
        // A layer reads the original when it is found before the blur or when there is no blur,
        // otherwise the negative. In the case with before-blur flags but no blur, flags of 0 still
        // read the original.
        TestPicture outline = LayerPlane(settings.outlineBeforeBlur || !c.blurOn ? before : after,
                                         settings.outlineGrouping, settings.outlineSmoothing);
        TestPicture shadow = LayerPlane(settings.shadowBeforeBlur || !c.blurOn ? before : after,
                                        settings.shadowGrouping, settings.shadowSmoothing);
        TestPicture outlineMask(w, h, 1);
        DetectOutline(outline.Rows(), outlineMask.Rows(), w, h, settings.outlineLevel);
        // ThresholdShadow turns the shadow plane into its own mask in place, while the outline is
        // detected into a separate mask.
        ThresholdShadow(shadow.Rows(), w, h, settings.shadowLevel);
        // Shadow first, then outline, so the outline's red wins wherever both masks are set.
        PaintThroughMask(after.Rows(), w, h, false, shadow.Rows(), kBlue);
        PaintThroughMask(after.Rows(), w, h, false, outlineMask.Rows(), kRed);
        // Byte-for-byte equality of the whole picture, not just of the colors found.
        EXPECT_TRUE(result == after) << c.name;
    }
}

// Found on the sharp photo, the outline keeps every fine edge; found after a
// Strong blur it has fewer pixels. On a white background the outline's
// pixels are the black ones.
TEST(OutlineShadowTest, OutlineFoundBeforeTheBlurHasMorePixels) {
    // Indexed by the flag: [1] holds the count found before the blur and [0] the count found after
    // it.
    size_t outlinePixels[2];
    for (uint8_t beforeBlur : {1, 0}) {
        TestPicture photo = LoadPhoto(false);
        OutlineShadowSettings settings = Defaults();
        // With the shadow off and a white background, the only black pixels left are the
        // outline's.
        settings.shadowKind = kChoiceOriginal;
        settings.backgroundKind = kChoiceWhite;
        settings.outlineBeforeBlur = beforeBlur;
        RunEffect(photo, settings, true,
                  [&] { ApplyBlur(photo.Rows(), photo.width, photo.height, false, kBlurStrong); });
        size_t count = 0;
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) count += ColorAt(photo, x, y) == 0;
        outlinePixels[beforeBlur] = count;
    }
    // The before-blur count must exceed the after-blur count by more than a quarter: with 800
    // found after the blur, more than 1000 must be found before it.
    EXPECT_GT(outlinePixels[1], outlinePixels[0] + outlinePixels[0] / 4);
    // The outline found on the blurred picture must still not be empty.
    EXPECT_GT(outlinePixels[0], 0u);
}

TEST(OutlineShadowTest, PhotoWithDefaultsOnlyTurnsPixelsBlack) {
    TestPicture photo = LoadPhoto(false), result(photo);
    RunEffect(result, Defaults());
    size_t black = 0;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            PackedColor now = ColorAt(result, x, y);
            // Unchanged pixels are skipped; any pixel that changed must have become pure black.
            if (now == ColorAt(photo, x, y)) continue;
            ASSERT_EQ(now, 0u) << x << "," << y;
            ++black;
        }
    // pixels.size() / 3 is the pixel count of the three-channel photo, so more than 1% of pixels
    // must turn black. A 600 × 400 photo needs more than 2400.
    EXPECT_GT(black, photo.pixels.size() / 3 / 100);
}

TEST(OutlineShadowTest, PhotoBecomesBlackLinesOnWhite) {
    TestPicture photo = LoadPhoto(false);
    OutlineShadowSettings settings = Defaults();
    settings.backgroundKind = kChoiceWhite;
    settings.shadowKind = kChoiceOriginal;
    RunEffect(photo, settings);
    size_t black = 0, white = 0;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            PackedColor c = ColorAt(photo, x, y);
            // With the shadow off and a white background, every pixel ends up either outline black
            // or background white.
            ASSERT_TRUE(c == 0 || c == kWhite) << x << "," << y;
            (c == 0 ? black : white)++;
        }
    EXPECT_GT(black, 1000u);
    // The background, not the lines, must make up most of the picture.
    EXPECT_GT(white, black);
}

TEST(OutlineShadowTest, PhotoUnchangedWhenLevelsFindNothing) {
    const TestPicture photo = LoadPhoto(false);
    for (int which = 0; which < 2; ++which) {
        OutlineShadowSettings settings = Defaults();
        // A shadow level of 0 or an outline level of 255 finds nothing; the other layer is
        // switched off, so nothing at all may change.
        if (which == 0)
            settings.shadowLevel = 0, settings.outlineKind = kChoiceOriginal;
        else
            settings.outlineLevel = 255, settings.shadowKind = kChoiceOriginal;
        TestPicture result(photo);
        RunEffect(result, settings);
        EXPECT_TRUE(result == photo) << (which == 0 ? "shadow level 0" : "outline level 255");
    }
}

TEST(OutlineShadowTest, GrayPhotoTakesTheLuminanceOfTheColor) {
    TestPicture photo = LoadPhoto(true), result(photo);
    // The decoder must have produced one channel, or the byte comparison below would mean
    // something else.
    ASSERT_EQ(photo.channels, 1);
    OutlineShadowSettings settings = Defaults();
    settings.outlineKind = kChoiceCustom;
    settings.outlineColor = kRed;
    settings.shadowKind = kChoiceOriginal;
    RunEffect(result, settings);
    size_t painted = 0;
    for (size_t i = 0; i < photo.pixels.size(); ++i)
        if (result.pixels[i] != photo.pixels[i]) {
            // On a gray picture the red outline is painted as one luminance byte, so every changed
            // byte must equal the same value, 76.
            ASSERT_EQ(result.pixels[i], 76) << i;
            ++painted;
        }
    EXPECT_GT(painted, 1000u);
}

// Pictures under 3 rows or columns are left as they are; 3 x 3 is the
// smallest that is worked on. A white background would show any work done.
TEST(OutlineShadowTest, TinyPictures) {
    struct Case {
        int width, height;
        bool changed;
    } cases[] = {{1, 1, false}, {2, 50, false}, {50, 2, false}, {1, 3, false}, {3, 3, true}};
    OutlineShadowSettings settings = Defaults();
    settings.backgroundKind = kChoiceWhite;
    for (const Case& c : cases)
        for (int channels : {1, 3}) {
            TestPicture picture(c.width, c.height, channels);
            // The seed depends on the size, so each size gets different random content.
            picture.FillRandom(c.width * 100 + c.height);
            const TestPicture before(picture);
            // blurOn is set but no callback runs, so only the flag differs from the other tests.
            RunEffect(picture, settings, true);
            // Only 3 × 3 may change; every smaller size must come back byte for byte.
            EXPECT_EQ(!(picture == before), c.changed) << c.width << "x" << c.height;
        }
}

// The preview keeps one scratch for all its renders: a reused scratch gives
// the same bytes as a fresh one, and a picture of another size than its
// planes is left alone rather than read or written through planes too small.
TEST(OutlineShadowTest, ReusedScratch) {
    OutlineShadowSettings settings = Defaults();
    OutlineShadowScratch scratch;
    // Same size, different content, so stale planes from the first render would show in the
    // second.
    TestPicture first(40, 30, 3), second(40, 30, 3);
    first.FillRandom(1);
    second.FillRandom(2);
    // Computed with its own fresh scratch inside RunEffect, as the reference.
    TestPicture fresh(second);
    RunEffect(fresh, settings);
    // The first picture leaves its planes in the shared scratch, and the second render must not be
    // affected by them.
    for (TestPicture* picture : {&first, &second}) {
        OutlineShadowBeforeBlur(picture->Rows(), 40, 30, false, false, settings, &scratch);
        OutlineShadowAfterBlur(picture->Rows(), 40, 30, false, false, settings, &scratch);
    }
    EXPECT_TRUE(second == fresh);

    // One column wider than the planes the scratch now holds.
    TestPicture larger(41, 30, 3);
    larger.FillRandom(3);
    const TestPicture before(larger);
    OutlineShadowBeforeBlur(larger.Rows(), 41, 30, false, false, settings, &scratch);
    OutlineShadowAfterBlur(larger.Rows(), 41, 30, false, false, settings, &scratch);
    EXPECT_TRUE(larger == before);

    // After release, the next render sizes its planes anew and works on the 41-column picture.
    ReleaseOutlineShadowScratch(&scratch);
    EXPECT_EQ(scratch.outlineSource, nullptr);
    OutlineShadowBeforeBlur(larger.Rows(), 41, 30, false, false, settings, &scratch);
    OutlineShadowAfterBlur(larger.Rows(), 41, 30, false, false, settings, &scratch);
    EXPECT_FALSE(larger == before);
}

}  // namespace
