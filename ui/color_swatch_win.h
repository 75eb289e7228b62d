// What the two option dialogs share: color swatches painted over gray frame
// controls (which take no clicks, so the dialog tests its own clicks against
// them), and the request to re-render the preview behind a dialog.
#pragma once

#include <windows.h>

#include "options/output_options.h"

// Paints a rectangle of `color` with a thin gray edge exactly over the frame
// control `control` of `dialog`, into the dialog's paint context `dc`.
void DrawSwatch(HWND dialog, HDC dc, int control, PackedColor color);

// True when a click at `clientPosition` (a mouse message's lParam, in the
// dialog's client coordinates) falls on the control's window rectangle,
// edges included.
bool ClickOnControl(HWND dialog, int control, LPARAM clientPosition);

// Invalidates the main window's whole client area with its background
// erased; its next paint re-renders the preview if a setting that shows
// has changed. Nothing happens while there is no main window.
void RedrawPreview();
