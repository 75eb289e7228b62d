// Progress on standard error.
#include "cli/console_progress.h"

#include <algorithm>

#include "cli/text_columns.h"
#include "platform/platform.h"

namespace {

// Everything this front end prints goes to standard error.
void Err(const std::wstring& text) { plat::WriteToStream(plat::Stream::kErr, text); }

// Spaces that rub out what a line of previousColumns left beyond line.
std::wstring Padding(size_t previousColumns, const std::wstring& line) {
    // Measured in display columns, not characters: if the previous line took 40 columns and this
    // one takes 30, ten spaces cover the old tail after the carriage return.
    size_t columns = TextColumns(line);
    return previousColumns > columns ? std::wstring(previousColumns - columns, L' ') : L"";
}

}  // namespace

std::wstring FormatBarLine(uint32_t position, uint32_t count, const std::wstring& name,
                           size_t columns) {
    // The line stays one column short of the width so it never wraps; an unknown width is treated
    // as 80 columns.
    const size_t usable = columns == 0 ? 79 : columns - 1;
    const std::wstring counter = std::to_wstring(position) + L"/" + std::to_wstring(count);
    const size_t rest = usable > counter.size() + 1 ? usable - counter.size() - 1 : 0;
    // "[###...] " takes the bar's width and three columns; half of what is
    // left after the counter at most, so the name keeps the other half.
    const size_t half = rest / 2;
    // With 80 columns and the counter "3/10", usable is 79, rest is 74, half is 37, and the bar is
    // capped at 24; with 30 columns, half is 12 and the bar is 9 wide; when half is below 7, the
    // bar is left out.
    const size_t barWidth = half >= 7 ? std::min<size_t>(24, half - 3) : 0;
    std::wstring line;
    if (barWidth > 0) {
        // Computed in 64 bits so the product cannot overflow: item 3 of 10 with a 24-wide bar
        // fills 7 cells; a count of 0 fills none.
        size_t filled = count ? (size_t)((uint64_t)position * barWidth / count) : 0;
        line = L"[" + std::wstring(filled, L'#') + std::wstring(barWidth - filled, L'.') + L"] ";
    }
    line += counter;
    const size_t room = usable > TextColumns(line) + 1 ? usable - TextColumns(line) - 1 : 0;
    const std::wstring shown = PrintableText(name);
    // A name too long for the room left keeps only its last room-3 columns after "..."; with 3
    // columns or fewer, the name is left out.
    if (TextColumns(shown) <= room)
        line += L" " + shown;
    else if (room > 3)
        line += L" ..." + LastColumns(shown, room - 3);
    return line;
}

ConsoleProgress::ConsoleProgress(std::vector<std::wstring> givenPaths, bool quiet)
    : givenPaths_(std::move(givenPaths)),
      terminal_(plat::StreamIsTerminal(plat::Stream::kErr)),
      quiet_(quiet) {}

// Takes one summary line per label, in order; if the summary has fewer lines, the loop stops
// early, and lines after the seventh are ignored. count_ is stored even when quiet is on, since
// the counters need it.
void ConsoleProgress::ShowSummary(const std::wstring& summary, uint32_t itemCount) {
    // The same seven values as the Windows program's processing dialog.
    static const wchar_t* const kLabels[] = {L"Scale", L"Quality",  L"Color mode", L"Contrast",
                                             L"Blur",  L"Rotation", L"Vignette"};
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
        Err(counter + L" " + PrintableText(name) + L"\n");
        return;
    }
    // The width is asked each time: the window may have been resized.
    std::wstring line =
        FormatBarLine(position, count_, name, (size_t)plat::TerminalColumns(plat::Stream::kErr));
    // The carriage return redraws the bar in place, and the padding erases a longer previous line;
    // shown_ and bar_ let PrintAboveBar overwrite the bar and draw it again.
    Err(L"\r" + line + Padding(shown_, line));
    shown_ = TextColumns(line);
    bar_ = line;
}

void ConsoleProgress::ItemFinished(const ItemOutcome& item) {
    // Only non-folder items that were not written count as failed; items with neither a failure
    // nor a warning print nothing.
    const bool failed = !item.folder && !item.written;
    if (!failed && item.warningCount == 0) return;
    const std::wstring& path = item.position >= 1 && item.position <= givenPaths_.size()
                                   ? givenPaths_[item.position - 1]
                                   : item.path;
    PrintAboveBar(PrintableText(
        path + L": " +
        (failed ? DescribeResult(item) : DescribeWarnings(item.warning, item.warningCount))));
}

void ConsoleProgress::PrintAboveBar(const std::wstring& line) {
    // When no bar is on screen, or output is not a terminal, the line is printed plainly.
    if (!terminal_ || shown_ == 0) {
        Err(line + L"\n");
        return;
    }
    Err(L"\r" + line + Padding(shown_, line) + L"\n" + bar_);
}

void ConsoleProgress::ShowError(const std::wstring& message) {
    // Ends the bar's line so the error starts on a fresh line; resetting shown_ stops later lines
    // from redrawing a finished bar.
    if (terminal_ && shown_) Err(L"\n");
    shown_ = 0;
    Err(L"Error: " + message + L"\n");
}

void ConsoleProgress::Finished() {
    if (terminal_ && shown_) Err(L"\n");
    shown_ = 0;
}
