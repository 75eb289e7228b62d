// The application folder and the path helpers of the batch.
#include "batch/app_folder.h"

#include <cwchar>
#include <new>

#include "platform/platform.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Set once by the command-line front end, before any worker starts.
bool appFolderSet = false;
std::wstring& StoredAppFolder() {
    static std::wstring folder;
    return folder;
}

std::wstring FindAppFolder() {
    if (appFolderSet) return StoredAppFolder();
    std::wstring commandLine = plat::GetProcessCommandLine();
    if (CommandLineArguments(commandLine).empty()) return plat::GetWorkingFolder();
    return AppFolderFromCommandLine(commandLine);
}

}  // namespace

size_t GetAppFolder(wchar_t* buffer, size_t size) {
    std::wstring folder;
    try {
        folder = FindAppFolder();
    } catch (const std::bad_alloc&) {
        folder.clear();
    }
    size_t needed = folder.size() + 1;
    if (size < needed) {
        if (buffer && size > 0) buffer[0] = 0;
        return needed;
    }
    wmemcpy(buffer, folder.c_str(), needed);
    return folder.size();
}

std::wstring AppFolder() {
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
        i = close == std::wstring::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    return commandLine.substr(i);
}

const wchar_t* SeparatorAfter(const wchar_t* folder) {
    static const wchar_t separator[2] = {plat::kPathSeparator, 0};
    size_t length = wcslen(folder);
    return length == 0 || plat::IsPathSeparator(folder[length - 1]) ? L"" : separator;
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
    return folder + SeparatorAfter(folder.c_str()) + name;
}
