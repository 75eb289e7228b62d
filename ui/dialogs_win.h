// The modal dialogs the main window opens. Each edits the live settings in
// place and returns IDOK or IDCANCEL; Cancel puts back what was in force
// when the dialog opened.
#pragma once

#include <windows.h>

// About box (dialog 103).
INT_PTR ShowAboutDialog(HWND owner);
// Output Options (dialog 163).
INT_PTR ShowOutputOptionsDialog(HWND owner);
// Outline & Shadow (dialog 168); owner is the main window or the Output
// Options dialog.
INT_PTR ShowOutlineShadowDialog(HWND owner);
