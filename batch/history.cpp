// History.txt: writer, reader and welcome header.
//
// The writer reads the whole old file, rewrites it from the start as the new
// entry followed by the old bytes, and puts the old bytes back if the write
// comes up short, so a full disk costs the new entry and nothing else. The
// reader decodes the file into a terminated string and finds every field from
// its delimiters alone, with every position kept inside the string.
#include "batch/history.h"

#include <cwchar>
#include <new>

#include "batch/app_folder.h"
#include "options/name_lookup.h"

namespace {

// Opens the file with an exclusive hold, retrying while another writer or
// reader has it, for up to kHistoryWaitMilliseconds.
template <typename Open>
plat::File OpenHeld(const std::wstring& path, Open open) {
    uint32_t start = plat::GetTicks();
    for (;;) {
        plat::File file = open(path);
        if (file.IsOpen() && file.TryLockExclusive()) return file;
        if (plat::GetTicks() - start >= kHistoryWaitMilliseconds) return plat::File();
        plat::SleepMilliseconds(50);
    }
}

// Reads a whole file of known size; false when it is too large, cannot be
// held in memory or comes short.
bool ReadAll(plat::File& file, std::string* bytes) {
    int64_t size = file.Size();
    if (size < 0 || size > kHistoryMaxBytes) return false;
    try {
        bytes->resize((size_t)size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return file.Read(bytes->data(), bytes->size()) == bytes->size();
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
    swprintf(text, 64, L"%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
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
             scale.c_str(), ColorModeNames[o.colorMode],
             FormatPackedColor(o.monoColor).c_str(), ContrastNames[o.contrast], BlurNames[o.blur],
             RotationNames[o.rotation], QualityValues[o.qualityIndex]);
    return text;
}

std::wstring FormatVignetteFields(const OutputOptions& o) {
    if (!o.vignetteOn) return L"None, -, -";
    return FormatPackedColor(o.vignetteColor) + L", " + VignetteShapeNames[o.vignetteShape] +
           L", " + VignetteThicknessNames[o.vignetteThickness];
}

void WriteHistoryEntry(const std::wstring& appFolder, const OutputOptions& options,
                       int successCount, int totalCount, bool canceled,
                       const wchar_t* sourceFolder, const plat::LocalTime& time) {
    try {
        plat::File file = OpenHeld(HistoryPath(appFolder), plat::OpenForUpdate);
        if (!file.IsOpen()) return;
        std::string old;
        if (!ReadAll(file, &old)) return;

        std::wstring entry = L"\uFEFF" + FormatTimeStamp(time) + L"\r\n";
        entry += sourceFolder ? sourceFolder : L"Just options saved.";
        entry += L"\r\n" + std::to_wstring(successCount) + L"/" + std::to_wstring(totalCount) +
                 L" images\r\n";
        entry += FormatSettingsLine(options) + L"\r\n";
        entry += L"Vignette:" + FormatVignetteFields(options) + L"\r\n";
        if (canceled) entry += kCanceledLine;
        if (!old.empty()) entry += L"\r\n";

        std::string bytes = plat::EncodeUtf16LE(entry);
        bytes += old;
        file.Rewind();
        if (file.Write(bytes.data(), bytes.size()) != bytes.size()) {
            // Out of room: put the old content back as it was.
            file.Rewind();
            file.Write(old.data(), old.size());
            file.TruncateHere();
        }
    } catch (const std::bad_alloc&) {
        // Not enough memory for the new content: the entry is skipped.
    }
}

void ReadSavedOptions(const std::wstring& appFolder, OutputOptions* options) {
    ResetOutputOptions(options);
    try {
        std::wstring path = HistoryPath(appFolder);
        if (plat::GetPathAttributes(path) == plat::kAttrInvalid) return;
        plat::File file = OpenHeld(path, plat::OpenForReading);
        if (!file.IsOpen()) return;
        std::string bytes;
        if (!ReadAll(file, &bytes)) return;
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
        std::string bytes =
            plat::EncodeUtf16LE(L"Welcome to Vantor_resize!\r\n" + FormatTimeStamp(now) + L"\r\n");
        file.Write(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
    }
}
