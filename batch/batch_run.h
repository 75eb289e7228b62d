// One batch run: a new time-stamped output folder in the application folder,
// every file item through ProcessImage, the report Result.txt, an entry at
// the top of History.txt, and the output folder opened at the end.
//
// The run talks to the outside only through BatchItems (batch_items.h) and
// BatchProgress, so the Windows processing dialog and the command-line front
// end share it. Up to `jobs` files are processed at once, each worker with
// its own effect workspace, all of them within one memory budget (a file
// that would go over it fails, one that does not fit beside the others
// waits); the report is still written in item order, so it is the same
// bytes whatever the number of jobs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "batch/batch_items.h"
#include "options/output_options.h"
#include "options/run_options.h"

// One item's outcome, as its report line shows it.
struct ItemOutcome {
    uint32_t position = 0;  // counts from 1
    std::wstring path;
    std::wstring name;  // the name the report gives: the file name, under its subfolder
    bool folder = false;
    bool written = false;  // ProcessImage wrote the output file
    std::wstring message;  // ProcessImage's message
    int warningCount = 0;  // the decoder's warnings (a damaged file)
    std::wstring warning;  // the first of them
    std::wstring savedAs;  // the output's name when it is not the source's
};

// "first" alone, or "first; N more warnings" when more followed.
std::wstring DescribeWarnings(const std::wstring& first, int count);

// The text of an item's result line in Result.txt, after its tab: "FOLDER",
// or ProcessImage's message with the decoder's warnings after it and, for
// an output saved under a new name, " (saved as NAME)".
std::wstring DescribeResult(const ItemOutcome& item);

// True for an item that ProcessImage turned down for its extension.
bool IsUnsupported(const ItemOutcome& item);

// What the run shows while it works. Calls come from one thread at a time,
// not always the same one.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // At the start: the settings summary (FormatSummary) and the number of
    // items.
    virtual void ShowSummary(const std::wstring& summary, uint32_t itemCount) = 0;
    // An item's path was read and its processing begins; position counts
    // from 1, name is the text after the path's last '\' or '/'.
    virtual void ItemStarted(uint32_t position, const std::wstring& name) = 0;
    // An error that stops the run before its first item (an "Error" box).
    virtual void ShowError(const std::wstring& message) = 0;
    // The run is complete: show its output folder.
    virtual void OpenFolder(const std::wstring& folder) = 0;
    // The end of every run, also after ShowError.
    virtual void Finished() = 0;
    // The run's output folder was made; the items follow.
    virtual void OutputFolderMade(const std::wstring& /*folder*/) {}
    // An item's report line was written; items come in item order.
    virtual void ItemFinished(const ItemOutcome&) {}
};

struct BatchOutcome {
    bool started = false;  // false: ShowError was called, nothing was written
    uint32_t itemCount = 0;
    uint32_t successCount = 0;  // files that ProcessImage wrote
    uint32_t folderCount = 0;   // folder items, listed and skipped
    uint32_t doneCount = 0;     // items taken before the run ended
    bool canceled = false;      // stopped before the last item
    std::wstring outputFolder;
};

// The seven summary lines: "1/%d\n%d\n%s\n%s\n%s\n%s\n%s" with scale,
// quality, color mode, contrast, blur, rotation and "Yes" or "No" for the
// vignette. A pixel size takes the scale's place ("fit 1920x1920").
std::wstring FormatSummary(const OutputOptions& options, const SizeTarget& size = {});

// Runs the whole batch. The settings are read once at the start; every file
// gets its own copy. cancel is polled after each item (with several jobs:
// before a new item is started); when it is set, the items in progress are
// finished and no new one starts. If the last item was already under way
// the run counts as complete and cancel is cleared. jobs below 1 counts as
// 1. run holds the choices of this run only (the command line's).
BatchOutcome RunBatch(BatchItems& items, BatchProgress& progress, const EffectSettings& settings,
                      std::atomic<bool>& cancel, int jobs, const RunOptions& run = RunOptions());
