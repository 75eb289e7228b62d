// The fixed chain of effects that every picture goes through, in its order:
// color mode, contrast, new random colors, outline and shadow (first stage),
// blur, outline and shadow (second stage), vignette. The per-file processing
// and the preview both run it.
#pragma once

#include <cstdint>

#include "effects/outline_shadow.h"
#include "effects/vignette.h"
#include "options/output_options.h"

// Runs the chain in place. `settings` is the caller's own copy: the random
// colors picked for this picture are written into it. The vignette mask and
// the outline scratch belong to the caller (one of each per thread).
void ApplyEffectChain(uint8_t** rows, int width, int height, bool gray, EffectSettings* settings,
                      VignetteMask* vignetteMask, OutlineShadowScratch* scratch);
