// Driving the program's modal dialogs from the test's own thread: a script
// of steps run one per timer tick inside whatever modal loop is running,
// each on the enabled window with its title (the innermost modal one), and
// the small actions a user's clicks and choices amount to. Header only, for
// the dialog tests.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/win32/ui_harness_win.h"
#include "ui/win_handles_win.h"

// The visible, enabled top-level window of this thread with this title, or
// null. A dialog under a nested modal one is disabled and so not found.
inline HWND FindActiveWindow(const std::wstring& title) {
    struct Search {
        const std::wstring* title;
        HWND found;
    } search{&title, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = (Search*)context;
            if (IsWindowVisible(window) && IsWindowEnabled(window) &&
                WindowText(window) == *s->title) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// Steps, each waiting for its window and then acting on it, one per tick of
// a 40 ms timer, so that the modal loops pump messages (paints of the main
// window included) between steps. A step must not open a modal window
// synchronously: it posts the message that does, as its last action. When
// the script does not finish in time, every window it names is canceled.
class DialogScript {
public:
    using Action = std::function<void(HWND window)>;

    DialogScript& Then(std::wstring title, Action action) {
        steps_.push_back({std::move(title), std::move(action)});
        return *this;
    }

    // Calls open(), which shows the first dialog modally and returns once it
    // is closed; true when every step ran.
    bool Run(const std::function<void()>& open, DWORD timeoutMs = 20000) {
        current_ = this;
        start_ = GetTickCount();
        timeoutMs_ = timeoutMs;
        UINT_PTR timer = SetTimer(nullptr, 0, 40, Tick);
        open();
        KillTimer(nullptr, timer);
        current_ = nullptr;
        return next_ == steps_.size() && !timedOut_;
    }

private:
    struct Step {
        std::wstring title;
        Action action;
    };

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_ && !current_->busy_) current_->Advance();
    }

    void Advance() {
        busy_ = true;
        if (GetTickCount() - start_ > timeoutMs_) {
            timedOut_ = true;
            for (const Step& step : steps_)
                if (HWND window = FindActiveWindow(step.title))
                    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        } else if (next_ < steps_.size()) {
            if (HWND window = FindActiveWindow(steps_[next_].title)) {
                const Step& step = steps_[next_++];
                step.action(window);
            }
        }
        busy_ = false;
    }

    static inline DialogScript* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    bool timedOut_ = false;
    DWORD start_ = 0;
    DWORD timeoutMs_ = 0;
};

// Chooses item `index` of a drop-down list as the user does: the selection
// moves and the dialog hears CBN_SELCHANGE. Post when the choice opens a
// modal window.
inline void ChooseItem(HWND dialog, int list, int index, bool post = false) {
    HWND combo = GetDlgItem(dialog, list);
    SendMessageW(combo, CB_SETCURSEL, (WPARAM)index, 0);
    WPARAM command = MAKEWPARAM(list, CBN_SELCHANGE);
    if (post)
        PostMessageW(dialog, WM_COMMAND, command, (LPARAM)combo);
    else
        SendMessageW(dialog, WM_COMMAND, command, (LPARAM)combo);
}

inline std::wstring SelectedText(HWND dialog, int list) {
    HWND combo = GetDlgItem(dialog, list);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return L"(none)";
    wchar_t text[64] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)index, 0) < 64)
        SendMessageW(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
    return text;
}

inline void Click(HWND dialog, int button) { SendDlgItemMessageW(dialog, button, BM_CLICK, 0, 0); }

inline bool IsChecked(HWND dialog, int button) {
    return IsDlgButtonChecked(dialog, button) == BST_CHECKED;
}

// The center of a control in its dialog's client coordinates.
inline POINT ControlCenter(HWND dialog, int control) {
    RECT area;
    GetWindowRect(GetDlgItem(dialog, control), &area);
    POINT center{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ScreenToClient(dialog, &center);
    return center;
}

// A left click on the dialog's own surface at a client position, posted (a
// click on a swatch opens the color chooser).
inline void PostClickAt(HWND dialog, POINT at) {
    PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

// Sets the color chooser to a color through its red, green and blue boxes
// and confirms it.
inline void PickColorInChooser(HWND chooser, COLORREF color) {
    const int boxes[] = {706, 707, 708};  // red, green, blue
    const int values[] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; i++) SetDlgItemInt(chooser, boxes[i], (UINT)values[i], FALSE);
    SendMessageW(chooser, WM_COMMAND, IDOK, 0);
}

// Whether the window's pending update region covers a client point: true
// when something asked for a redraw there since the region was last
// validated.
inline bool RedrawPendingAt(HWND window, POINT at) {
    ScopedGdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    GetUpdateRgn(window, region.Get(), FALSE);
    return PtInRegion(region.Get(), at.x, at.y) != FALSE;
}

// A point of the main window's client area that neither dialog covers (they
// open at its top-left corner).
inline POINT FarCorner(HWND mainWindow) {
    RECT client;
    GetClientRect(mainWindow, &client);
    return {client.right - 4, client.bottom - 4};
}

// The screen under `area` (screen coordinates), as top-down 24-bit pixels.
struct ScreenShot {
    RECT area{};
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bgr;

    COLORREF At(POINT screen) const {
        const uint8_t* p =
            &bgr[(size_t)(screen.y - area.top) * stride + (screen.x - area.left) * 3];
        return RGB(p[2], p[1], p[0]);
    }
};

inline ScreenShot CaptureScreen(RECT area) {
    ScreenShot shot;
    shot.area = area;
    shot.width = area.right - area.left;
    shot.height = area.bottom - area.top;
    shot.stride = (shot.width * 3 + 3) & ~3;
    shot.bgr.resize((size_t)shot.stride * shot.height);
    ScopedWindowDC screen(nullptr);
    ScopedMemoryDC memory(screen.Get());
    ScopedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.Get(), shot.width, shot.height));
    {
        ScopedSelect use(memory.Get(), bitmap.Get());
        BitBlt(memory.Get(), 0, 0, shot.width, shot.height, screen.Get(), area.left, area.top,
               SRCCOPY);
    }
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), shot.width, -shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(memory.Get(), bitmap.Get(), 0, shot.height, shot.bgr.data(), &info, DIB_RGB_COLORS);
    return shot;
}

// Keeps a capture as a BMP file under artifacts/ in the test's working folder
// (the build folder), for people to look at.
inline void SaveArtifact(const ScreenShot& shot, const std::string& name) {
    std::filesystem::create_directories("artifacts");
    std::string path = "artifacts/" + name + ".bmp";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER),
                            shot.width,
                            -shot.height,
                            1,
                            24,
                            BI_RGB,
                            (DWORD)shot.bgr.size(),
                            0,
                            0,
                            0,
                            0};
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfOffBits = sizeof fileHeader + sizeof header;
    fileHeader.bfSize = fileHeader.bfOffBits + (DWORD)shot.bgr.size();
    fwrite(&fileHeader, sizeof fileHeader, 1, file);
    fwrite(&header, sizeof header, 1, file);
    fwrite(shot.bgr.data(), 1, shot.bgr.size(), file);
    fclose(file);
}

// Paints the main window and the dialog with all its controls afresh. What
// is painted reaches the screen once the thread is back in its message
// loop, so capture in a later step.
inline void RepaintForCapture(HWND mainWindow, HWND dialog) {
    RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The screen under the dialog and the main window together.
inline ScreenShot CaptureOverMainWindow(HWND mainWindow, HWND dialog) {
    RECT a, b, both;
    GetWindowRect(mainWindow, &a);
    GetWindowRect(dialog, &b);
    UnionRect(&both, &a, &b);
    both.left = std::max(both.left, 0L);
    both.top = std::max(both.top, 0L);
    return CaptureScreen(both);
}

// The screen color at the center of a dialog's control.
inline COLORREF ColorAtControl(const ScreenShot& shot, HWND dialog, int control) {
    POINT center = ControlCenter(dialog, control);
    ClientToScreen(dialog, &center);
    return shot.At(center);
}

// The real main window, shown and painted once (the preview's first render
// done), for a dialog to open over.
class DialogOverMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        StartWindow();
        UpdateWindow(window_);
    }
};

// The controls of a dialog template that carry an identifier, with their
// window classes: the dialog is created hidden, without its procedure.
inline std::map<int, std::wstring> ControlsOfTemplate(HWND owner, int templateId) {
    std::map<int, std::wstring> controls;
    HWND dialog = CreateDialogParamW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    if (!dialog) return controls;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM context) -> BOOL {
            int id = GetDlgCtrlID(child);
            wchar_t className[64] = L"";
            GetClassNameW(child, className, 64);
            if (id != 0xFFFF && id != -1) (*(std::map<int, std::wstring>*)context)[id] = className;
            return TRUE;
        },
        (LPARAM)&controls);
    DestroyWindow(dialog);
    return controls;
}
