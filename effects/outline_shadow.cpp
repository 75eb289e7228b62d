#include "effects/outline_shadow.h"

#include "effects/outline_shadow_planes.h"

namespace {

// The planes and settings of one layer, so that the outline and the shadow
// share the code that prepares them.
struct LayerPlanes {
    uint8_t**& source;
    uint8_t**& smoothed;
    bool grouping;
    bool smoothing;
};

LayerPlanes OutlinePlanes(const OutlineShadowSettings& settings, OutlineShadowScratch* scratch) {
    return {scratch->outlineSource, scratch->outlineSmoothed, settings.outlineGrouping != 0,
            settings.outlineSmoothing != 0};
}

LayerPlanes ShadowPlanes(const OutlineShadowSettings& settings, OutlineShadowScratch* scratch) {
    return {scratch->shadowSource, scratch->shadowSmoothed, settings.shadowGrouping != 0,
            settings.shadowSmoothing != 0};
}

bool HasAnyPlane(const OutlineShadowScratch& s) {
    return s.outlineSource || s.outlineSmoothed || s.shadowSource || s.shadowSmoothed ||
           s.lumaWindow;
}

// Checks that the picture can be worked on with this scratch and fixes the
// scratch's size. A scratch that already holds planes of another size is not
// used: its planes cannot hold this picture.
bool StartStage(uint8_t** rows, int width, int height, OutlineShadowScratch* scratch) {
    if (!rows || !scratch || width < 3 || height < 3) return false;
    if (HasAnyPlane(*scratch) && (scratch->width != width || scratch->height != height))
        return false;
    scratch->width = width;
    scratch->height = height;
    return true;
}

// Makes `plane` for the scratch's size if it is absent; false when it cannot
// be made (it then stays absent).
bool EnsurePlane(uint8_t**& plane, const OutlineShadowScratch& scratch) {
    if (!plane) plane = MakePlane(scratch.width, scratch.height);
    return plane != nullptr;
}

// The luminance of the picture into the layer's source and, when smoothing
// is on, its median into the smoothed plane, each grouped when grouping is
// on. A smoothed layer keeps only three rows of luminance at a time, unless
// that window cannot be made.
void PrepareSource(uint8_t** rows, bool gray, LayerPlanes layer, OutlineShadowScratch* scratch) {
    const int width = scratch->width, height = scratch->height;
    if (layer.smoothing) {
        if (!EnsurePlane(layer.smoothed, *scratch)) return;
        if (!scratch->lumaWindow) scratch->lumaWindow = MakePlane(width, 3);
        if (scratch->lumaWindow) {
            SmoothedLumaPlane(rows, width, height, gray, layer.grouping, scratch->lumaWindow,
                              layer.smoothed);
            return;
        }
    }
    if (!EnsurePlane(layer.source, *scratch)) return;
    LumaPlane(rows, width, height, gray, layer.source);
    if (layer.grouping) GroupPlane(layer.source, width, height);
    if (!layer.smoothing) return;
    SmoothPlane(layer.source, layer.smoothed, width, height);
    if (layer.grouping) GroupPlane(layer.smoothed, width, height);
}

// The outline's plane from which the shadow mask can be taken, or null. When
// both layers are prepared in the same stage with the same grouping and
// smoothing, the shadow's planes would hold the same bytes as the outline's,
// so they are neither made nor filled and the mask is taken from the
// outline's plane; if that plane is missing, the shadow is prepared as usual.
uint8_t** SharedShadowPlane(const OutlineShadowSettings& settings, bool blurOn,
                            const OutlineShadowScratch& scratch) {
    const bool outlineFirst = settings.outlineBeforeBlur || !blurOn;
    const bool shadowFirst = settings.shadowBeforeBlur || !blurOn;
    if (outlineFirst != shadowFirst ||
        (settings.outlineGrouping != 0) != (settings.shadowGrouping != 0) ||
        (settings.outlineSmoothing != 0) != (settings.shadowSmoothing != 0))
        return nullptr;
    return settings.shadowSmoothing ? scratch.outlineSmoothed : scratch.outlineSource;
}

// Kinds 1..5 paint a layer; None (0) and anything unknown paint nothing.
bool IsPainted(int32_t kind) { return kind >= kChoiceWhite && kind <= kChoiceRandomPale; }

PackedColor ColorOf(int32_t kind, PackedColor custom, PackedColor random) {
    switch (kind) {
    case kChoiceWhite:
        return 0xFFFFFF;
    case kChoiceBlack:
        return 0x000000;
    case kChoiceCustom:
        return custom;
    default:
        return random;
    }
}

}  // namespace

OutlineShadowScratch::~OutlineShadowScratch() { ReleaseOutlineShadowScratch(this); }

void ReleaseOutlineShadowScratch(OutlineShadowScratch* scratch) {
    if (!scratch) return;
    for (uint8_t*** plane : {&scratch->outlineSource, &scratch->outlineSmoothed,
                             &scratch->shadowSource, &scratch->shadowSmoothed}) {
        FreePlane(*plane, scratch->height);
        *plane = nullptr;
    }
    FreePlane(scratch->lumaWindow, 3);
    scratch->lumaWindow = nullptr;
    scratch->width = 0;
    scratch->height = 0;
}

void OutlineShadowBeforeBlur(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                             const OutlineShadowSettings& settings, OutlineShadowScratch* scratch) {
    if (!StartStage(rows, width, height, scratch)) return;
    if (settings.outlineBeforeBlur || !blurOn)
        PrepareSource(rows, gray, OutlinePlanes(settings, scratch), scratch);
    if ((settings.shadowBeforeBlur || !blurOn) && !SharedShadowPlane(settings, blurOn, *scratch))
        PrepareSource(rows, gray, ShadowPlanes(settings, scratch), scratch);
}

void OutlineShadowAfterBlur(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                            const OutlineShadowSettings& settings, OutlineShadowScratch* scratch) {
    if (!StartStage(rows, width, height, scratch)) return;
    if (!settings.outlineBeforeBlur && blurOn)
        PrepareSource(rows, gray, OutlinePlanes(settings, scratch), scratch);
    if (!settings.shadowBeforeBlur && blurOn && !SharedShadowPlane(settings, blurOn, *scratch))
        PrepareSource(rows, gray, ShadowPlanes(settings, scratch), scratch);
    OutlineShadowPaintRows(rows, width, height, gray, blurOn, settings, scratch, 0, height);
}

bool OutlineShadowPaintsOnly(bool blurOn, const OutlineShadowSettings& settings) {
    return !blurOn || (settings.outlineBeforeBlur && settings.shadowBeforeBlur);
}

void OutlineShadowPaintRows(uint8_t** rows, int width, int height, bool gray, bool blurOn,
                            const OutlineShadowSettings& settings, OutlineShadowScratch* scratch,
                            int first, int end) {
    if (!StartStage(rows, width, height, scratch)) return;
    first = first < 0 ? 0 : first;
    end = end > height ? height : end;
    if (first >= end) return;

    // Each layer is painted from its plane as filled for this picture: the
    // outline found on it as DetectOutline finds it, the shadow where a byte
    // is below the level, as the threshold marks it. No mask planes are made;
    // a missing plane leaves its layer out.
    uint8_t** outlineFrom = nullptr;
    if (IsPainted(settings.outlineKind))
        outlineFrom = settings.outlineSmoothing ? scratch->outlineSmoothed : scratch->outlineSource;
    uint8_t** shadowFrom = nullptr;
    if (IsPainted(settings.shadowKind)) {
        shadowFrom = SharedShadowPlane(settings, blurOn, *scratch);
        if (!shadowFrom)
            shadowFrom = settings.shadowSmoothing ? scratch->shadowSmoothed : scratch->shadowSource;
    }

    if (IsPainted(settings.backgroundKind))
        FillPicture(rows + first, width, end - first, gray,
                    ColorOf(settings.backgroundKind, settings.backgroundColor,
                            settings.backgroundRandomColor));

    const bool paintOutline = IsPainted(settings.outlineKind);
    const PackedColor outlineColor =
        ColorOf(settings.outlineKind, settings.outlineColor, settings.outlineRandomColor);
    // A shadow in the outline's color goes with the outline.
    const bool paintShadow = settings.shadowTakesOutlineColor
                                 ? IsPainted(settings.shadowKind) && paintOutline
                                 : IsPainted(settings.shadowKind);
    const PackedColor shadowColor =
        settings.shadowTakesOutlineColor
            ? outlineColor
            : ColorOf(settings.shadowKind, settings.shadowColor, settings.shadowRandomColor);

    const PaintLayer outlineLayer{paintOutline ? outlineFrom : nullptr, 0, outlineColor, true,
                                  settings.outlineLevel};
    const PaintLayer shadowLayer{paintShadow ? shadowFrom : nullptr, settings.shadowLevel,
                                 shadowColor};
    // The layer painted second wins where both mark a pixel.
    if (settings.outlineUnderShadow)
        PaintLayerRows(rows, width, height, gray, outlineLayer, shadowLayer, first, end);
    else
        PaintLayerRows(rows, width, height, gray, shadowLayer, outlineLayer, first, end);
}
