// The state the program's windows share for the life of the process: the
// instance, the main window, the loaded title and class name, the view size,
// the command-line arguments of the first run, and the live settings that
// every menu command and dialog edits in place.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "options/output_options.h"

struct UiState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    wchar_t titleBase[100] = L"";
    wchar_t className[100] = L"";
    // The argument part of the command line as given at start; empty when
    // the program was started without arguments.
    std::wstring commandLineArguments;
    // false: Large view (440 x 440 preview); true: Compact view (220 x 220).
    bool compactView = false;
    // Set once a processing dialog has returned: from then on every run
    // takes its items from the drop, never from the command line again.
    bool commandLineUsed = false;
};

UiState& Ui();

// The one live record of every output setting and of the outline-and-shadow
// settings. Written only on the user-interface thread; each run works on
// its own copy.
EffectSettings& LiveSettings();

// Opens a file, folder or web address with the shell's "open" verb and
// returns ShellExecuteW's result (above 32 on success). Tests replace the
// shell with a recorder so that nothing is launched.
using ShellOpenFunction = std::function<INT_PTR(HWND owner, const std::wstring& target)>;
INT_PTR ShellOpen(HWND owner, const std::wstring& target);
void SetShellOpenFunction(ShellOpenFunction function);  // empty: the real shell
