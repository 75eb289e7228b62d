// --report-json: the outcome of a run as JSON Lines (UTF-8), one object per
// item in item order, each written as soon as the run reports the item,
// then one summary object.
//
//   {"type":"item","position":1,"source":"/photos/a.jpg","status":"written",
//    "output":"/app/2026_12_06_0905_07/a.jpg","source_size":81234,
//    "output_size":20123,"source_width":600,"source_height":400,
//    "output_width":300,"output_height":200,"message":"600 x 400 -> 300 x 200"}
//   {"type":"summary","items":1,"written":1,...,"options":{...},"wall_seconds":0.41}
//
// status is "written", "failed", "unsupported", "folder" or "canceled" (an
// item the run did not reach). Text fields are always well-formed UTF-8: a
// name byte that is not (a Latin-1 name on Linux) shows as U+FFFD, and the
// item then also carries the name's exact bytes in hex, "source_bytes" and
// "output_bytes".
#pragma once

#include <cstdint>
#include <string>

#include "batch/batch_run.h"
#include "cli/input_items.h"
#include "options/output_options.h"
#include "options/run_options.h"
#include "platform/platform.h"

class JsonReport {
public:
    // target is a file path or "-" for standard output. False, with a
    // message, when the file cannot be made.
    bool Open(const std::wstring& target, std::wstring* error);
    bool IsOpen() const { return toStdout_ || file_.IsOpen(); }

    void WriteItem(const InputItem& input, const ItemOutcome& outcome,
                   const std::wstring& outputFolder);
    // An item the run did not reach.
    void WriteCanceled(uint32_t position, const InputItem& input);

    struct Summary {
        uint32_t items = 0, written = 0, failed = 0, unsupported = 0, folders = 0, canceled = 0;
        uint32_t skipped = 0;  // files in folders that are not JPEG files
        std::wstring outputFolder;
        double wallSeconds = 0;
    };
    void WriteSummary(const Summary& summary, const EffectSettings& settings, const RunOptions& run,
                      int jobs);

private:
    void WriteLine(const std::string& utf8);

    bool toStdout_ = false;
    plat::File file_;
};

// The status word of an item's outcome.
const char* ItemStatus(const ItemOutcome& outcome);
