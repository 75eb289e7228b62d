// The application folder and the path helpers of the batch.
#include "batch/app_folder.h"

#include <new>

#include "platform/platform.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Set once by the command-line front end, before any worker starts.
bool appFolderSet = false;
// A function-local static, built on first use; UseAppFolder writes it and FindAppFolder reads it
// only once appFolderSet is true.
std::wstring& StoredAppFolder() {
    static std::wstring folder;
    return folder;
}

std::wstring FindAppFolder() {
    if (appFolderSet) return StoredAppFolder();
    std::wstring commandLine = plat::GetProcessCommandLine();
    // With no arguments after the program path the current folder is used; otherwise the folder is
    // cut from the quoted program path.
    if (CommandLineArguments(commandLine).empty()) return plat::GetWorkingFolder();
    return AppFolderFromCommandLine(commandLine);
}

}  // namespace

std::wstring AppFolder() {
    // Out of memory gives the empty string, which JoinFolder turns into plain names in the current
    // folder.
    try {
        return FindAppFolder();
    } catch (const std::bad_alloc&) {
        return std::wstring();
    }
}

void UseAppFolder(const std::wstring& folder) {
    StoredAppFolder() = folder;
    appFolderSet = true;
}

std::wstring AppFolderFromCommandLine(const std::wstring& commandLine) {
    size_t start = commandLine.find(L'"');
    if (start == std::wstring::npos) return std::wstring();
    ++start;
    size_t cut = start;  // just after the last separator seen
    for (size_t i = start; i < commandLine.size() && commandLine[i] != L'"'; ++i)
        if (IsSeparator(commandLine[i])) cut = i + 1;
    return commandLine.substr(start, cut - start);
}

std::wstring CommandLineArguments(const std::wstring& commandLine) {
    size_t i = 0;
    if (i < commandLine.size() && commandLine[i] == L'"') {
        size_t close = commandLine.find(L'"', 1);
        // An opening quote with no partner takes the whole line, so the arguments come out empty.
        i = close == std::wstring::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    return commandLine.substr(i);
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || plat::IsPathSeparator(folder.back())) return folder + name;
    return folder + plat::kPathSeparator + name;
}
