// The batch run.
//
// Workers take the items in order under one lock (reading the path and
// reporting the start there), process them outside it, and leave each
// result in its slot. The calling thread writes the report from the slots in
// item order, so the bytes do not depend on which worker finished first.
// Workers never run more than a few items ahead of the report, which keeps
// the results held at once small.
#include "batch/batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/app_folder.h"
#include "batch/history.h"
#include "batch/output_names.h"
#include "pipeline/memory_budget.h"
#include "pipeline/process_image.h"
#include "platform/platform.h"

namespace {

// An item's name in the report and its own output name: the file name,
// under the item's subfolder when it has one.
std::wstring ReportName(const std::wstring& subfolder, const std::wstring& path) {
    std::wstring name = path.substr(FileNameOffset(path));
    return subfolder.empty() ? name : subfolder + plat::kPathSeparator + name;
}

// Makes folder + subfolder (which ends with a separator) level by level;
// levels already there are fine. Returns the subfolder's path; a level that
// cannot be made shows when the output is moved there.
std::wstring MakeSubfolders(const std::wstring& folder, const std::wstring& subfolder) {
    std::wstring path = folder;
    size_t start = 0;
    for (size_t i = 0; i < subfolder.size(); ++i) {
        if (!plat::IsPathSeparator(subfolder[i])) continue;
        path += plat::kPathSeparator + subfolder.substr(start, i - start);
        plat::MakeNewFolder(path);
        start = i + 1;
    }
    return path;
}

// The run's planned names seen from one subfolder: a name there is
// reserved when the plan holds it under that subfolder.
class SubfolderNames : public ReservedNames {
public:
    SubfolderNames(const ReservedNames& plan, const std::wstring& subfolder)
        : plan_(plan), subfolder_(subfolder) {}
    bool IsReserved(const std::wstring& name) const override {
        return plan_.IsReserved(subfolder_ + name);
    }

private:
    const ReservedNames& plan_;
    const std::wstring& subfolder_;
};

struct ItemResult : ItemOutcome {
    bool ready = false;    // the worker is done with it
    bool skipped = false;  // the path could not be read: no report line
    bool refused = false;  // the list gave its failure: nothing to process
};

// Result.txt, written one piece at a time. Write errors are not reported:
// the report is informative, the output files are what matters.
class Report {
public:
    explicit Report(plat::File file) : file_(std::move(file)) {}
    bool IsOpen() const { return file_.IsOpen(); }
    void Put(const std::wstring& text) {
        try {
            std::string bytes = plat::EncodeUtf16LE(text);
            file_.Write(bytes.data(), bytes.size());
        } catch (const std::bad_alloc&) {
        }
    }
    void Close() { file_.Close(); }

private:
    plat::File file_;
};

// The shared state of the workers and the report writer.
class ItemQueue {
public:
    ItemQueue(BatchItems& items, BatchProgress& progress, const EffectSettings& settings,
              const RunOptions& run, const std::wstring& outputFolder, const OutputNamePlan& names,
              std::atomic<bool>& cancel, uint32_t count, size_t lookahead)
        : items_(items),
          progress_(progress),
          settings_(settings),
          run_(run),
          memory_(run.memoryLimit ? run.memoryLimit : DefaultMemoryLimit()),
          outputFolder_(outputFolder),
          names_(names),
          cancel_(cancel),
          count_(count),
          lookahead_(lookahead),
          results_((size_t)count + 1) {}

    // A worker: takes items until there are none left or the run is
    // canceled. workspace is this worker's own.
    void Work(EffectWorkspace* workspace) {
        for (;;) {
            uint32_t index;
            ItemResult result;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock,
                              [this] { return TakingEnded() || next_ < written_ + lookahead_; });
                if (TakingEnded()) return;
                // The flag is looked at after each item, so the first item
                // always runs.
                if (next_ > 0 && cancel_.load()) {
                    stopped_ = true;
                    changed_.notify_all();
                    return;
                }
                index = next_++;
                result.position = index + 1;
                Start(index, &result);
            }
            if (!result.skipped && !result.refused) {
                try {
                    Process(&result, workspace);
                } catch (const std::bad_alloc&) {
                    // Out of memory around the file: it counts as failed
                    // with whatever message it got.
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                result.ready = true;
                results_[index] = std::move(result);
            }
            changed_.notify_all();
        }
    }

    // The report writer: the next result in item order; false when every
    // item that was taken has been handed out.
    bool NextResult(ItemResult* result) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] {
            return results_[written_].ready || (TakingEnded() && written_ >= next_);
        });
        if (!results_[written_].ready) return false;
        *result = std::move(results_[written_]);
        ++written_;
        changed_.notify_all();
        return true;
    }

    // For a run without worker threads: Work runs to the end before the
    // report is written, so it must not wait for the writer.
    void WorkAlone(EffectWorkspace* workspace) {
        lookahead_ = (size_t)count_ + 1;
        Work(workspace);
    }

    // Shows a reported item; under the lock, as the workers show the items
    // they start, so the progress sees one call at a time.
    void Announce(const ItemOutcome& item) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.ItemFinished(item);
    }

    uint32_t Taken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return next_;
    }

private:
    bool TakingEnded() const { return stopped_ || next_ >= count_; }

    // Under the lock: read the path and show the item.
    void Start(uint32_t index, ItemResult* result) {
        try {
            result->path = items_.Path(index);
            result->name = ReportName(items_.Subfolder(index), result->path);
            result->message = items_.Failure(index);
            result->refused = !result->message.empty();
            progress_.ItemStarted(index + 1, result->path.substr(FileNameOffset(result->path)));
        } catch (const std::bad_alloc&) {
            result->skipped = true;
        }
    }

    void Process(ItemResult* result, EffectWorkspace* workspace) {
        // An item that cannot be looked at (moved or deleted since the drop)
        // goes to ProcessImage, which reports that it cannot open it.
        uint32_t attributes = plat::GetPathAttributes(result->path);
        if (attributes != plat::kAttrInvalid && (attributes & plat::kAttrDirectory)) {
            result->folder = true;
            return;
        }
        wchar_t message[kMessageLength] = {};
        FileWarnings warnings;
        // A planned name under a subfolder ("2026/beach/p.jpg") is written
        // into that folder, made as needed, under its last part.
        const std::wstring& planned = names_.NameOf(result->position - 1);
        const size_t nameAt = FileNameOffset(planned);
        const std::wstring subfolder = planned.substr(0, nameAt);  // with its separator
        const std::wstring folder =
            subfolder.empty() ? outputFolder_ : MakeSubfolders(outputFolder_, subfolder);
        SubfolderNames reserved(names_, subfolder);
        OutputTarget target;
        target.name = planned.substr(nameAt);
        target.reserved = &reserved;
        result->written = ProcessImage(message, result->path, folder, settings_, workspace, run_,
                                       &warnings, &memory_, &target);
        message[kMessageLength - 1] = 0;
        result->warningCount = warnings.count;
        result->message = message;
        result->warning = std::move(warnings.first);
        if (result->written && subfolder + target.savedName != result->name)
            result->savedAs = subfolder + target.savedName;
    }

    BatchItems& items_;
    BatchProgress& progress_;
    const EffectSettings& settings_;
    const RunOptions& run_;
    MemoryBudget memory_;  // shared by the files in progress
    const std::wstring& outputFolder_;
    const OutputNamePlan& names_;
    std::atomic<bool>& cancel_;
    const uint32_t count_;
    size_t lookahead_;  // how far workers may run ahead of the report

    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t next_ = 0;     // the next item to take
    uint32_t written_ = 0;  // the next item to report
    bool stopped_ = false;  // canceled: no more items are taken
    // One slot per item, made before the run starts so that handing over a
    // result never needs memory, and one more so that the writer's look at
    // results_[written_] stays inside when everything is written.
    std::vector<ItemResult> results_;
};

// The report lines that come once, before the first item.
void PutHeader(Report& report, const plat::LocalTime& time, const std::wstring* sourceFolder,
               uint32_t count, const EffectSettings& settings) try {
    const OutputOptions& options = settings.output;
    report.Put(L"\uFEFF");
    report.Put(L"  Date & time:" + FormatTimeStamp(time) + L"\r\n");
    if (sourceFolder) {
        report.Put(L"Source Folder:");
        report.Put(WithoutControlCharacters(*sourceFolder));
        report.Put(L"\r\n");
    }
    report.Put(L"        Files:" + std::to_wstring(count) + L"\r\n");
    report.Put(L"     Settings:" + FormatSettingsLine(options, settings.size) + L"\r\n");
    report.Put(L"     Vignette:" + FormatVignetteFields(options) + L"\r\n");
    report.Put(L"\r\n");
} catch (const std::bad_alloc&) {
    // A line that cannot be built is left out.
}

// The three lines of one item: its name, the result, a blank line. A file
// the decoder could read only in part says so after its result.
void PutItem(Report& report, const ItemResult& result) try {
    // A name may hold a line feed (Linux allows it); the report's lines may not.
    report.Put(WithoutControlCharacters(result.name) + L"\r\n");
    report.Put(L"\t" + WithoutControlCharacters(DescribeResult(result)) + L"\r\n");
    report.Put(L"\r\n");
} catch (const std::bad_alloc&) {
}

// Every item's own output name, in item order: the file name of an item
// that may write a file (a JPEG name, not a folder), empty for the others.
std::vector<std::wstring> OwnOutputNames(BatchItems& items, uint32_t count) {
    std::vector<std::wstring> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::wstring path = items.Path(i);
        const uint32_t attributes = plat::GetPathAttributes(path);
        const bool folder = attributes != plat::kAttrInvalid && (attributes & plat::kAttrDirectory);
        if (HasJpegExtension(path.substr(FileNameOffset(path))) && !folder)
            names[i] = ReportName(items.Subfolder(i), path);
    }
    return names;
}

// The output folder's name: the run's start time, 2026_12_13_0251_35.
std::wstring OutputFolderName(const plat::LocalTime& time) {
    wchar_t name[64];
    swprintf(name, 64, L"%04d_%02d_%02d_%02d%02d_%02d", time.year, time.month, time.day, time.hour,
             time.minute, time.second);
    return name;
}

// Makes the run's output folder in appFolder, named by its start time; when
// that name is taken (two runs in one second), the same name with " (2)",
// " (3)" .... On failure *folder holds the last name tried and *reason why.
bool MakeOutputFolder(const std::wstring& appFolder, const plat::LocalTime& time,
                      std::wstring* folder, std::wstring* reason) {
    const std::wstring first = JoinFolder(appFolder, OutputFolderName(time));
    for (int number = 1; number < 100000; ++number) {
        *folder = number == 1 ? first : first + L" (" + std::to_wstring(number) + L")";
        switch (plat::MakeNewFolder(*folder)) {
        case plat::FolderResult::kMade:
            return true;
        case plat::FolderResult::kExists:
            continue;
        case plat::FolderResult::kFailed:
            *reason = plat::LastErrorText();
            return false;
        }
    }
    *reason = L"every numbered name is taken";
    return false;
}

BatchOutcome StopWithError(BatchItems& items, BatchProgress& progress,
                           const std::wstring& message) {
    progress.ShowError(message);
    items.Release();
    progress.Finished();
    return BatchOutcome();
}

}  // namespace

std::wstring DescribeWarnings(const std::wstring& first, int count) {
    if (count <= 1) return first;
    return first + L"; " + std::to_wstring(count - 1) +
           (count == 2 ? L" more warning" : L" more warnings");
}

std::wstring DescribeResult(const ItemOutcome& item) {
    if (item.folder) return L"FOLDER";
    std::wstring text = item.message;
    if (item.warningCount > 0)
        text += L" (damaged: " + DescribeWarnings(item.warning, item.warningCount) + L")";
    if (!item.savedAs.empty()) text += L" (saved as " + item.savedAs + L")";
    return text;
}

bool IsUnsupported(const ItemOutcome& item) {
    return !item.folder && !item.written && item.message == kUnsupportedMessage;
}

std::wstring FormatSummary(const OutputOptions& o, const SizeTarget& size) {
    const std::wstring scale = FormatScale(o, size);
    wchar_t text[256];
    swprintf(text, 256, L"%ls\n%d\n%ls\n%ls\n%ls\n%ls\n%ls", scale.c_str(),
             QualityValues[o.qualityIndex], ColorModeNames[o.colorMode], ContrastNames[o.contrast],
             BlurNames[o.blur], RotationNames[o.rotation], o.vignetteOn ? L"Yes" : L"No");
    return text;
}

BatchOutcome RunBatch(BatchItems& items, BatchProgress& progress, const EffectSettings& settings,
                      std::atomic<bool>& cancel, int jobs, const RunOptions& run) {
    const uint32_t count = items.Count();
    progress.ShowSummary(FormatSummary(settings.output, settings.size), count);

    // Memory short for a path stops the run with the Windows program's
    // message, which names the path it was making.
    const plat::LocalTime time = plat::GetLocalClock();
    std::wstring appFolder, outputFolder;
    plat::File reportFile;
    const wchar_t* shortOf = L"Fail to allocate memory for appFolder.";
    try {
        appFolder = AppFolder();
        shortOf = L"Fail to allocate memory for dstFolder.";
        std::wstring reason;
        if (!MakeOutputFolder(appFolder, time, &outputFolder, &reason))
            return StopWithError(
                items, progress,
                L"Fail to create a new folder \"" + outputFolder + L"\". (" + reason + L")");
        shortOf = L"Fail to allocate memory for infoFullPath.";
        const std::wstring reportPath = JoinFolder(outputFolder, L"Result.txt");
        reportFile = plat::CreateForWriting(reportPath);
        if (!reportFile.IsOpen())
            return StopWithError(items, progress,
                                 L"Fail to create Result.txt \"" + reportPath + L"\". (" +
                                     plat::LastErrorText() + L")");
    } catch (const std::bad_alloc&) {
        return StopWithError(items, progress, shortOf);
    }
    Report report(std::move(reportFile));

    BatchOutcome outcome;
    outcome.outputFolder = std::move(outputFolder);
    outcome.started = true;
    outcome.itemCount = count;
    progress.OutputFolderMade(outcome.outputFolder);

    const int workers = std::max(1, std::min(jobs, 256));
    OutputNamePlan names;
    std::unique_ptr<ItemQueue> queueHolder;
    try {
        names.Decide(OwnOutputNames(items, count));
        queueHolder =
            std::make_unique<ItemQueue>(items, progress, settings, run, outcome.outputFolder, names,
                                        cancel, count, (size_t)workers * 2);
    } catch (const std::bad_alloc&) {
        report.Close();
        return StopWithError(items, progress, L"Fail to allocate memory for the item list.");
    }
    ItemQueue& queue = *queueHolder;
    std::vector<std::thread> threads;
    try {
        threads.reserve((size_t)workers);
        for (int i = 0; i < workers; ++i) {
            threads.emplace_back([&queue] {
                EffectWorkspace workspace;
                queue.Work(&workspace);
            });
        }
    } catch (const std::exception&) {
        // Fewer threads than asked for: the ones started do the work.
    }
    if (threads.empty()) {
        EffectWorkspace workspace;
        queue.WorkAlone(&workspace);
    }

    std::wstring sourceFolder;
    bool headerWritten = false, haveSourceFolder = false;
    for (;;) {
        ItemResult result;  // fresh each time, so no text buffer goes back to a slot
        if (!queue.NextResult(&result)) break;
        if (result.skipped) continue;
        const std::wstring& path = result.path;
        const size_t nameAt = FileNameOffset(path);
        if (!headerWritten) {
            try {
                sourceFolder = path.substr(0, nameAt);
                haveSourceFolder = true;
            } catch (const std::bad_alloc&) {
            }
            PutHeader(report, time, haveSourceFolder ? &sourceFolder : nullptr, count, settings);
            headerWritten = true;
        }
        if (result.folder) ++outcome.folderCount;
        if (result.written) ++outcome.successCount;
        PutItem(report, result);
        queue.Announce(result);
    }
    for (std::thread& thread : threads) thread.join();

    outcome.doneCount = queue.Taken();
    outcome.canceled = outcome.doneCount < count;
    // Canceled during the last item: the run is complete after all.
    if (!outcome.canceled) cancel.store(false);

    items.Release();
    if (outcome.canceled) report.Put(kCanceledLine);
    report.Close();
    WriteHistoryEntry(appFolder, settings.output, (int)outcome.successCount, (int)count,
                      outcome.canceled, haveSourceFolder ? sourceFolder.c_str() : nullptr, time);
    progress.OpenFolder(outcome.outputFolder);
    progress.Finished();
    return outcome;
}
