// The processing dialog (dialog 158) in which one batch run lives, and the
// Windows item list over a drop. The dialog starts the run on a worker
// thread, which processes as many files at once as there are processors;
// it shows the settings in use, the first item not yet finished and an
// animated title, and closes when the run ends or at once on Cancel while
// the items in progress are finished.
//
// Every run keeps its own cancel flag and its own reference to its dialog,
// so a new run opened while a canceled one is still finishing its last item
// cannot clear the old run's flag, and the old run can no longer reach any
// dialog: each run's end message and control texts go to its own dialog
// only, and nowhere once that dialog has closed.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "batch/batch_items.h"
#include "options/output_options.h"

// The items of a drop (DragQueryFileW); the drop is let go (DragFinish) when
// the run releases the list or the object goes. A null drop has no items.
class DropItems : public BatchItems {
public:
    explicit DropItems(HDROP drop) : drop_(drop) {}
    ~DropItems() override { Release(); }
    uint32_t Count() override;
    std::wstring Path(uint32_t index) override;
    void Release() override;

private:
    HDROP drop_;
};

// Opens the dialog modally over owner and runs the batch over items with a
// copy of settings. Returns IDOK when the run ended the dialog (or Enter was
// pressed) and IDCANCEL when the user canceled.
INT_PTR RunProcessingDialog(HWND owner, std::unique_ptr<BatchItems> items,
                            const EffectSettings& settings);

// The number of files a run processes at once: one per processor unless
// set to a number above 0 (tests run several jobs on any machine). A run
// takes the number in force when it starts.
void SetProcessingJobs(int jobs);
int ProcessingJobs();

// Waits until every worker started by RunProcessingDialog has ended, so that
// a canceled run still finishing its item completes its file, its report
// and its History.txt entry before the process exits.
void WaitForProcessingRuns();

// The number of workers still running.
int ActiveProcessingRuns();
