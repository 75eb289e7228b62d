// Progress on standard error.
#include "cli/console_progress.h"

#include "platform/platform.h"

namespace {

void Err(const std::wstring& text) { plat::WriteToStream(plat::Stream::kErr, text); }

}  // namespace

ConsoleProgress::ConsoleProgress(std::vector<std::wstring> givenPaths, bool quiet)
    : givenPaths_(std::move(givenPaths)),
      terminal_(plat::StreamIsTerminal(plat::Stream::kErr)),
      quiet_(quiet) {}

void ConsoleProgress::ShowSummary(const std::wstring& summary, uint32_t itemCount) {
    // The same seven values as the Windows program's processing dialog.
    static const wchar_t* const kLabels[] = {L"Scale",    L"Quality", L"Color mode", L"Contrast",
                                             L"Blur",     L"Rotation", L"Vignette"};
    std::wstring line;
    size_t start = 0;
    for (const wchar_t* label : kLabels) {
        size_t end = summary.find(L'\n', start);
        if (!line.empty()) line += L", ";
        line += std::wstring(label) + L" = " + summary.substr(start, end - start);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    count_ = itemCount;
    if (!quiet_) Err(line + L"\n");
}

void ConsoleProgress::ItemStarted(uint32_t position, const std::wstring& name) {
    if (quiet_) return;
    std::wstring counter = std::to_wstring(position) + L"/" + std::to_wstring(count_);
    if (!terminal_) {
        Err(counter + L" " + name + L"\n");
        return;
    }
    constexpr int kWidth = 24;
    int filled = count_ ? (int)((uint64_t)position * kWidth / count_) : 0;
    std::wstring line = L"[" + std::wstring((size_t)filled, L'#') +
                        std::wstring((size_t)(kWidth - filled), L'.') + L"] " + counter + L" " +
                        (name.size() > 40 ? name.substr(0, 37) + L"..." : name);
    // Spaces rub out what a longer previous line left.
    std::wstring pad = shown_ > line.size() ? std::wstring(shown_ - line.size(), L' ') : L"";
    Err(L"\r" + line + pad);
    shown_ = line.size();
    bar_ = line;
}

void ConsoleProgress::ItemFinished(const ItemOutcome& item) {
    const bool failed = !item.folder && !item.written;
    if (!failed && item.warningCount == 0) return;
    const std::wstring& path =
        item.position >= 1 && item.position <= givenPaths_.size() ? givenPaths_[item.position - 1]
                                                                  : item.path;
    PrintAboveBar(path + L": " +
                  (failed ? DescribeResult(item) : DescribeWarnings(item.warning, item.warningCount)));
}

void ConsoleProgress::PrintAboveBar(const std::wstring& line) {
    if (!terminal_ || shown_ == 0) {
        Err(line + L"\n");
        return;
    }
    std::wstring pad = shown_ > line.size() ? std::wstring(shown_ - line.size(), L' ') : L"";
    Err(L"\r" + line + pad + L"\n" + bar_);
}

void ConsoleProgress::ShowError(const std::wstring& message) {
    if (terminal_ && shown_) Err(L"\n");
    shown_ = 0;
    Err(L"Error: " + message + L"\n");
}

void ConsoleProgress::Finished() {
    if (terminal_ && shown_) Err(L"\n");
    shown_ = 0;
}
