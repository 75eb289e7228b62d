// Start-up and the main window: one running copy, the window class, the
// small fixed-size frame whose client area is the preview, the title clock,
// the single-key shortcuts, drops and the application commands.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "ui/win_handles_win.h"

// The named mutex by which a second copy finds that one is running.
extern const wchar_t kSingleInstanceMutexName[];

// Loads the title and class name, registers the window class and the common
// controls, and keeps the instance and the command-line arguments (empty
// when started without arguments). False when the class cannot be
// registered.
bool InitializeUi(HINSTANCE instance, const std::wstring& arguments);

// Creates the main window at the mouse cursor, sized for the current view,
// and shows it. With command-line arguments the first run happens inside.
HWND CreateMainWindow(int showCommand);

// The whole program: single-instance check, window, message loop. Returns
// the exit code.
int RunApplication(HINSTANCE instance, const std::wstring& arguments, int showCommand);

// The end of the program once its window is gone: lets go of the
// single-instance mutex (held by the calling thread), so that a copy
// started from now on runs, then waits for runs still finishing an item.
void EndApplication(ScopedHandle* singleInstance);

// Makes the client area exactly N x N (440 Large, 220 Compact).
void ApplyExactSize(HWND window);

// The title: "<base> yyyy/mm/dd hh:mm:ss" in Large view, only the date and
// time in Compact view.
std::wstring FormatTitle(const wchar_t* base, bool compactView, const plat::LocalTime& time);
void UpdateTitleClock(HWND window);

// The command a single key stands for, or 0.
UINT CommandForKey(WPARAM virtualKey);

// Where a window of the given size opens for a cursor position: negative
// coordinates become 0, and a window that would cross the screen's right or
// bottom edge is moved flush with it.
POINT PlaceAtCursor(POINT cursor, SIZE window, SIZE screen);

// The view size carried over to the next start, kept in View.txt in the
// application folder ("Compact" or "Large").
bool LoadCompactView(const std::wstring& appFolder);
void SaveCompactView(const std::wstring& appFolder, bool compactView);
