// The command-line front end's view of a run: a progress bar on standard
// error when it is a terminal, one line per item otherwise. Failed and
// unsupported items and decoder warnings get a line of their own, "path:
// message", above the bar; quiet leaves out everything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_run.h"

// The bar line of item position (from 1) of count for a terminal of columns
// columns (0: not known), in one column less than that, so the line never
// wraps: the bar narrows on a narrow terminal, and a name too long for the
// rest keeps its end after "...".
std::wstring FormatBarLine(uint32_t position, uint32_t count, const std::wstring& name,
                           size_t columns);

class ConsoleProgress : public BatchProgress {
public:
    // givenPaths: the items as the command line named them, in item order;
    // lines about an item show its path so.
    explicit ConsoleProgress(std::vector<std::wstring> givenPaths = {}, bool quiet = false);
    void ShowSummary(const std::wstring& summary, uint32_t itemCount) override;
    void ItemStarted(uint32_t position, const std::wstring& name) override;
    void ShowError(const std::wstring& message) override;
    void OpenFolder(const std::wstring&) override {}
    void Finished() override;
    // A failed or unsupported item, "path: message" with its Result.txt
    // message, or a written file's decoder warning, "path: warning".
    void ItemFinished(const ItemOutcome& item) override;

private:
    // Prints a whole line above the bar, then draws the bar again.
    void PrintAboveBar(const std::wstring& line);

    std::vector<std::wstring> givenPaths_;
    std::wstring bar_;  // the bar line on screen
    bool terminal_;
    bool quiet_;
    uint32_t count_ = 0;
    size_t shown_ = 0;  // columns of the bar line on screen
};
