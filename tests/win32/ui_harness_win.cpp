/*
 * Implements the test helpers: drops built in memory, a message pump that waits on a condition, a
 * hook that records texts sent to the processing dialog, a timer-driven closer of modal windows,
 * and the main-window fixture. The static hook and timer callbacks get no context pointer, so they
 * reach their objects through file-level globals. Both callbacks run only while this thread
 * dispatches messages, so tests wait with PumpUntil or inside a modal loop. The fixture points the
 * program at a scratch application folder and a recording shell in SetUp, and puts the real shell
 * back in TearDown.
 */
#include "tests/win32/ui_harness_win.h"

#include <shlobj.h>

#include <cstring>
#include <filesystem>

#include "batch/app_folder.h"
#include "tests/test_support.h"
#include "ui/app_state_win.h"
#include "ui/main_window_win.h"
#include "ui/processing_dialog_win.h"

HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    size_t chars = 1;  // the final empty name
    for (const auto& path : paths) chars += path.size() + 1;
    // GHND zero-fills the block, so the DROPFILES fields not set below stay zero; for paths of 5
    // and 7 characters the names take 6 + 8 + 1 = 15 wide characters after the header.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* block = (DROPFILES*)GlobalLock(memory);
    // pFiles is the offset of the first name from the start of the block, so the names sit right
    // after the header.
    block->pFiles = sizeof(DROPFILES);
    block->fWide = TRUE;
    auto* names = (wchar_t*)((char*)block + sizeof(DROPFILES));
    for (const auto& path : paths) {
        // Each path is copied with its terminating zero, so single zeros separate the names and
        // the zero written after the loop ends the list.
        memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    *names = 0;
    GlobalUnlock(memory);
    return (HDROP)memory;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        // Every waiting message is dispatched before done() is tested, so the condition sees the
        // effects of what was just handled.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is dropped instead of ending the loop, so a quit posted by a destroyed main
            // window does not cut a wait short.
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        // Unsigned subtraction stays correct across the tick counter's wrap: a start of 0xFFFFFFF0
        // and a now of 0x10 give 0x20 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        // Sleeps at most 10 ms but wakes as soon as any message or input arrives, so timers and
        // posted messages are handled promptly.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    // The extra second only bounds the wait if the clock check somehow never succeeds; normally
    // the pump ends once ms have passed.
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// ---------------------------------------------------------------------------

namespace {
// The recorder the static hook reports to; a newly constructed recorder replaces any earlier one.
DialogTextRecorder* g_recorder = nullptr;
}

DialogTextRecorder::DialogTextRecorder(Callback onText) : onText_(std::move(onText)) {
    g_recorder = this;
    // Installed for this thread only, so only messages sent to this thread's windows are seen.
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
}

DialogTextRecorder::~DialogTextRecorder() {
    UnhookWindowsHookEx(hook_);
    g_recorder = nullptr;
}

LRESULT CALLBACK DialogTextRecorder::Hook(int code, WPARAM wParam, LPARAM lParam) {
    auto* sent = (const CWPSTRUCT*)lParam;
    // A WH_CALLWNDPROC hook sees a sent message before the target's window procedure, which is why
    // the callback runs before the control shows the text; WM_SETTEXT with a null text pointer is
    // ignored.
    if (code == HC_ACTION && g_recorder && sent->message == WM_SETTEXT && sent->lParam) {
        int control = GetDlgCtrlID(sent->hwnd);
        // Only these four control IDs are recorded; text sent to any other window passes through
        // untouched.
        if (control == 1004 || control == 1005 || control == 1006 || control == 1011) {
            std::wstring text = (const wchar_t*)sent->lParam;
            {
                // The lock is released before the callback runs, so a callback that pumps messages
                // can trigger further hooked sends without waiting on this mutex.
                std::lock_guard<std::mutex> lock(g_recorder->mutex_);
                g_recorder->texts_.emplace_back(control, text);
            }
            if (g_recorder->onText_) g_recorder->onText_(GetParent(sent->hwnd), control, text);
        }
    }
    // The message is always passed on, so recording never changes what the control receives.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<std::pair<int, std::wstring>> DialogTextRecorder::Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::vector<std::wstring> DialogTextRecorder::TextsOf(int control) {
    std::vector<std::wstring> result;
    // Filters a copy taken under the lock, so texts recorded meanwhile do not disturb the loop.
    for (const auto& [id, text] : Texts())
        if (id == control) result.push_back(text);
    return result;
}

// ---------------------------------------------------------------------------

namespace {
// Every live closer; the static timer callback finds the right one here by timer ID.
std::vector<ModalCloser*> g_closers;
}

ModalCloser::ModalCloser(std::wstring title, WORD command)
    : title_(std::move(title)), command_(command) {
    g_closers.push_back(this);
    // With no window, SetTimer chooses a new timer ID, which is what Tick matches against.
    timer_ = SetTimer(nullptr, 0, 50, Tick);
}

ModalCloser::~ModalCloser() {
    KillTimer(nullptr, timer_);
    std::erase(g_closers, this);
}

void CALLBACK ModalCloser::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    // Several closers can be live at once; each tick checks only the closer whose timer fired.
    for (ModalCloser* closer : g_closers)
        if (closer->timer_ == id) closer->Check();
}

void ModalCloser::Check() {
    struct Search {
        ModalCloser* self;
        HWND found;
    } search{this, nullptr};
    // The search stops at the first visible window of this thread whose title matches exactly.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = (Search*)context;
            if (IsWindowVisible(window) && WindowText(window) == s->self->title_) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    if (!search.found) return;
    EnumChildWindows(
        search.found,
        [](HWND child, LPARAM context) -> BOOL {
            wchar_t className[32];
            GetClassNameW(child, className, 32);
            std::wstring text = WindowText(child);
            if (_wcsicmp(className, L"Static") == 0 && !text.empty())
                ((ModalCloser*)context)->texts_.push_back(text);
            return TRUE;
        },
        (LPARAM)this);
    closed_++;
    // Posted rather than sent, so the window handles the command in its own message loop after
    // Check returns.
    PostMessageW(search.found, WM_COMMAND, command_, 0);
}

// ---------------------------------------------------------------------------

void MainWindowTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring name = plat::DecodeUtf8(std::string(info->test_suite_name()) + "_" + info->name());
    // Parameterized names contain '/', so "Inst/Suite" and "Test/0" give the folder name
    // Inst_Suite_Test_0 rather than nested folders.
    for (auto& c : name)
        if (c == L'/') c = L'_';
    std::wstring root = MakeScratchFolder(name);
    appFolder_ = JoinPath(root, L"app");
    inputFolder_ = JoinPath(root, L"in");
    std::filesystem::create_directories(std::filesystem::path(appFolder_));
    std::filesystem::create_directories(std::filesystem::path(inputFolder_));
    UseAppFolder(appFolder_);
    // Every shell open, from the user-interface thread or a batch worker, is recorded instead of
    // launched and answers shellResult_; the mutex covers the worker threads.
    SetShellOpenFunction([this](HWND, const std::wstring& target) {
        std::lock_guard<std::mutex> lock(shellMutex_);
        shellOpened_.push_back(target);
        return shellResult_;
    });
}

void MainWindowTest::TearDown() {
    // Order matters: runs still going may call ShellOpen, so the recorder stays in place until
    // they have ended.
    CloseWindow();
    WaitForProcessingRuns();
    SetShellOpenFunction(nullptr);
}

void MainWindowTest::StartWindow(const std::wstring& arguments) {
    CloseWindow();
    // The live settings and commandLineUsed are process-wide and outlive each window, so they are
    // reset here to keep one test's choices out of the next.
    LiveSettings() = EffectSettings{kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
    Ui().commandLineUsed = false;
    ASSERT_TRUE(InitializeUi(GetModuleHandleW(nullptr), arguments));
    window_ = CreateMainWindow(SW_SHOWNORMAL);
    ASSERT_NE(window_, nullptr);
}

void MainWindowTest::CloseWindow() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    // The window's destruction posts WM_QUIT to this thread: drop it.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

bool MainWindowTest::Checked(UINT item) {
    return (GetMenuState(GetMenu(window_), item, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

bool MainWindowTest::Grayed(UINT item) {
    return (GetMenuState(GetMenu(window_), item, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

std::vector<std::wstring> MainWindowTest::OutputFolders() {
    std::vector<std::wstring> folders;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(appFolder_)))
        if (entry.is_directory()) folders.push_back(entry.path().wstring());
    // Sorted because directory_iterator gives no fixed order.
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<std::wstring> MainWindowTest::ShellOpened() {
    std::lock_guard<std::mutex> lock(shellMutex_);
    return shellOpened_;
}

std::wstring MainWindowTest::CopyFixture(const std::wstring& fixture, const std::wstring& name) {
    std::wstring path = JoinPath(inputFolder_, name);
    // EXPECT rather than ASSERT, so the path is still returned when the copy fails and the test
    // reports the failure.
    EXPECT_TRUE(WriteWholeFile(path, ReadWholeFile(TestDataPath(fixture))));
    return path;
}
