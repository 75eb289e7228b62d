// Helpers for the in-process tests of the Windows program: the real main
// window in a scratch application folder, drops built as the shell builds
// them, a message pump that waits for a condition, a recorder of what the
// processing dialog shows, and a closer for modal windows.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// An HDROP holding the given full paths (a DROPFILES block with wide names),
// as the shell hands one to WM_DROPFILES. The receiver frees it.
HDROP MakeDrop(const std::vector<std::wstring>& paths);

// Runs the message loop until done() is true or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
void PumpFor(DWORD ms);

// Text of a window.
std::wstring WindowText(HWND window);

// Every text the processing dialog's controls receive, in order, while the
// recorder lives. onText runs on the user-interface thread for each one,
// before the control takes it.
class DialogTextRecorder {
public:
    using Callback = std::function<void(HWND dialog, int control, const std::wstring& text)>;
    explicit DialogTextRecorder(Callback onText = nullptr);
    ~DialogTextRecorder();
    std::vector<std::pair<int, std::wstring>> Texts();
    // The texts one control received.
    std::vector<std::wstring> TextsOf(int control);

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK hook_;
    Callback onText_;
    std::mutex mutex_;
    std::vector<std::pair<int, std::wstring>> texts_;
};

// While it lives, closes every top-level window of this process whose title
// is `title` with WM_COMMAND `command`, keeping the text of its static
// controls first. Checked every 50 ms by a timer of the calling thread, so
// it works inside modal loops.
class ModalCloser {
public:
    ModalCloser(std::wstring title, WORD command);
    ~ModalCloser();
    int ClosedCount() const { return closed_; }
    const std::vector<std::wstring>& Texts() const { return texts_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Check();
    std::wstring title_;
    WORD command_;
    UINT_PTR timer_;
    int closed_ = 0;
    std::vector<std::wstring> texts_;
};

// A fixture that creates the real main window in a fresh application folder,
// with the shell replaced by a recorder.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // (Re)creates the main window as a start with these command-line
    // arguments would.
    void StartWindow(const std::wstring& arguments = L"");
    void CloseWindow();

    bool Checked(UINT item);
    bool Grayed(UINT item);
    // The folders in the application folder (the output folders of runs).
    std::vector<std::wstring> OutputFolders();
    std::vector<std::wstring> ShellOpened();
    // A copy of a fixture under a new name in the scratch folder.
    std::wstring CopyFixture(const std::wstring& fixture, const std::wstring& name);

    HWND window_ = nullptr;
    std::wstring appFolder_;
    std::wstring inputFolder_;
    INT_PTR shellResult_ = 42;  // what the recorded shell answers
    std::mutex shellMutex_;
    std::vector<std::wstring> shellOpened_;
};
