// The main menu's option commands, its check marks and grayed items, the
// system color chooser over one color field, and the two color swatches
// shown as the check marks of "Mono color" and the custom vignette color.
#pragma once

#include <windows.h>

#include "options/output_options.h"

// The check-mark groups of the menu.
enum class MarkGroup {
    kScale,
    kQuality,
    kContrast,
    kBlur,
    kColorMode,
    kRotation,
    kVignette,
    kSpecialEffect,
    kView
};

// Sets one group from the live settings (and the view size); with redraw
// the preview is then invalidated without erasing.
void RefreshMarkGroup(HWND mainWindow, MarkGroup group, bool redraw);

// Sets all nine groups, without redrawing.
void RefreshCheckMarks(HWND mainWindow);

// Carries out an option command of the menu. Returns false for identifiers
// that are not option commands.
bool HandleOptionCommand(HWND mainWindow, UINT command);

// A table of the sixteen custom colors the color chooser offers and keeps,
// as every table starts.
struct CustomColors {
    COLORREF colors[16] = {0xFFFFFF, 0xFFFFFF, 0xADD9E5, 0xB3BFAD, 0x8FB5CC, 0x68B3DD,
                           0x44B0E9, 0xC6C6C6, 0xFFFFFF, 0xFFFFFF, 0x273236, 0x24301E,
                           0x00273D, 0x012450, 0x042164, 0x3B3B3B};
};

// The custom colors shared by the menu and the Output Options dialog, kept
// for the life of the process.
COLORREF* CustomColorTable();

// Runs the color chooser on *field, owned by owner. The field keeps its value
// when the user cancels.
void ChooseOptionColor(HWND owner, PackedColor* field);
// The same with a given custom-color table.
void ChooseColorWithTable(HWND owner, PackedColor* field, COLORREF* customColors);

// Rebuilds both swatches from the current colors and installs them as the
// checked images of their menu items.
void UpdateSwatchBitmaps(HWND mainWindow);
// Deletes both swatches (at the main window's destruction).
void DeleteSwatchBitmaps();

// The menu item that shows a group's current value (exposed for tests).
UINT CheckedItemOf(MarkGroup group);
