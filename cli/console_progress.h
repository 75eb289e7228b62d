// The command-line front end's view of a run: a progress bar on standard
// error when it is a terminal, one line per item otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "batch/batch_run.h"

class ConsoleProgress : public BatchProgress {
public:
    ConsoleProgress();
    void ShowSummary(const std::wstring& summary, uint32_t itemCount) override;
    void ItemStarted(uint32_t position, const std::wstring& name) override;
    void ShowError(const std::wstring& message) override;
    void OpenFolder(const std::wstring&) override {}
    void Finished() override;

private:
    bool terminal_;
    uint32_t count_ = 0;
    size_t shown_ = 0;  // characters of the bar line on screen
};
