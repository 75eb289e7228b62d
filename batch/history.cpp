// History.txt: writer, reader and welcome header.
//
// The writer holds the old file while it writes the new entry followed by
// the old bytes into a new file beside it, then renames that over the old
// one: a full disk or a kill in the middle costs the new entry and nothing
// else. A file grown past kHistoryMaxBytes is renamed aside, kept whole, and
// a new one starts. The reader decodes the head of the file into a
// terminated string and finds every field from its delimiters alone, with
// every position kept inside the string.
#include "batch/history.h"

#include <cwchar>
#include <new>

#include "batch/app_folder.h"
#include "options/name_lookup.h"
#include "pipeline/output_file.h"

namespace {

enum class Attempt { kDone, kHeld, kFailed };

// Runs attempt until it is done; while another program holds the file it
// tries again for up to kHistoryWaitMilliseconds. Any other failure gives up
// at once: it would not pass by waiting. False when not done; *held tells
// whether the last attempt met a holder.
template <typename Try>
bool RetryWhileHeld(Try attempt, bool* held) {
    const uint32_t start = plat::GetTicks();
    for (;;) {
        const Attempt result = attempt();
        *held = result == Attempt::kHeld;
        if (result == Attempt::kDone) return true;
        if (!*held || plat::GetTicks() - start >= kHistoryWaitMilliseconds) return false;
        plat::SleepMilliseconds(50);
    }
}

// Opens the file with an exclusive hold, waiting while another writer or
// reader has it. A hold taken on a file that a writer meanwhile replaced is
// let go and taken again on the new one. When the file cannot be had,
// *reason says why.
template <typename Open>
plat::File OpenHeld(const std::wstring& path, Open open, std::wstring* reason) {
    plat::File file;
    bool held = false;
    const bool opened = RetryWhileHeld(
        [&] {
            file = open(path);
            if (!file.IsOpen())
                return plat::LastErrorIsHeldByOther() ? Attempt::kHeld : Attempt::kFailed;
            if (!file.TryLockExclusive() || !file.IsAt(path)) {
                file.Close();
                return Attempt::kHeld;
            }
            return Attempt::kDone;
        },
        &held);
    if (!opened) *reason = held ? L"it is held by another program" : plat::LastErrorText();
    return file;
}

// Reads up to limit bytes from the start of the file.
bool ReadHead(plat::File& file, size_t limit, std::string* bytes) {
    int64_t size = file.Size();
    if (size < 0) return false;
    try {
        bytes->resize(size < (int64_t)limit ? (size_t)size : limit);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return file.Read(bytes->data(), bytes->size()) == bytes->size();
}

// Writes bytes into a new file in folder, flushed to the disk; on failure
// nothing is left and *reason says why.
bool WriteNewFile(const std::wstring& folder, const std::string& bytes, std::wstring* path,
                  std::wstring* reason) {
    plat::File file = CreateTemporaryOutput(folder, path, L"~History-");
    if (!file.IsOpen()) {
        *reason = plat::LastErrorText();
        return false;
    }
    if (file.Write(bytes.data(), bytes.size()) != bytes.size() || !file.Flush()) {
        *reason = plat::LastErrorText();
        file.Close();
        plat::RemoveFile(*path);
        return false;
    }
    file.Close();
    return true;
}

// Renames path to name in folder, or to the first free NumberedName of it,
// never replacing a file; *aside receives the new path.
bool MoveAside(const std::wstring& path, const std::wstring& folder, const std::wstring& name,
               std::wstring* aside) {
    for (int number = 1; number < 1000; ++number) {
        *aside = JoinFolder(folder, number == 1 ? name : NumberedName(name, number));
        switch (plat::MoveWithoutReplacing(path, *aside)) {
        case plat::MoveResult::kMoved:
            return true;
        case plat::MoveResult::kExists:
            continue;
        case plat::MoveResult::kFailed:
            break;
        }
        break;
    }
    aside->clear();
    return false;
}

// "History-YYYYMMDD-HHMMSS.txt" beside History.txt.
std::wstring RotatedName(const plat::LocalTime& t) {
    wchar_t name[64];
    swprintf(name, 64, L"History-%04d%02d%02d-%02d%02d%02d.txt", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
    return name;
}

// Finds the field that starts at *pos and ends at the first of delimiters.
// On success the field is returned in *field and *pos moves two characters
// past the delimiter (never past the end). When no delimiter follows, the
// field is not evaluated and *pos moves to the end, so the fields after it
// are not found either.
bool NextField(const std::wstring& text, size_t* pos, const wchar_t* delimiters,
               std::wstring* field) {
    size_t end = text.find_first_of(delimiters, *pos);
    if (end == std::wstring::npos) {
        *pos = text.size();
        return false;
    }
    *field = text.substr(*pos, end - *pos);
    *pos = end + 2 < text.size() ? end + 2 : text.size();
    return true;
}

// The value of a "key=value" field whose key matches ignoring case.
bool KeyedValue(const std::wstring& field, const wchar_t* key, std::wstring* value) {
    const std::wstring head = std::wstring(key) + L"=";
    if (field.size() < head.size() || !SameNoCase(field.substr(0, head.size()), head)) return false;
    *value = field.substr(head.size());
    return true;
}

// Sets *value to the index of the first name that the "key=name" field
// names.
template <size_t N>
void MatchName(const std::wstring& field, const wchar_t* key, const wchar_t* const (&names)[N],
               int32_t* value) {
    std::wstring name;
    const int found = KeyedValue(field, key, &name) ? FindName(names, name) : -1;
    if (found >= 0) *value = found;
}

template <size_t N>
void MatchNumber(const std::wstring& field, const wchar_t* key, const wchar_t* prefix,
                 const int (&numbers)[N], int32_t* value) {
    std::wstring number;
    const int found = KeyedValue(field, key, &number) ? FindNumber(numbers, prefix, number) : -1;
    if (found >= 0) *value = found;
}

template <size_t N>
void MatchBareName(const std::wstring& field, const wchar_t* const (&names)[N], int32_t* value) {
    const int found = FindName(names, field);
    if (found >= 0) *value = found;
}

// A color field: six hexadecimal digits, anything else is white. Like the
// names, it is read up to a zero character.
PackedColor ReadColorField(const std::wstring& field) {
    uint32_t value;
    return ParseHexColor(field.c_str(), &value) ? value : 0xFFFFFF;
}

// The fields of the newest entry's settings and vignette lines, which start
// after the file's third line feed.
void ParseSavedOptions(const std::wstring& text, OutputOptions* options) {
    size_t pos = 0;
    for (int feeds = 0; feeds < 3; ++feeds) {
        pos = text.find(L'\n', pos);
        if (pos == std::wstring::npos) return;
        ++pos;
    }

    std::wstring field;
    if (NextField(text, &pos, L",", &field))
        MatchNumber(field, L"Scale", L"1/", ScaleDivisors, &options->scaleIndex);
    if (NextField(text, &pos, L",", &field))
        MatchName(field, L"Color", ColorModeNames, &options->colorMode);
    if (NextField(text, &pos, L",", &field)) options->monoColor = ReadColorField(field);
    if (NextField(text, &pos, L",", &field))
        MatchName(field, L"Contrast", ContrastNames, &options->contrast);
    if (NextField(text, &pos, L",", &field)) MatchName(field, L"Blur", BlurNames, &options->blur);
    if (NextField(text, &pos, L",", &field))
        MatchName(field, L"Rotation", RotationNames, &options->rotation);
    if (NextField(text, &pos, L"\r\n", &field))
        MatchNumber(field, L"Quality", L"", QualityValues, &options->qualityIndex);

    size_t colon = text.find(L':', pos);
    if (colon == std::wstring::npos) return;
    pos = colon + 1;
    if (!NextField(text, &pos, L",", &field)) return;
    if (SameNoCase(field, L"None")) {
        options->vignetteOn = 0;
    } else {
        options->vignetteOn = 1;
        options->vignetteColor = ReadColorField(field);
    }
    if (NextField(text, &pos, L",", &field))
        MatchBareName(field, VignetteShapeNames, &options->vignetteShape);
    if (NextField(text, &pos, L"\r\n", &field))
        MatchBareName(field, VignetteThicknessNames, &options->vignetteThickness);
}

}  // namespace

std::wstring HistoryPath(const std::wstring& appFolder) {
    return JoinFolder(appFolder, L"History.txt");
}

std::wstring FormatTimeStamp(const plat::LocalTime& t) {
    wchar_t text[64];
    swprintf(text, 64, L"%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
             t.second);
    return text;
}

std::wstring FormatScale(const OutputOptions& o, const SizeTarget& size) {
    if (size.kind != kSizeScale) return FormatSizeTarget(size);
    return L"1/" + std::to_wstring(ScaleDivisors[o.scaleIndex]);
}

std::wstring FormatSettingsLine(const OutputOptions& o, const SizeTarget& size) {
    const std::wstring scale = FormatScale(o, size);
    wchar_t text[256];
    swprintf(text, 256,
             L"Scale=%ls, Color=%ls, %ls, Contrast=%ls, Blur=%ls, Rotation=%ls, Quality=%d",
             scale.c_str(), ColorModeNames[o.colorMode], FormatPackedColor(o.monoColor).c_str(),
             ContrastNames[o.contrast], BlurNames[o.blur], RotationNames[o.rotation],
             QualityValues[o.qualityIndex]);
    return text;
}

std::wstring FormatVignetteFields(const OutputOptions& o) {
    if (!o.vignetteOn) return L"None, -, -";
    return FormatPackedColor(o.vignetteColor) + L", " + VignetteShapeNames[o.vignetteShape] +
           L", " + VignetteThicknessNames[o.vignetteThickness];
}

std::wstring WithoutControlCharacters(const std::wstring& text) {
    std::wstring clean = text;
    for (wchar_t& c : clean)
        if ((unsigned)c < 0x20) c = L'\uFFFD';
    return clean;
}

std::wstring WelcomeHeader(const plat::LocalTime& time) {
    return L"Welcome to Vantor_resize!\r\n" + FormatTimeStamp(time) + L"\r\n";
}

bool WriteHistoryEntry(const std::wstring& appFolder, const OutputOptions& options,
                       int successCount, int totalCount, bool canceled, const wchar_t* sourceFolder,
                       const plat::LocalTime& time, std::wstring* reason) {
    std::wstring ignored;
    if (!reason) reason = &ignored;
    try {
        const std::wstring path = HistoryPath(appFolder);
        plat::File held = OpenHeld(path, plat::OpenForUpdate, reason);
        if (!held.IsOpen()) return false;
        const int64_t oldSize = held.Size();
        if (oldSize < 0) {
            *reason = plat::LastErrorText();
            return false;
        }
        const bool rotate = oldSize > kHistoryMaxBytes;
        std::string old;
        if (!rotate && !ReadHead(held, (size_t)oldSize, &old)) {
            *reason = L"it could not be read";
            return false;
        }

        std::wstring entry = L"\uFEFF" + FormatTimeStamp(time) + L"\r\n";
        entry += sourceFolder ? WithoutControlCharacters(sourceFolder) : L"Just options saved.";
        entry += L"\r\n" + std::to_wstring(successCount) + L"/" + std::to_wstring(totalCount) +
                 L" images\r\n";
        entry += FormatSettingsLine(options) + L"\r\n";
        entry += L"Vignette:" + FormatVignetteFields(options) + L"\r\n";
        if (canceled) entry += kCanceledLine;
        // A new file after a rotation starts as a missing one would: the
        // welcome header, here behind the entry that carries the options.
        if (rotate)
            entry += L"\r\n" + WelcomeHeader(time);
        else if (!old.empty())
            entry += L"\r\n";

        std::string bytes = plat::EncodeUtf16LE(entry);
        bytes += old;
        std::wstring written;
        if (!WriteNewFile(appFolder, bytes, &written, reason)) return false;
        // Where a held file cannot be replaced, the hold ends a moment before
        // the rename: a writer that opens the file in that moment reads the
        // old content, and the later of the two renames wins.
        if (plat::kHeldFileBlocksRename) held.Close();
        std::wstring aside;
        if (rotate && !MoveAside(path, appFolder, RotatedName(time), &aside)) {
            *reason = L"it could not be renamed aside (" + plat::LastErrorText() + L")";
            plat::RemoveFile(written);
            return false;
        }
        bool heldByOther = false;
        if (!RetryWhileHeld(
                [&] {
                    if (plat::RenameOver(written, path)) return Attempt::kDone;
                    return plat::LastErrorIsHeldByOther() ? Attempt::kHeld : Attempt::kFailed;
                },
                &heldByOther)) {
            *reason = heldByOther ? L"it is held by another program" : plat::LastErrorText();
            plat::RemoveFile(written);
            // The old file goes back where the next start looks for it.
            if (!aside.empty()) plat::MoveWithoutReplacing(aside, path);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        *reason = L"out of memory";
        return false;
    }
}

void ReadSavedOptions(const std::wstring& appFolder, OutputOptions* options) {
    ResetOutputOptions(options);
    try {
        std::wstring path = HistoryPath(appFolder);
        if (plat::GetPathAttributes(path) == plat::kAttrInvalid) return;
        std::wstring reason;
        plat::File file = OpenHeld(path, plat::OpenForReading, &reason);
        if (!file.IsOpen()) return;
        // The options are in the first entry: a bounded head of the file
        // holds them, however long the file has grown.
        std::string bytes;
        if (!ReadHead(file, kHistoryHeadBytes, &bytes)) return;
        file.Close();
        std::wstring text = plat::DecodeUtf16LE(bytes.data(), bytes.size());
        // The text ends at its first zero character, as a C string would.
        size_t zero = text.find(L'\0');
        if (zero != std::wstring::npos) text.resize(zero);
        ParseSavedOptions(text, options);
    } catch (const std::bad_alloc&) {
        // Whatever was restored before memory ran out stands.
    }
}

void EnsureHistoryFile(const std::wstring& appFolder, const plat::LocalTime& now) {
    try {
        std::wstring path = HistoryPath(appFolder);
        if (plat::GetPathAttributes(path) != plat::kAttrInvalid) return;
        plat::File file = plat::OpenForUpdate(path);
        // Another process may have made it meanwhile: only an empty file
        // that this process holds gets the header.
        if (!file.IsOpen() || !file.TryLockExclusive() || file.Size() != 0) return;
        std::string bytes = plat::EncodeUtf16LE(WelcomeHeader(now));
        file.Write(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
    }
}
