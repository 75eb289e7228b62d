// vantor-resize: one batch run from the command line, exactly as the Windows
// program runs a drop: the same output folder, Result.txt, History.txt entry
// and output files.
#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "batch/app_folder.h"
#include "batch/batch_run.h"
#include "batch/history.h"
#include "cli/cli_options.h"
#include "cli/console_progress.h"
#include "cli/input_items.h"
#include "cli/json_report.h"
#include "pipeline/process_image.h"
#include "platform/platform.h"
#include "version.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

std::atomic<bool> cancelRequested{false};

// Called from the signal handler (or the console's control thread).
void RequestCancel() { cancelRequested.store(true); }

void Out(const std::wstring& text) { plat::WriteToStream(plat::Stream::kOut, text); }
void Err(const std::wstring& text) { plat::WriteToStream(plat::Stream::kErr, text); }

bool IsAbsolute(const std::wstring& path) {
    if (!path.empty() && plat::IsPathSeparator(path[0])) return true;
#ifdef _WIN32
    return path.size() >= 2 && path[1] == L':';
#else
    return false;
#endif
}

// The folder that holds a path's last part; a root stays itself.
std::wstring ParentFolder(const std::wstring& folder) {
    size_t cut = FileNameOffset(folder);
    if (cut == 0) return folder;
    --cut;                                                          // at the separator
    if (cut == 0) return folder.substr(0, 1);                       // "/"
    if (cut == 2 && folder[1] == L':') return folder.substr(0, 3);  // "C:\\"
    return folder.substr(0, cut);
}

// A relative path is taken from the current folder, as a drop gives full
// paths; "./" and "../" steps are resolved in the text only.
std::wstring FullPath(const std::wstring& path, const std::wstring& workingFolder) {
    if (IsAbsolute(path)) return path;
    std::wstring full = workingFolder;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < path.size() && !plat::IsPathSeparator(path[end])) ++end;
        if (end == path.size()) end = std::wstring::npos;
        std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
        if (part == L"..")
            full = ParentFolder(full);
        else if (!part.empty() && part != L".")
            full = JoinFolder(full, part);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // A path that ended with a separator names a folder; keep the ending.
    if (!path.empty() && plat::IsPathSeparator(path.back()) && !plat::IsPathSeparator(full.back()))
        full += plat::kPathSeparator;
    return full;
}

// The console progress, and each item's JSON line as soon as the report
// has it, so that a script reading the report follows the run.
class ReportedProgress : public ConsoleProgress {
public:
    ReportedProgress(const InputList& inputs, std::vector<std::wstring> shown, bool quiet,
                     JsonReport* json)
        : ConsoleProgress(std::move(shown), quiet),
          inputs_(inputs),
          json_(json),
          reached_(inputs.items.size(), false) {}

    void OutputFolderMade(const std::wstring& folder) override { outputFolder_ = folder; }

    void ItemFinished(const ItemOutcome& item) override {
        ConsoleProgress::ItemFinished(item);
        if (!json_->IsOpen() || item.position < 1 || item.position > reached_.size()) return;
        reached_[item.position - 1] = true;
        json_->WriteItem(inputs_.items[item.position - 1], item, outputFolder_);
        if (!item.folder && !item.written)
            ++(IsUnsupported(item) ? summary_.unsupported : summary_.failed);
    }

    // After the run: the items it did not reach, then the summary.
    void FinishReport(const BatchOutcome& outcome, const EffectSettings& settings,
                      const RunOptions& run, int jobs, double seconds) {
        if (!json_->IsOpen()) return;
        for (size_t i = 0; i < reached_.size(); ++i) {
            if (reached_[i]) continue;
            json_->WriteCanceled((uint32_t)i + 1, inputs_.items[i]);
            ++summary_.canceled;
        }
        summary_.items = outcome.itemCount;
        summary_.written = outcome.successCount;
        summary_.folders = outcome.folderCount;
        summary_.skipped = inputs_.skipped;
        summary_.outputFolder = outcome.outputFolder;
        summary_.wallSeconds = seconds;
        json_->WriteSummary(summary_, settings, run, jobs);
    }

private:
    const InputList& inputs_;
    JsonReport* json_;
    std::wstring outputFolder_;
    std::vector<bool> reached_;
    JsonReport::Summary summary_;
};

int Run(const std::vector<std::wstring>& args) {
    CliRequest request;
    std::wstring error;
    if (!ParseCliArguments(args, &request, &error)) {
        Err(L"vantor-resize: " + error + L"\n");
        return kExitUsage;
    }
    if (request.help) {
        Out(CliUsage());
        return kExitWritten;
    }
    if (request.version) {
        Out(L"vantor-resize " VR_VERSION_W L"\n");
        return kExitWritten;
    }
    if (request.paths.empty() && !request.saveOptions) {
        Err(L"vantor-resize: no PATH given (see --help)\n");
        return kExitUsage;
    }

    const std::wstring workingFolder = plat::GetWorkingFolder();
    const std::wstring appFolder =
        request.appFolder ? FullPath(*request.appFolder, workingFolder) : workingFolder;
    UseAppFolder(appFolder);

    // Start-up as the Windows program does it: the saved options, then the
    // welcome header for a new History.txt. The options given win.
    EffectSettings settings = {kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
    if (!request.defaults) ReadSavedOptions(appFolder, &settings.output);
    EnsureHistoryFile(appFolder, plat::GetLocalClock());
    ApplyCliOptions(request, &settings);

    // Saved means written: a failure says why and makes the exit status 1,
    // also when a batch follows.
    bool optionsLost = false;
    if (request.saveOptions) {
        std::wstring reason;
        if (WriteHistoryEntry(appFolder, settings.output, 0, 0, false, nullptr,
                              plat::GetLocalClock(), &reason)) {
            if (request.paths.empty()) Out(L"Options saved in " + HistoryPath(appFolder) + L"\n");
        } else {
            Err(L"vantor-resize: options not saved in " + HistoryPath(appFolder) + L": " + reason +
                L"\n");
            optionsLost = true;
        }
        if (request.paths.empty()) return optionsLost ? kExitSomeFailed : kExitWritten;
    }

    const uint32_t startTicks = plat::GetTicks();
    std::vector<std::wstring> paths;
    for (const std::wstring& path : request.paths) paths.push_back(FullPath(path, workingFolder));
    const InputList inputs = ListInputs(request.paths, paths, request.recursive);
    InputItems items(inputs);
    std::vector<std::wstring> shown;
    for (const InputItem& item : inputs.items) shown.push_back(item.shown);

    // Made after the folders are listed, so a report written into one of
    // them is not counted there.
    JsonReport json;
    if (request.reportJson &&
        !json.Open(*request.reportJson == L"-" ? *request.reportJson
                                               : FullPath(*request.reportJson, workingFolder),
                   &error)) {
        Err(L"vantor-resize: " + error + L"\n");
        return kExitUsage;
    }
    // With the JSON on standard output, everything else goes to standard error.
    const bool jsonOnStdout = request.reportJson && *request.reportJson == L"-";

    ReportedProgress progress(inputs, std::move(shown), request.quiet, &json);
    plat::OnInterrupt(RequestCancel);
    const int jobs = request.jobs > 0 ? request.jobs : plat::GetProcessorCount();
    BatchOutcome outcome = RunBatch(items, progress, settings, cancelRequested, jobs, request.run);
    if (!outcome.started) return kExitUsage;
    progress.FinishReport(outcome, settings, request.run, jobs,
                          (plat::GetTicks() - startTicks) / 1000.0);

    if (outcome.canceled) Err(L"Process canceled by user.\n");
    std::wstring last = std::to_wstring(outcome.successCount) + L"/" +
                        std::to_wstring(outcome.itemCount) + L" images written to " +
                        outcome.outputFolder;
    if (inputs.skipped)
        last += L" (" + std::to_wstring(inputs.skipped) +
                (inputs.skipped == 1 ? L" file that is not a JPEG skipped)"
                                     : L" files that are not JPEG skipped)");
    (jsonOnStdout ? Err : Out)(last + L"\n");
    bool allWritten = !outcome.canceled && !optionsLost &&
                      outcome.successCount + outcome.folderCount == outcome.itemCount;
    return allWritten ? kExitWritten : kExitSomeFailed;
}

int RunGuarded(const std::vector<std::wstring>& args) {
    try {
        return Run(args);
    } catch (const std::bad_alloc&) {
        Err(L"vantor-resize: out of memory\n");
    } catch (const std::system_error&) {
        Err(L"vantor-resize: the system refused a thread or lock\n");
    }
    return kExitUsage;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    return RunGuarded(args);
}
#else
int main(int argc, char** argv) {
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i) args.push_back(plat::DecodeOsPath(argv[i]));
    return RunGuarded(args);
}
#endif
