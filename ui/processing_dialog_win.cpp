#include "ui/processing_dialog_win.h"

#include <objbase.h>
#include <process.h>

#include <atomic>
#include <cwchar>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "batch/batch_run.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/win_handles_win.h"

namespace {

// One run: what the dialog and the worker share. RunProcessingDialog and
// the worker each hold a reference, so the run outlives whichever of them
// ends first; the dialog borrows RunProcessingDialog's, which lasts as long
// as the dialog.
struct ProcessingRun {
    std::atomic<bool> cancel{false};
    // The run's own dialog while it is open; null once it has closed.
    std::atomic<HWND> dialog{nullptr};
    HWND owner = nullptr;
    std::unique_ptr<BatchItems> items;
    EffectSettings settings{};
    int jobs = 1;  // files processed at once
};

// Shows the run's progress in its own dialog's controls. SetWindowTextW
// waits for the dialog's thread and fails at once when the dialog is gone;
// the end of the run is posted, never waited for.
//
// With several files in progress the counter and the name show the first
// item not yet finished: an item started while an earlier one is still
// being worked on waits here until the ones before it have been reported.
// Items are started in order and reported in order, so the counter counts
// up one by one whatever the number of jobs.
class DialogProgress : public BatchProgress {
public:
    explicit DialogProgress(ProcessingRun& run) : run_(run) {}

    void ShowSummary(const std::wstring& summary, uint32_t itemCount) override {
        SetText(IDC_PROGRESS_SUMMARY, summary);
        SetText(IDC_PROGRESS_INDEX, L"0");
        SetText(IDC_PROGRESS_TOTAL, L"/" + std::to_wstring(itemCount));
    }
    void ItemStarted(uint32_t position, const std::wstring& name) override {
        try {
            inProgress_.emplace(position, name);
        } catch (const std::bad_alloc&) {
            // Not kept: the item is still shown if it is the first one.
        }
        if (inProgress_.empty() || inProgress_.begin()->first >= position) ShowItem(position, name);
    }
    void ItemFinished(const ItemOutcome& item) override {
        inProgress_.erase(item.position);
        if (!inProgress_.empty()) {
            const auto& first = *inProgress_.begin();
            if (first.first > item.position) ShowItem(first.first, first.second);
        }
    }
    void ShowError(const std::wstring& message) override {
        MessageBoxW(run_.owner, message.c_str(), L"Error", MB_ICONERROR);
    }
    void OpenFolder(const std::wstring& folder) override { ShellOpen(run_.owner, folder); }
    void Finished() override {
        MessageBeep(MB_ICONASTERISK);
        HWND dialog = run_.dialog.load();
        if (dialog) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }

private:
    void ShowItem(uint32_t position, const std::wstring& name) {
        SetText(IDC_PROGRESS_INDEX, std::to_wstring(position));
        SetText(IDC_PROGRESS_FILE, name);
    }
    void SetText(int control, const std::wstring& text) {
        HWND dialog = run_.dialog.load();
        if (dialog) SetWindowTextW(GetDlgItem(dialog, control), text.c_str());
    }

    ProcessingRun& run_;
    // Started items not yet reported, by position, with their names.
    std::map<uint32_t, std::wstring> inProgress_;
};

// 0: one job per processor.
std::atomic<int> g_jobs{0};

std::mutex g_workersMutex;
std::vector<HANDLE> g_workers;  // thread handles of runs not yet waited for

// COM set up for the calling thread while the object lives: the shell's
// open, which the run ends with, needs it in the single-threaded apartment.
class ComApartment {
public:
    ComApartment()
        : ready_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (ready_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ready_;
};

unsigned __stdcall Worker(void* argument) {
    std::unique_ptr<std::shared_ptr<ProcessingRun>> holder(
        static_cast<std::shared_ptr<ProcessingRun>*>(argument));
    ProcessingRun& run = **holder;
    ComApartment com;
    DialogProgress progress(run);
    // Cancel lets the items in progress finish and starts no new one.
    RunBatch(*run.items, progress, run.settings, run.cancel, run.jobs);
    run.items.reset();
    return 0;
}

// The process-wide title animation step, 0..9: a second run carries on
// where the first one stopped.
int g_titleStep = 0;

void AnimateTitle(HWND dialog) {
    static const wchar_t kTitle[] = L"Processing.........";
    wchar_t title[20];
    int length = 10 + g_titleStep;
    wmemcpy(title, kTitle, length);
    title[length] = 0;
    SetWindowTextW(dialog, title);
    g_titleStep = (g_titleStep + 1) % 10;
}

bool StartWorker(const std::shared_ptr<ProcessingRun>& run) {
    auto* argument = new std::shared_ptr<ProcessingRun>(run);
    uintptr_t thread = _beginthreadex(nullptr, 0, Worker, argument, 0, nullptr);
    if (!thread) {
        delete argument;
        return false;
    }
    std::lock_guard<std::mutex> lock(g_workersMutex);
    g_workers.push_back((HANDLE)thread);
    return true;
}

// Closes the handles of workers that have ended.
void ForgetEndedWorkers() {
    std::lock_guard<std::mutex> lock(g_workersMutex);
    std::vector<HANDLE> running;
    for (HANDLE worker : g_workers) {
        if (WaitForSingleObject(worker, 0) == WAIT_OBJECT_0)
            CloseHandle(worker);
        else
            running.push_back(worker);
    }
    g_workers.swap(running);
}

void CloseDialog(HWND dialog, INT_PTR result) {
    KillTimer(dialog, IDT_TITLE_ANIMATION);
    Sleep(100);
    EndDialog(dialog, result);
}

INT_PTR CALLBACK ProcessingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* run = (ProcessingRun*)GetWindowLongPtrW(dialog, GWLP_USERDATA);
    switch (message) {
    case WM_INITDIALOG: {
        const auto& shared = *(const std::shared_ptr<ProcessingRun>*)lParam;
        run = shared.get();
        SetWindowLongPtrW(dialog, GWLP_USERDATA, (LONG_PTR)run);
        run->owner = GetWindow(dialog, GW_OWNER);
        run->dialog = dialog;
        SetTimer(dialog, IDT_TITLE_ANIMATION, 200, nullptr);
        if (!StartWorker(shared)) {
            MessageBoxW(dialog, L"Fail to start the processing thread.", L"Error", MB_ICONERROR);
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == IDT_TITLE_ANIMATION) AnimateTitle(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The worker's end message, or Enter: the run goes on to its end
            // on its own if it has not finished yet.
            CloseDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            if (run) run->cancel = true;
            CloseDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (run) {
            // From here on the worker's texts and end message go nowhere.
            run->dialog = nullptr;
            SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

uint32_t DropItems::Count() {
    // This index asks the drop for its number of files.
    const UINT kCountQuery = 0xFFFFFFFF;
    return drop_ ? DragQueryFileW(drop_, kCountQuery, nullptr, 0) : 0;
}

std::wstring DropItems::Path(uint32_t index) {
    if (!drop_) return std::wstring();
    UINT length = DragQueryFileW(drop_, index, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    UINT copied = DragQueryFileW(drop_, index, path.data(), length + 1);
    path.resize(copied);
    return path;
}

void DropItems::Release() {
    if (drop_) DragFinish(drop_);
    drop_ = nullptr;
}

INT_PTR RunProcessingDialog(HWND owner, std::unique_ptr<BatchItems> items,
                            const EffectSettings& settings) {
    ForgetEndedWorkers();
    auto run = std::make_shared<ProcessingRun>();
    run->items = std::move(items);
    run->settings = settings;
    run->jobs = ProcessingJobs();
    // The dialog borrows this reference: DialogBoxParamW returns only after
    // the dialog is destroyed.
    return DialogBoxParamW(Ui().instance, MAKEINTRESOURCEW(IDD_PROCESSING), owner, ProcessingProc,
                           (LPARAM)&run);
}

void SetProcessingJobs(int jobs) { g_jobs = jobs < 0 ? 0 : jobs; }

int ProcessingJobs() {
    const int jobs = g_jobs.load();
    return jobs > 0 ? jobs : plat::GetProcessorCount();
}

void WaitForProcessingRuns() {
    std::vector<HANDLE> workers;
    {
        std::lock_guard<std::mutex> lock(g_workersMutex);
        workers.swap(g_workers);
    }
    for (HANDLE worker : workers) {
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
    }
}

int ActiveProcessingRuns() {
    ForgetEndedWorkers();
    std::lock_guard<std::mutex> lock(g_workersMutex);
    return (int)g_workers.size();
}
