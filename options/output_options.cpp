// Tables, load values and defaults of the settings records.
#include "options/output_options.h"

#include <cwchar>

// Indexed by scaleIndex; the load value 1 picks divisor 2, which FindNumber with the prefix "1/"
// matches as the text "1/2".
const int ScaleDivisors[kScaleCount] = {1, 2, 4, 8};
// Indexed by qualityIndex and falling by ten per step: the load value 0 picks 100, and index 9
// picks 10.
const int QualityValues[kQualityCount] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};

// Each name table lists its names in enum order, so the index FindName returns is the value to
// store in the record; a new enum value needs its name at the same position.
const wchar_t* const ContrastNames[kContrastCount] = {
    L"Original", L"Auto", L"Level 1", L"Level 2", L"Level 3", L"Level 4", L"Level 5", L"Level 6"};

const wchar_t* const ColorModeNames[kColorModeCount] = {
    L"Original", L"Vivid x1", L"Vivid x2",   L"Vivid x3",      L"Vivid x4",   L"Fade x1",
    L"Fade x2",  L"Fade x3",  L"Fade x4",    L"Natural Sepia", L"Blue Sepia", L"Sepia x1",
    L"Sepia x2", L"Sepia x3", L"Mono Color", L"Negative",      L"Grayscale"};

const wchar_t* const BlurNames[kBlurCount] = {L"None",  L"Soft Focus", L"Super Soft Focus",
                                              L"Light", L"Medium",     L"Strong"};

const wchar_t* const RotationNames[kRotationCount] = {L"None", L"CW",     L"CCW",
                                                      L"180",  L"H-Flip", L"V-Flip"};

// Indexed by the choice GetVignetteColor derives, not by a stored field.
const wchar_t* const VignetteColorNames[kVignetteColorCount] = {L"None", L"White", L"Black",
                                                                L"Custom"};

const wchar_t* const VignetteShapeNames[kVignetteShapeCount] = {L"Frame", L"Outer Ellipse",
                                                                L"Inner Ellipse"};

const wchar_t* const VignetteThicknessNames[kVignetteThicknessCount] = {L"Thin", L"Medium",
                                                                        L"Thick"};

const wchar_t* const SpecialEffectNames[kSpecialEffectCount] = {L"None", L"Outline & Shadow"};

// Filled by position in field order; the inline names are only labels, so reordering the
// OutputOptions fields would shift these values. The vignette starts off, with white kept for when
// it is turned on.
const OutputOptions kLoadOutputOptions = {
    /*scaleIndex*/ 1,
    /*contrast*/ kContrastOriginal,
    /*colorMode*/ kColorOriginal,
    /*monoColor*/ 0xFF0000,
    /*rotation*/ kRotateNone,
    /*blur*/ kBlurNone,
    /*vignetteOn*/ 0,
    /*vignetteColor*/ 0xFFFFFF,
    /*vignetteShape*/ kVignetteFrame,
    /*vignetteThickness*/ kVignetteMedium,
    /*qualityIndex*/ 0,
    /*specialEffect*/ kSpecialNone,
};

// Also filled by position; the two levels, 4 and 50, lie in the 0..255 range the header gives.
const OutlineShadowSettings kLoadOutlineShadowSettings = {
    /*backgroundKind*/ kChoiceOriginal,
    /*backgroundColor*/ 0xFFFFFF,
    /*backgroundRandomColor*/ 0,
    /*outlineKind*/ kChoiceBlack,
    /*outlineColor*/ 0,
    /*outlineRandomColor*/ 0,
    /*outlineLevel*/ 4,
    /*outlineGrouping*/ 0,
    /*outlineSmoothing*/ 1,
    /*outlineBeforeBlur*/ 1,
    /*shadowKind*/ kChoiceBlack,
    /*shadowColor*/ 0,
    /*shadowRandomColor*/ 0,
    /*shadowLevel*/ 50,
    /*shadowGrouping*/ 0,
    /*shadowSmoothing*/ 1,
    /*shadowBeforeBlur*/ 1,
    /*outlineUnderShadow*/ 0,
    /*shadowTakesOutlineColor*/ 0,
};

void ResetOutputOptions(OutputOptions* options) {
    // Copied out first because the whole-record assignment below overwrites them too.
    PackedColor mono = options->monoColor;
    PackedColor vignette = options->vignetteColor;
    *options = kLoadOutputOptions;
    options->monoColor = mono;
    options->vignetteColor = vignette;
}

void ResetOutlineShadowSettings(OutlineShadowSettings* settings) {
    // The three random colors are saved and put back the same way.
    PackedColor background = settings->backgroundRandomColor;
    PackedColor outline = settings->outlineRandomColor;
    PackedColor shadow = settings->shadowRandomColor;
    *settings = kLoadOutlineShadowSettings;
    settings->backgroundRandomColor = background;
    settings->outlineRandomColor = outline;
    settings->shadowRandomColor = shadow;
}

std::wstring FormatPackedColor(PackedColor color) {
    wchar_t text[16];
    // Zero-padded to six digits, so 0x10 gives "000010" and ParseHexColor reads any value up to
    // 0xFFFFFF back unchanged.
    swprintf(text, 16, L"%06X", (unsigned)color);
    return text;
}

VignetteColor GetVignetteColor(const OutputOptions& options) {
    // vignetteOn is checked first, so the stored color has no effect while it is 0; a custom color
    // of 0xFFFFFF or 0 reads back as White or Black.
    if (!options.vignetteOn) return kVignetteNone;
    if (options.vignetteColor == 0xFFFFFF) return kVignetteWhite;
    if (options.vignetteColor == 0) return kVignetteBlack;
    return kVignetteCustom;
}

void SetVignetteColor(OutputOptions* options, VignetteColor choice, PackedColor custom) {
    switch (choice) {
    case kVignetteNone:
        options->vignetteOn = 0;
        break;
    case kVignetteWhite:
        options->vignetteOn = 1;
        options->vignetteColor = 0xFFFFFF;
        break;
    case kVignetteBlack:
        options->vignetteOn = 1;
        options->vignetteColor = 0;
        break;
    // Custom and any value outside the enumeration both store the picked color.
    default:
        options->vignetteOn = 1;
        options->vignetteColor = custom;
        break;
    }
}
