/*
 * Writes each output through a temporary file. CreateTemporaryOutput makes a fresh numbered file
 * in the folder, and the caller writes and closes it. MoveIntoPlace then moves it to the wanted
 * name or to the first free numbered name built from ownName. When no move succeeds, the temporary
 * file is removed.
 */
#include "pipeline/output_file.h"

#include <atomic>

namespace {

// Numbers for temporary names, unique within the process; a name that is
// still taken (another process, an earlier run) is skipped.
std::atomic<unsigned> nextTemporary{1};

// How many numbered names a move tries before it gives up.
constexpr int kMaxNumber = 100000;

std::wstring InFolder(const std::wstring& folder, const std::wstring& name) {
    return folder + plat::kPathSeparator + name;
}

}  // namespace

std::wstring NumberedName(const std::wstring& name, int number) {
    const std::wstring suffix = L" (" + std::to_wstring(number) + L")";
    // The last dot counts: "a.b.jpg" with 3 gives "a.b (3).jpg".
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

plat::File CreateTemporaryOutput(const std::wstring& folder, std::wstring* path,
                                 const std::wstring& prefix) {
    // At most 100 numbers are tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = InFolder(folder, prefix + std::to_wstring(nextTemporary++) + L".part");
        plat::File file = plat::CreateNewFile(*path);
        if (file.IsOpen()) return file;
        // A path that exists is taken, so the next number is tried. Any other failure to create
        // ends the search with an unopened file.
        if (plat::GetPathAttributes(*path) == plat::kAttrInvalid) break;  // not a taken name
    }
    return plat::File();
}

bool MoveIntoPlace(const std::wstring& temporaryPath, const std::wstring& folder,
                   const std::wstring& name, const std::wstring& ownName,
                   const ReservedNames* reserved, std::wstring* saved, std::wstring* reason) {
    std::wstring candidate = name;
    for (int number = 1; number <= kMaxNumber; ++number) {
        // Number 1 tries name itself. From 2 on, numbered forms of ownName are used, and reserved
        // ones are skipped without touching the folder.
        if (number > 1) {
            candidate = NumberedName(ownName, number);
            if (reserved && reserved->IsReserved(candidate)) continue;
        }
        switch (plat::MoveWithoutReplacing(temporaryPath, InFolder(folder, candidate))) {
        case plat::MoveResult::kMoved:
            *saved = candidate;
            return true;
        case plat::MoveResult::kExists:
            continue;
        // A failure other than a taken name ends the search at once.
        case plat::MoveResult::kFailed:
            *reason = plat::LastErrorText();
            plat::RemoveFile(temporaryPath);
            return false;
        }
    }
    *reason = L"no free name";
    plat::RemoveFile(temporaryPath);
    return false;
}
