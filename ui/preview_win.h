// The preview: the built-in 220 x 220 sample photo with the current settings
// applied, shown 1:1 in Compact view and doubled in Large view. The sample's
// pixels and their gray levels are read once; the effect chain runs again
// only when a setting that shows in the picture has changed since the last
// render. Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "options/output_options.h"

// Loads the sample, takes the live settings as the last drawn ones, asks for
// a first render and frees any cached buffer.
void InitPreview(HINSTANCE instance);

// Renders if needed and copies the picture to dc at the client origin.
void PaintPreview(HDC dc, bool compactView);

// Runs the effect chain once over a bottom-up 24-bit (or, for Grayscale,
// one byte per pixel) picture: source into destination, the source left
// unchanged.
void RenderPreview(int height, const uint8_t* source, uint8_t* destination, int width,
                   EffectSettings settings);

// Frees the four cached pixel buffers.
void ReleasePreviewBuffers();

// Deletes the sample bitmap and frees the buffers and the working planes.
void DestroyPreview();

// True when a field that shows in the preview differs; scale and quality
// never do.
bool PreviewSettingsChanged(const EffectSettings& live, const EffectSettings& lastDrawn);

// For tests: the bitmap that holds the last render, and how many renders
// have run since the program started.
HBITMAP PreviewBitmap();
unsigned PreviewRenderCount();
