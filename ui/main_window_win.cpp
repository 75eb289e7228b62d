/*
 * Runs the program from start to exit. RunApplication calls InitializeUi to register the class,
 * takes a named mutex so only one copy runs, creates the window at the cursor, and pumps messages
 * until WM_DESTROY posts the quit; EndApplication then releases the mutex and waits for runs still
 * finishing. MainWindowProc sends each WM_COMMAND to HandleApplicationCommand first and then to
 * HandleOptionCommand in the menu code. Keys become commands through CommandForKey, and a left
 * click opens Output Options. The view flag in UiState, saved in View.txt, sets the side N of the
 * square client area that ApplyExactSize enforces.
 */
#include "ui/main_window_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>

#include "batch/app_folder.h"
#include "batch/batch_items.h"
#include "batch/history.h"
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/dialogs_win.h"
#include "ui/menu_win.h"
#include "ui/preview_win.h"
#include "ui/processing_dialog_win.h"
#include "ui/win_handles_win.h"

const wchar_t kSingleInstanceMutexName[] = L"Mdrdu hiqmk edw tisehc.";

namespace {

constexpr int kLargeSize = 440;
constexpr int kCompactSize = 220;
constexpr wchar_t kViewFileName[] = L"View.txt";

int PreviewSize() { return Ui().compactView ? kCompactSize : kLargeSize; }

// A first guess at the outer size from system metrics. The width is two frame borders plus N, and
// the height adds the caption and the menu bar to that width. For example, with N=220 and 4-pixel
// borders the width is 228. ApplyExactSize then corrects the guess from the measured rectangles.
SIZE EstimatedWindowSize() {
    int width = 2 * GetSystemMetrics(SM_CYFRAME) + PreviewSize();
    int height = width + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU);
    return SIZE{width, height};
}

// A file shipped next to the program, when the application folder (the
// current folder, or the folder of the program path given on the command
// line) does not hold it.
std::wstring FindShippedFile(const wchar_t* name) {
    std::wstring inAppFolder = JoinFolder(AppFolder(), name);
    if (plat::GetPathAttributes(inAppFolder) != plat::kAttrInvalid) return inAppFolder;
    std::wstring besideProgram = JoinFolder(plat::GetExecutableFolder(), name);
    if (plat::GetPathAttributes(besideProgram) != plat::kAttrInvalid) return besideProgram;
    // When neither place holds the file, the caller still gets a full path: the one in the
    // application folder.
    return inAppFolder;
}

void ViewHistory(HWND window) {
    // A result of 32 or less is treated as failure, following the ShellExecute instance-handle
    // convention.
    if (ShellOpen(window, L"History.txt") <= 32) {
        wchar_t message[100];
        swprintf(message, 100, L"Fail to open %ls.", L"History.txt");
        MessageBoxW(window, message, L"Error", MB_ICONERROR);
    }
}

// The flag must be set first: ApplyExactSize reads it through PreviewSize, the mark group reads it
// in CheckedItemOf, and the title drops its base text in Compact view. Saving comes last and
// records the choice for the next start.
void SetView(HWND window, bool compact) {
    Ui().compactView = compact;
    ApplyExactSize(window);
    RefreshMarkGroup(window, MarkGroup::kView, false);
    UpdateTitleClock(window);
    SaveCompactView(AppFolder(), compact);
}

// Handles every WM_DROPFILES, including the one OnCreate sends with a null handle. Only the first
// call of a start with arguments runs the command-line paths; every later call reads the drop.
// commandLineUsed is set only after RunProcessingDialog returns.
void RunDrop(HWND window, HDROP drop) {
    SetForegroundWindow(window);
    std::unique_ptr<BatchItems> items;
    UiState& ui = Ui();
    if (!ui.commandLineUsed && !ui.commandLineArguments.empty()) {
        // The first run of a start with paths takes them from the command
        // line; a drop handle, if any, is not needed.
        if (drop) DragFinish(drop);
        items = std::make_unique<QuotedItems>(ui.commandLineArguments);
    } else {
        items = std::make_unique<DropItems>(drop);
    }
    RunProcessingDialog(window, std::move(items), LiveSettings());
    ui.commandLineUsed = true;
}

// Returns true for the commands it handles, so MainWindowProc stops there. It returns false so
// that HandleOptionCommand can try the identifier next.
bool HandleApplicationCommand(HWND window, UINT command) {
    switch (command) {
    case IDM_ABOUT:
        ShowAboutDialog(window);
        return true;
    case IDM_EXIT:
        DestroyWindow(window);
        return true;
    case IDM_VIEW_HISTORY:
        ViewHistory(window);
        return true;
    case IDM_OPEN_WORKING_FOLDER:
        ShellOpen(window, AppFolder());
        return true;
    case IDM_MANUAL:
        ShellOpen(window, FindShippedFile(L"Manual.mht"));
        return true;
    case IDM_PRODUCT_PAGE:
        ShellOpen(window, FindShippedFile(L"ProductPage.html"));
        return true;
    case IDM_GALLERY:
        ShellOpen(window, FindShippedFile(L"Gallery.html"));
        return true;
    case IDM_OPTIONS:
        ShowOutputOptionsDialog(window);
        // The dialog's return value is ignored. Marks are refreshed from whatever the live
        // settings hold after OK or Cancel, and the preview is invalidated with erase.
        RefreshCheckMarks(window);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case IDM_SAVE_OPTIONS:
        WriteHistoryEntry(AppFolder(), LiveSettings().output, 0, 0, false, nullptr,
                          plat::GetLocalClock());
        return true;
    case IDM_VIEW_LARGE:
    case IDM_VIEW_COMPACT:
        // Both view items share one path; the command identifier picks Compact or Large.
        SetView(window, command == IDM_VIEW_COMPACT);
        return true;
    }
    return false;
}

// The order matters. mainWindow is stored first. The timer message is sent at once so the title
// shows the clock without waiting a second. Saved options are read before the swatches and marks
// are built, because both read the live settings. The self-sent drop comes last.
void OnCreate(HWND window) {
    UiState& ui = Ui();
    ui.mainWindow = window;
    ApplyExactSize(window);
    SetTimer(window, IDT_TITLE_CLOCK, 1000, nullptr);
    SendMessageW(window, WM_TIMER, IDT_TITLE_CLOCK, 0);
    InitPreview(ui.instance);
    DragAcceptFiles(window, TRUE);
    std::wstring appFolder = AppFolder();
    ReadSavedOptions(appFolder, &LiveSettings().output);
    UpdateSwatchBitmaps(window);
    RefreshCheckMarks(window);
    EnsureHistoryFile(appFolder, plat::GetLocalClock());
    // The message is sent, not posted, so the first run happens inside WM_CREATE, before
    // CreateWindowExW returns to CreateMainWindow.
    if (!ui.commandLineArguments.empty()) SendMessageW(window, WM_DROPFILES, 0, 0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_PAINT: {
        ScopedPaint paint(window);
        PaintPreview(paint.Get(), Ui().compactView);
        return 0;
    }
    case WM_TIMER:
        if (wParam == IDT_TITLE_CLOCK) UpdateTitleClock(window);
        return 0;
    case WM_CLOSE:
        KillTimer(window, IDT_TITLE_CLOCK);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        DestroyPreview();
        DeleteSwatchBitmaps();
        // The shared handle is cleared only while it still names this window.
        if (Ui().mainWindow == window) Ui().mainWindow = nullptr;
        // Ends the GetMessageW loop in RunApplication with exit code 0.
        PostQuitMessage(0);
        return 0;
    case WM_SIZING:
        // The frame has a sizing border but a fixed size.
        GetWindowRect(window, (RECT*)lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        // A click anywhere on the preview takes the same command path as the Options menu item.
        SendMessageW(window, WM_COMMAND, IDM_OPTIONS, 0);
        return 0;
    case WM_KEYDOWN:
        // Keys that map to 0 run no command. Every key, mapped or not, then reaches DefWindowProcW
        // through the break.
        if (UINT command = CommandForKey(wParam)) SendMessageW(window, WM_COMMAND, command, 0);
        break;
    case WM_DROPFILES:
        // wParam is the drop handle. It is null when OnCreate sent the message itself.
        RunDrop(window, (HDROP)wParam);
        return 0;
    case WM_COMMAND: {
        // LOWORD keeps only the identifier, whether the command came from the menu, an accelerator
        // or a self-sent message.
        UINT command = LOWORD(wParam);
        if (HandleApplicationCommand(window, command) || HandleOptionCommand(window, command))
            return 0;
        break;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The year is padded to four digits and every other field to two, so the title keeps the same
// width as the seconds change. The 160-character buffer holds the base text followed by 20
// characters of date and time.
std::wstring FormatTitle(const wchar_t* base, bool compactView, const plat::LocalTime& t) {
    wchar_t title[160];
    if (compactView)
        swprintf(title, 160, L"%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                 t.minute, t.second);
    else
        swprintf(title, 160, L"%ls %04d/%02d/%02d %02d:%02d:%02d", base, t.year, t.month, t.day,
                 t.hour, t.minute, t.second);
    return title;
}

void UpdateTitleClock(HWND window) {
    SetWindowTextW(window,
                   FormatTitle(Ui().titleBase, Ui().compactView, plat::GetLocalClock()).c_str());
}

// Takes WM_KEYDOWN virtual-key codes. Letters arrive as their uppercase codes, and top-row digits
// and numpad digits have separate codes, so both are listed. Any key not listed gives 0.
UINT CommandForKey(WPARAM key) {
    switch (key) {
    case VK_ESCAPE:
    case 'X':
        return IDM_EXIT;
    case VK_LEFT:
    case VK_DOWN:
    case 'C':
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        return IDM_VIEW_COMPACT;
    case VK_UP:
    case VK_RIGHT:
    case 'L':
    case VK_ADD:
    case VK_OEM_PLUS:
        return IDM_VIEW_LARGE;
    case '0':
    case 'R':
        return IDM_RESET_OPTIONS;
    case '1':
    case VK_NUMPAD1:
        return IDM_SCALE_1_1;
    case '2':
    case VK_NUMPAD2:
        return IDM_SCALE_1_2;
    case '4':
    case VK_NUMPAD4:
        return IDM_SCALE_1_4;
    case '8':
    case VK_NUMPAD8:
        return IDM_SCALE_1_8;
    case 'A':
        return IDM_SAVE_OPTIONS;
    case 'F':
        return IDM_OPEN_WORKING_FOLDER;
    case 'H':
        return IDM_VIEW_HISTORY;
    case 'O':
        return IDM_OPTIONS;
    case 'S':
        return IDM_EFFECT_OUTLINE_SHADOW;
    }
    return 0;
}

// Example: cursor (1800, 50), window 460 by 530, screen 1920 by 1080. Since 1800+460 >= 1920, x
// becomes 1460, and y stays 50. The edge adjustment runs after the zero clamp, so it decides the
// result.
POINT PlaceAtCursor(POINT cursor, SIZE window, SIZE screen) {
    POINT at = cursor;
    if (at.x < 0) at.x = 0;
    if (at.y < 0) at.y = 0;
    if (at.x + window.cx >= screen.cx) at.x = screen.cx - window.cx;
    if (at.y + window.cy >= screen.cy) at.y = screen.cy - window.cy;
    return at;
}

// Works in two passes. The first sizes the window to the estimate. The second measures the real
// non-client border as the outer size minus the client size and adds N to it. Example: outer width
// 460 with client width 444 gives a 16-pixel border, so the new width is 16+440=456.
// SWP_SHOWWINDOW also shows the window.
void ApplyExactSize(HWND window) {
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
    SIZE estimate = EstimatedWindowSize();
    SetWindowPos(window, nullptr, 0, 0, estimate.cx, estimate.cy, flags);
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int n = PreviewSize();
    int width = (outer.right - outer.left) - (client.right - client.left) + n;
    int height = (outer.bottom - outer.top) - (client.bottom - client.top) + n;
    SetWindowPos(window, nullptr, 0, 0, width, height, flags);
}

// Reads at most 64 bytes as UTF-16LE and drops a leading byte-order mark. rfind with position 0 is
// a prefix test: the result is true only when the text starts with "Compact". A missing file or
// any other text means Large.
bool LoadCompactView(const std::wstring& appFolder) {
    plat::File file = plat::OpenForReading(JoinFolder(appFolder, kViewFileName));
    if (!file.IsOpen()) return false;
    char bytes[64];
    size_t count = file.Read(bytes, sizeof bytes);
    std::wstring text = plat::DecodeUtf16LE(bytes, count);
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text.rfind(L"Compact", 0) == 0;
}

// The file is rewritten each time with a byte-order mark and one line. If it cannot be created,
// the choice is not kept and no error is shown.
void SaveCompactView(const std::wstring& appFolder, bool compactView) {
    plat::File file = plat::CreateForWriting(JoinFolder(appFolder, kViewFileName));
    if (!file.IsOpen()) return;
    std::string bytes = plat::EncodeUtf16LE(std::wstring(1, wchar_t(0xFEFF)) +
                                            (compactView ? L"Compact\r\n" : L"Large\r\n"));
    file.Write(bytes.data(), bytes.size());
}

bool InitializeUi(HINSTANCE instance, const std::wstring& arguments) {
    UiState& ui = Ui();
    ui.instance = instance;
    ui.commandLineArguments = arguments;
    // The title and class name go into 100-character buffers in UiState.
    LoadStringW(instance, IDS_APP_TITLE, ui.titleBase, 100);
    LoadStringW(instance, IDS_WINDOW_CLASS, ui.className, 100);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    // COLOR_WINDOW+1 is the Win32 convention for naming a system color as a class brush.
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    windowClass.lpszClassName = ui.className;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // When the class is already registered for this instance, the existing class is used and true
    // is returned without registering again.
    if (GetClassInfoExW(instance, ui.className, &existing)) return true;
    return RegisterClassExW(&windowClass) != 0;
}

HWND CreateMainWindow(int showCommand) {
    UiState& ui = Ui();
    // The saved view is read before the estimate, so the first size already uses the right N.
    ui.compactView = LoadCompactView(AppFolder());
    SIZE size = EstimatedWindowSize();
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT at = PlaceAtCursor(cursor, size,
                             SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    HWND window = CreateWindowExW(WS_EX_LEFT, ui.className, ui.titleBase,
                                  WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, at.x,
                                  at.y, size.cx, size.cy, nullptr, nullptr, ui.instance, nullptr);
    if (!window) return nullptr;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return window;
}

void EndApplication(ScopedHandle* singleInstance) {
    // The window is gone: a copy started from now on must run on its own
    // instead of looking for this one's window and ending. The mutex is let
    // go and its handle closed, which ends the named mutex, before the wait.
    if (singleInstance->Valid()) ReleaseMutex(singleInstance->Get());
    singleInstance->Reset();
    // A canceled run may still be finishing its item: let it write its file,
    // report and History.txt entry before the process ends.
    WaitForProcessingRuns();
}

int RunApplication(HINSTANCE instance, const std::wstring& arguments, int showCommand) {
    if (!InitializeUi(instance, arguments)) return 0;

    // The mutex is requested as owned. GetLastError must be read right after CreateMutexW, which
    // reports an existing name as ERROR_ALREADY_EXISTS while still returning a handle.
    ScopedHandle mutex(CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another copy runs: bring it forward; these arguments are dropped.
        if (HWND other = FindWindowW(Ui().className, nullptr)) SetForegroundWindow(other);
        return 0;
    }

    HWND window = CreateMainWindow(showCommand);
    if (!window) {
        // Closed while its first run was under way, or never made.
        EndApplication(&mutex);
        return 0;
    }

    // The accelerator table uses the same resource identifier as the menu.
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAIN_MENU));
    MSG message;
    int exitCode = 0;
    for (;;) {
        // GetMessageW returns 0 for WM_QUIT, whose wParam carries the PostQuitMessage code, and -1
        // on error. The error case leaves the exit code at 0.
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            exitCode = (int)message.wParam;
            break;
        }
        if (got == -1) break;
        // Accelerators translate only toward the main window. A message they consume skips
        // TranslateMessage and dispatch.
        if (!TranslateAcceleratorW(window, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    EndApplication(&mutex);
    return exitCode;
}
