// The pictures of the README, taken from the real windows as the user sees
// them: the main window with a menu open, the Output Options dialog over the
// live preview, and the processing dialog in the middle of a run. Each is
// cropped to the windows it shows and kept under artifacts/ as
// readme_*.bmp; scripts/update-screenshots.sh turns them into the PNGs of
// docs/. Each test also checks that its picture shows what it claims.
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/win32/dialog_script_win.h"
#include "tests/win32/ui_harness_win.h"
#include "ui/app_state_win.h"
#include "ui/processing_dialog_win.h"

namespace {

// The settings the pictures show: a warm sepia with a soft black vignette.
void ChooseShownLook(HWND window) {
    for (UINT command : {IDM_COLOR_NATURAL_SEPIA, IDM_VIGNETTE_BLACK, IDM_VIGNETTE_OUTER_ELLIPSE})
        SendMessageW(window, WM_COMMAND, command, 0);
    UpdateWindow(window);
}

// The visible pop-up menus of this thread, outermost first.
std::vector<HWND> OpenMenus() {
    std::vector<HWND> menus;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[16] = L"";
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && std::wstring(name) == L"#32768")
                ((std::vector<HWND>*)context)->push_back(window);
            return TRUE;
        },
        (LPARAM)&menus);
    std::reverse(menus.begin(), menus.end());
    return menus;
}

RECT UnionOfWindows(const std::vector<HWND>& windows) {
    RECT all{};
    for (HWND window : windows) {
        RECT area;
        GetWindowRect(window, &area);
        UnionRect(&all, &all, &area);
    }
    all.left = std::max(all.left, 0L);
    all.top = std::max(all.top, 0L);
    return all;
}

// How many different colors a picture holds (up to a cap): a blank or
// failed capture has one or two.
size_t ColorCount(const ScreenShot& shot, size_t cap = 1000) {
    std::set<COLORREF> colors;
    for (int y = 0; y < shot.height && colors.size() < cap; y += 3)
        for (int x = 0; x < shot.width && colors.size() < cap; x += 3)
            colors.insert(shot.At({shot.area.left + x, shot.area.top + y}));
    return colors.size();
}

// Runs step(tick) from a thread timer every 50 ms, inside whatever modal loop
// is running (a menu's, a dialog's), until it returns true or the time is up.
class TimerSteps {
public:
    using Step = std::function<bool(int tick)>;
    explicit TimerSteps(Step step) : step_(std::move(step)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 50, Tick);
    }
    ~TimerSteps() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Done() const { return done_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TimerSteps* self = current_;
        if (!self || self->done_ || self->busy_) return;
        self->busy_ = true;
        self->done_ = self->step_(self->tick_++);
        self->busy_ = false;
    }
    static inline TimerSteps* current_ = nullptr;
    Step step_;
    UINT_PTR timer_ = 0;
    int tick_ = 0;
    bool done_ = false, busy_ = false;
};

using ScreenshotTest = DialogOverMainWindowTest;

TEST_F(ScreenshotTest, MainWindowWithTheColorModeMenuOpen) {
    ChooseShownLook(window_);
    ScreenShot shot;
    size_t menusShown = 0;
    bool highlighted = false;
    // The keyboard opens Output, then its Color mode submenu, and moves to
    // the checked item, as Alt+O, C and the arrow keys would; the menu's own
    // loop runs the steps.
    TimerSteps steps([&](int tick) {
        std::vector<HWND> menus = OpenMenus();
        if (menus.size() == 1 && tick < 40) {
            PostMessageW(menus[0], WM_CHAR, L'c', 0);
            return false;
        }
        if (menus.size() < 2) return tick > 80 ? (EndMenu(), true) : false;
        if (!highlighted) {  // down to the checked Natural Sepia, the tenth item
            for (int i = 0; i < 9; i++) PostMessageW(menus[1], WM_KEYDOWN, VK_DOWN, 0);
            highlighted = true;
            return false;
        }
        if (tick < 50) {  // let both menus paint and reach the screen
            for (HWND menu : menus)
                RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            return false;
        }
        menus.insert(menus.begin(), window_);
        menusShown = menus.size() - 1;
        shot = CaptureScreen(UnionOfWindows(menus));
        EndMenu();
        return true;
    });
    PostMessageW(window_, WM_SYSCOMMAND, SC_KEYMENU, L'o');
    ASSERT_TRUE(PumpUntil([&] { return steps.Done(); }, 15000));
    ASSERT_EQ(menusShown, 2u) << "the Color mode submenu did not open";
    SaveArtifact(shot, "readme_main_window_menu");
    EXPECT_GT(ColorCount(shot), 200u) << "the picture does not show the preview";
}

TEST_F(ScreenshotTest, OutputOptionsDialogOverTheLivePreview) {
    ChooseShownLook(window_);
    ScreenShot shot;
    RECT mainArea;
    GetWindowRect(window_, &mainArea);
    DialogScript script;
    script.Then(L"Output Options", [&](HWND dialog) { RepaintForCapture(window_, dialog); })
        .Then(L"Output Options", [&](HWND dialog) {
            shot = CaptureOverMainWindow(window_, dialog);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    ASSERT_TRUE(script.Run([&] { SendMessageW(window_, WM_COMMAND, IDM_OPTIONS, 0); }));
    SaveArtifact(shot, "readme_output_options");
    EXPECT_GT(ColorCount(shot), 200u) << "the picture does not show the preview";
    EXPECT_GE(shot.width, mainArea.right - std::max(mainArea.left, 0L));
}

TEST_F(ScreenshotTest, ProcessingDialogInTheMiddleOfARun) {
    ChooseShownLook(window_);
    std::vector<std::wstring> photos;
    for (int i = 1; i <= 6; i++)
        photos.push_back(CopyFixture(L"cat_1001x667.jpg", L"cat " + std::to_wstring(i) + L".jpg"));
    ScreenShot shot;
    std::wstring shownIndex;
    // While the worker waits for the dialog to take the third item's number,
    // the dialog shows the second one: paint, let it reach the screen, take
    // the picture, then let the run go on.
    DialogTextRecorder recorder([&](HWND dialog, int control, const std::wstring& text) {
        if (control != IDC_PROGRESS_INDEX || text != L"3" || shot.width) return;
        RedrawWindow(dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpFor(400);
        wchar_t index[16] = L"";
        GetDlgItemTextW(dialog, IDC_PROGRESS_INDEX, index, 16);
        shownIndex = index;
        shot = CaptureScreen(UnionOfWindows({window_, dialog}));
    });
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop(photos), 0);
    WaitForProcessingRuns();
    ASSERT_GT(shot.width, 0) << "the run never reached its third photo";
    SaveArtifact(shot, "readme_processing");
    EXPECT_EQ(shownIndex, L"2");
    EXPECT_GT(ColorCount(shot), 200u) << "the picture does not show the preview";
}

}  // namespace
