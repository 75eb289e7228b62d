// The settings records of the program: every output choice (OutputOptions),
// the outline-and-shadow settings (OutlineShadowSettings), the value that
// carries both (EffectSettings), their enumerations, display names and
// defaults. Plain data; no allocation.
#pragma once

#include <cstdint>
#include <string>

#include "options/size_target.h"

// A color as 0x00BBGGRR: red in the low byte, as the system color chooser
// returns it.
typedef uint32_t PackedColor;

inline uint8_t PackedRed(PackedColor c) { return (uint8_t)(c & 0xFF); }
inline uint8_t PackedGreen(PackedColor c) { return (uint8_t)((c >> 8) & 0xFF); }
inline uint8_t PackedBlue(PackedColor c) { return (uint8_t)((c >> 16) & 0xFF); }
inline PackedColor MakePackedColor(uint8_t r, uint8_t g, uint8_t b) {
    return (PackedColor)r | ((PackedColor)g << 8) | ((PackedColor)b << 16);
}

enum ContrastLevel : int32_t {
    kContrastOriginal = 0,
    kContrastAuto = 1,
    kContrastLevel1 = 2,
    kContrastLevel2 = 3,
    kContrastLevel3 = 4,
    kContrastLevel4 = 5,
    kContrastLevel5 = 6,
    kContrastLevel6 = 7,
    kContrastCount = 8
};

enum ColorMode : int32_t {
    kColorOriginal = 0,
    kColorVivid1 = 1,
    kColorVivid2 = 2,
    kColorVivid3 = 3,
    kColorVivid4 = 4,
    kColorFade1 = 5,
    kColorFade2 = 6,
    kColorFade3 = 7,
    kColorFade4 = 8,
    kColorNaturalSepia = 9,
    kColorBlueSepia = 10,
    kColorSepia1 = 11,
    kColorSepia2 = 12,
    kColorSepia3 = 13,
    kColorMonoColor = 14,
    kColorNegative = 15,
    kColorGrayscale = 16,
    kColorModeCount = 17
};

enum BlurKind : int32_t {
    kBlurNone = 0,
    kBlurSoftFocus = 1,
    kBlurSuperSoftFocus = 2,
    kBlurLight = 3,
    kBlurMedium = 4,
    kBlurStrong = 5,
    kBlurCount = 6
};

enum RotationKind : int32_t {
    kRotateNone = 0,
    kRotateCW = 1,
    kRotateCCW = 2,
    kRotate180 = 3,
    kRotateHFlip = 4,
    kRotateVFlip = 5,
    kRotationCount = 6
};

// Not stored: derived from vignetteOn and vignetteColor.
enum VignetteColor : int32_t {
    kVignetteNone = 0,
    kVignetteWhite = 1,
    kVignetteBlack = 2,
    kVignetteCustom = 3,
    kVignetteColorCount = 4
};

enum VignetteShape : int32_t {
    kVignetteFrame = 0,
    kVignetteOuterEllipse = 1,
    kVignetteInnerEllipse = 2,
    kVignetteShapeCount = 3
};

enum VignetteThickness : int32_t {
    kVignetteThin = 0,
    kVignetteMedium = 1,
    kVignetteThick = 2,
    kVignetteThicknessCount = 3
};

enum SpecialEffect : int32_t {
    kSpecialNone = 0,
    kSpecialOutlineShadow = 1,
    kSpecialEffectCount = 2
};

// Background: Original keeps the photo. Outline and shadow: None draws no
// layer. Random (vivid) and Random (pale) both paint the layer's random color
// and differ only in how it is picked.
enum ColorChoice : int32_t {
    kChoiceOriginal = 0,  // "None" for the outline and shadow layers
    kChoiceWhite = 1,
    kChoiceBlack = 2,
    kChoiceCustom = 3,
    kChoiceRandomVivid = 4,
    kChoiceRandomPale = 5,
    kColorChoiceCount = 6
};

constexpr int kScaleCount = 4;
constexpr int kQualityCount = 10;

extern const int ScaleDivisors[kScaleCount];
extern const int QualityValues[kQualityCount];

extern const wchar_t* const ContrastNames[kContrastCount];
extern const wchar_t* const ColorModeNames[kColorModeCount];
extern const wchar_t* const BlurNames[kBlurCount];
extern const wchar_t* const RotationNames[kRotationCount];
extern const wchar_t* const VignetteColorNames[kVignetteColorCount];
extern const wchar_t* const VignetteShapeNames[kVignetteShapeCount];
extern const wchar_t* const VignetteThicknessNames[kVignetteThicknessCount];
extern const wchar_t* const SpecialEffectNames[kSpecialEffectCount];

struct OutputOptions {
    int32_t scaleIndex;         // into ScaleDivisors
    int32_t contrast;           // ContrastLevel
    int32_t colorMode;          // ColorMode
    PackedColor monoColor;      // tint of Mono Color
    int32_t rotation;           // RotationKind
    int32_t blur;               // BlurKind
    uint8_t vignetteOn;         // 0 or 1
    PackedColor vignetteColor;  // kept while vignetteOn is 0
    int32_t vignetteShape;      // VignetteShape
    int32_t vignetteThickness;  // VignetteThickness
    int32_t qualityIndex;       // into QualityValues
    int32_t specialEffect;      // SpecialEffect

    bool operator==(const OutputOptions&) const = default;
};

struct OutlineShadowSettings {
    int32_t backgroundKind;  // ColorChoice
    PackedColor backgroundColor;
    PackedColor backgroundRandomColor;
    int32_t outlineKind;  // ColorChoice
    PackedColor outlineColor;
    PackedColor outlineRandomColor;
    int32_t outlineLevel;  // 0..255
    uint8_t outlineGrouping;
    uint8_t outlineSmoothing;
    uint8_t outlineBeforeBlur;
    int32_t shadowKind;  // ColorChoice
    PackedColor shadowColor;
    PackedColor shadowRandomColor;
    int32_t shadowLevel;  // 0..255
    uint8_t shadowGrouping;
    uint8_t shadowSmoothing;
    uint8_t shadowBeforeBlur;
    uint8_t outlineUnderShadow;
    uint8_t shadowTakesOutlineColor;

    // Equal when all nineteen fields are, the random colors included.
    bool operator==(const OutlineShadowSettings&) const = default;
};

// The unit in which settings are copied and handed on.
struct EffectSettings {
    OutputOptions output;
    OutlineShadowSettings outlineShadow;
    SizeTarget size;  // a pixel size for this run, or kSizeScale

    bool operator==(const EffectSettings&) const = default;
};

// The values a record holds before any reset (at program load).
extern const OutputOptions kLoadOutputOptions;
extern const OutlineShadowSettings kLoadOutlineShadowSettings;

// Sets the defaults; monoColor and vignetteColor keep their values.
void ResetOutputOptions(OutputOptions* options);

// Sets every field to its default except the three random colors.
void ResetOutlineShadowSettings(OutlineShadowSettings* settings);

// Six upper-case hexadecimal digits ("%06X"): 0xFF0000 gives "FF0000".
std::wstring FormatPackedColor(PackedColor color);

// The vignette color choice that the record's two fields express, and the
// write-back of a choice (Custom takes the picked color).
VignetteColor GetVignetteColor(const OutputOptions& options);
void SetVignetteColor(OutputOptions* options, VignetteColor choice, PackedColor custom);
