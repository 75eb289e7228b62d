// What the effect chain keeps from one picture to the next: the vignette
// mask and the outline-and-shadow planes. Each batch worker and the preview
// own one and hand it to every chain they run; it is never shared between
// threads.
#pragma once

#include "effects/outline_shadow.h"
#include "effects/vignette.h"

struct EffectWorkspace {
    VignetteMask vignetteMask;
    OutlineShadowScratch outlineShadow;

    // Frees the mask and the planes; the workspace then serves any picture.
    void Release() {
        vignetteMask.Release();
        ReleaseOutlineShadowScratch(&outlineShadow);
    }
};
