// The fixed chain of effects that every picture goes through, in its order:
// color mode, contrast, new random colors, outline and shadow (first stage),
// blur, outline and shadow (second stage), vignette. The per-file processing
// and the preview both run it.
#pragma once

#include <cstdint>

#include "options/output_options.h"
#include "pipeline/effect_workspace.h"

// Runs the chain in place. `settings` is the caller's own copy: the random
// colors picked for this picture from `randomSeed` are written into it. The
// workspace belongs to the calling thread; planes it holds for a picture of
// another size are freed first.
void ApplyEffectChain(uint8_t** rows, int width, int height, bool gray, EffectSettings* settings,
                      EffectWorkspace* workspace, uint32_t randomSeed);
