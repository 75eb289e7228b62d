// Listing the folders given on the command line.
//
// Only what a user would call the photos of a folder is taken: hidden
// entries are passed over, a folder reached a second time through a link is
// not entered again (so a link loop ends), and the program's own output
// folders (a time-stamped name holding a Result.txt) are never read back as
// input, so a run over the application folder does not take earlier runs'
// photos.
#include "cli/input_items.h"

#include <algorithm>
#include <cwctype>

#include "batch/app_folder.h"
#include "pipeline/process_image.h"
#include "platform/platform.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// "2026_12_06_0905_07", or with " (N)" after it.
bool IsTimeStampName(const std::wstring& name) {
    static const wchar_t kPattern[] = L"dddd_dd_dd_dddd_dd";
    const size_t length = sizeof kPattern / sizeof kPattern[0] - 1;
    if (name.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (kPattern[i] == L'd' ? !IsDigit(name[i]) : name[i] != kPattern[i]) return false;
    if (name.size() == length) return true;
    if (name.compare(length, 2, L" (") != 0 || name.back() != L')' || name.size() < length + 4)
        return false;
    for (size_t i = length + 2; i + 1 < name.size(); ++i)
        if (!IsDigit(name[i])) return false;
    return true;
}

bool IsOutputFolder(const std::wstring& path, const std::wstring& name) {
    return IsTimeStampName(name) &&
           plat::GetPathAttributes(JoinFolder(path, L"Result.txt")) != plat::kAttrInvalid;
}

class FolderWalk {
public:
    FolderWalk(InputList* list, bool recursive) : list_(list), recursive_(recursive) {}

    // Adds the JPEG files of one folder given on the command line.
    void AddGiven(const std::wstring& full, const std::wstring& shown) {
        const size_t before = list_->items.size();
        bool readable = Enter(full, shown, L"");
        if (list_->items.size() > before) return;
        InputItem failed;
        // Without a separator at its end, so that the report names it.
        failed.path = full;
        while (failed.path.size() > 1 && FileNameOffset(failed.path) == failed.path.size())
            failed.path.pop_back();
        failed.shown = shown;
        failed.failure = !readable    ? L"Failed to read the folder."
                         : recursive_ ? L"No JPEG file in this folder or its subfolders."
                                      : L"No JPEG file in this folder.";
        list_->items.push_back(std::move(failed));
    }

private:
    // False when the folder could not be read.
    bool Enter(const std::wstring& full, const std::wstring& shown, const std::wstring& relative) {
        plat::FolderIdentity identity;
        if (plat::GetFolderIdentity(full, &identity)) {
            if (std::find(visited_.begin(), visited_.end(), identity) != visited_.end())
                return true;
            visited_.push_back(identity);
        }
        std::vector<plat::FolderEntry> entries;
        if (!plat::ListFolder(full, &entries)) return false;
        std::sort(entries.begin(), entries.end(),
                  [](const plat::FolderEntry& a, const plat::FolderEntry& b) {
                      return CompareNatural(a.name, b.name) < 0;
                  });
        for (const plat::FolderEntry& entry : entries) {
            if (entry.hidden) continue;
            const std::wstring path = JoinFolder(full, entry.name);
            const std::wstring name =
                relative.empty() ? entry.name : relative + plat::kPathSeparator + entry.name;
            if (entry.folder) {
                if (recursive_ && !IsOutputFolder(path, entry.name))
                    Enter(path, JoinFolder(shown, entry.name), name);
            } else if (HasJpegExtension(entry.name)) {
                list_->items.push_back({path, JoinFolder(shown, entry.name), name, L""});
            } else {
                ++list_->skipped;
            }
        }
        return true;
    }

    InputList* list_;
    bool recursive_;
    std::vector<plat::FolderIdentity> visited_;
};

}  // namespace

int CompareNatural(const std::wstring& a, const std::wstring& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Leading zeros do not count; then the longer run is the larger
            // number, and runs of one length compare digit by digit.
            while (i < a.size() && a[i] == L'0') ++i;
            while (j < b.size() && b[j] == L'0') ++j;
            size_t startA = i, startB = j;
            while (i < a.size() && IsDigit(a[i])) ++i;
            while (j < b.size() && IsDigit(b[j])) ++j;
            if (i - startA != j - startB) return i - startA < j - startB ? -1 : 1;
            int order = a.compare(startA, i - startA, b, startB, j - startB);
            if (order != 0) return order < 0 ? -1 : 1;
            continue;
        }
        wint_t x = towlower((wint_t)a[i]), y = towlower((wint_t)b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Names equal this way ("a01", "A1") still get one fixed order.
    int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::wstring InputItems::Subfolder(uint32_t index) {
    const std::wstring& relative = list_.items[index].relative;
    const size_t nameAt = FileNameOffset(relative);
    return nameAt == 0 ? std::wstring() : relative.substr(0, nameAt - 1);
}

InputList ListInputs(const std::vector<std::wstring>& given, const std::vector<std::wstring>& full,
                     bool recursive) {
    InputList list;
    for (size_t i = 0; i < full.size(); ++i) {
        uint32_t attributes = plat::GetPathAttributes(full[i]);
        if (attributes != plat::kAttrInvalid && (attributes & plat::kAttrDirectory)) {
            FolderWalk walk(&list, recursive);
            walk.AddGiven(full[i], given[i]);
        } else {
            list.items.push_back({full[i], given[i], L"", L""});
        }
    }
    return list;
}
