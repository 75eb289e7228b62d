// The platform layer on Windows: the wide Win32 API.
#include <windows.h>

#include <cwchar>

#include "platform/platform.h"

namespace plat {

namespace {

HANDLE H(intptr_t handle) { return (HANDLE)handle; }

// Maps a failed CreateFileW to an empty File.
File FromHandle(HANDLE h) { return h == INVALID_HANDLE_VALUE ? File() : File((intptr_t)h); }

}  // namespace

// INVALID_HANDLE_VALUE is (HANDLE)-1, the same value as File::kInvalid.

void File::ReleaseHandle(intptr_t handle) { CloseHandle(H(handle)); }

size_t File::Read(void* data, size_t size) {
    if (handle_ == kInvalid) return 0;
    size_t done = 0;
    while (done < size) {
        // ReadFile takes a DWORD count, so reads go in pieces of at most 1 GiB: a 3 GiB request
        // makes three calls.
        DWORD chunk = (DWORD)((size - done) > 0x40000000u ? 0x40000000u : (size - done));
        DWORD got = 0;
        ReadFile(H(handle_), (char*)data + done, chunk, &got, nullptr);
        // The byte count, not ReadFile's return value, decides: 0 means end of file or failure and
        // ends the loop.
        if (got == 0) break;
        done += got;
    }
    return done;
}

size_t File::Write(const void* data, size_t size) {
    if (handle_ == kInvalid) return 0;
    size_t done = 0;
    while (done < size) {
        // Same 1 GiB limit per call as Read.
        DWORD chunk = (DWORD)((size - done) > 0x40000000u ? 0x40000000u : (size - done));
        DWORD put = 0;
        WriteFile(H(handle_), (const char*)data + done, chunk, &put, nullptr);
        if (put == 0) break;
        done += put;
    }
    return done;
}

int64_t File::Size() {
    LARGE_INTEGER size;
    // -1 marks both an empty File and a failed query.
    if (handle_ == kInvalid || !GetFileSizeEx(H(handle_), &size)) return -1;
    return (int64_t)size.QuadPart;
}

bool File::Rewind() {
    // With no high part passed, the new position 0 returns 0, which cannot be confused with
    // INVALID_SET_FILE_POINTER.
    return handle_ != kInvalid &&
           SetFilePointer(H(handle_), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// SetEndOfFile cuts the file at the current file pointer, as the POSIX version does with its
// offset.
bool File::TruncateHere() { return handle_ != kInvalid && SetEndOfFile(H(handle_)); }

// The handle was opened without sharing: nobody else can use the file.
bool File::TryLockExclusive() { return handle_ != kInvalid; }

// Nobody can rename a file over one that is open without sharing.
bool File::IsAt(const std::wstring&) { return handle_ != kInvalid; }

// FlushFileBuffers writes the system's cached data for the file to storage.
bool File::Flush() { return handle_ != kInvalid && FlushFileBuffers(H(handle_)); }

File OpenForReading(const std::wstring& path) {
    // Share mode 0 keeps every other opener out, and they fail with ERROR_SHARING_VIOLATION, which
    // LastErrorIsHeldByOther reports; without the backup-semantics flag a folder cannot be opened
    // this way.
    return FromHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

File OpenForSharedReading(const std::wstring& path) {
    // FILE_SHARE_READ lets other readers in while writers are still refused.
    return FromHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File CreateForWriting(const std::wstring& path) {
    // CREATE_ALWAYS makes the file or cuts an existing one to zero bytes.
    return FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

File OpenForUpdate(const std::wstring& path) {
    // OPEN_ALWAYS makes the file when missing and keeps the contents of an existing one.
    return FromHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File CreateNewFile(const std::wstring& path) {
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken.
    return FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool RenameOver(const std::wstring& from, const std::wstring& to) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite a file already at the target.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
MoveResult MoveWithoutReplacing(const std::wstring& from, const std::wstring& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return MoveResult::kMoved;
    DWORD error = GetLastError();
    // Either code can signal a taken name, so both map to kExists.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::kExists
                                                                       : MoveResult::kFailed;
}

// The ordinal comparison that ignores case is the file system's own:
// _wcsicmp follows the C library's locale instead and takes "Été"
// and "été" for different names.
bool SameFileName(const std::wstring& a, const std::wstring& b) {
    // The last argument asks for case to be ignored; lengths are passed, so no terminating zero is
    // needed.
    return CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) ==
           CSTR_EQUAL;
}

// Letters and every code unit past ASCII become one mark, so names that
// differ only in case (in any script) share their key; digits and
// punctuation still tell most names apart.
std::wstring FileNameKey(const std::wstring& name) {
    std::wstring key = name;
    for (wchar_t& c : key) {
        if (c >= 0x80 || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) c = L'?';
    }
    return key;
}

bool LastErrorIsHeldByOther() {
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

std::wstring LastErrorText() {
    DWORD error = GetLastError();
    wchar_t text[512];
    // Language 0 lets the system pick the message language; the text is cut at 512 characters.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    // With no text, the number itself is shown, for example "error 5".
    if (n == 0) return L"error " + std::to_wstring(error);
    return std::wstring(text, n);
}

FolderResult MakeNewFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return FolderResult::kMade;
    return GetLastError() == ERROR_ALREADY_EXISTS ? FolderResult::kExists : FolderResult::kFailed;
}

uint32_t GetPathAttributes(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? kAttrInvalid : (uint32_t)attributes;
}

bool ListFolder(const std::wstring& path, std::vector<FolderEntry>* entries) {
    std::wstring pattern = path;
    // "C:\data" becomes "C:\data\*"; an empty path gives "*", which lists the working folder.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    // FindExInfoBasic skips filling in the short 8.3 names.
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return false;
    entries->clear();
    do {
        const wchar_t* name = found.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileW still moves on.
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) continue;
        FolderEntry item;
        item.name = name;
        item.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Both the Unix dot convention and the Windows hidden attribute count as hidden.
        item.hidden = name[0] == L'.' || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        entries->push_back(std::move(item));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

bool GetFolderIdentity(const std::wstring& path, FolderIdentity* identity) {
    // Opening a folder needs the backup-semantics flag; no access is asked.
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(handle, &info) != 0;
    // The handle is closed before ok is checked, so a failed query does not keep it open.
    CloseHandle(handle);
    if (!ok) return false;
    identity->volume = info.dwVolumeSerialNumber;
    // Volume serial number and file index together name one folder even when it is reached by
    // different paths.
    identity->index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return true;
}

LocalTime GetLocalClock() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.milliseconds = st.wMilliseconds;
    t.dayOfWeek = st.wDayOfWeek;
    return t;
}

// Milliseconds since boot, wrapping about every 49.7 days like the POSIX value.
uint32_t GetTicks() { return (uint32_t)GetTickCount(); }

void SleepMilliseconds(unsigned ms) { Sleep(ms); }

std::wstring GetWorkingFolder() {
    // A zero-size first call returns the length needed, including the terminating zero.
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return L".";
    std::wstring folder(n, L'\0');
    DWORD got = GetCurrentDirectoryW(n, folder.data());
    // The second call returns the length without the terminator; if the folder changed between the
    // calls and got is not below n, the result is empty.
    folder.resize(got < n ? got : 0);
    // Drops a trailing backslash except on a drive root: "C:\" keeps it, while "\\server\share\"
    // loses it.
    if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::wstring GetExecutableFolder() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    // n equal to the buffer size means the name was cut short, so the working folder is used.
    if (n == 0 || n >= path.size()) return GetWorkingFolder();
    path.resize(n);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? GetWorkingFolder() : path.substr(0, slash);
}

int GetProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : (int)info.dwNumberOfProcessors;
}

uint64_t GetPhysicalMemory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? (uint64_t)status.ullTotalPhys : 0;
}

// _wcsicmp follows the C library's locale, unlike SameFileName.
int CompareNoCase(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }

std::wstring GetProcessCommandLine() {
    const wchar_t* line = GetCommandLineW();
    return line ? std::wstring(line) : std::wstring();
}

namespace {

HANDLE StreamHandle(Stream stream) {
    return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

bool StreamIsTerminal(Stream stream) {
    DWORD mode = 0;
    // GetConsoleMode fails when the stream is redirected to a file or pipe.
    return GetConsoleMode(StreamHandle(stream), &mode) != 0;
}

int TerminalColumns(Stream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(StreamHandle(stream), &info)) return 0;
    // The width of the visible window, not of the whole screen buffer.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteToStream(Stream stream, const std::wstring& text) {
    HANDLE h = StreamHandle(stream);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0, done = 0;
    // A console takes the UTF-16 text directly; redirected output gets UTF-8 bytes, matching the
    // POSIX layer.
    if (GetConsoleMode(h, &mode)) {
        WriteConsoleW(h, text.data(), (DWORD)text.size(), &done, nullptr);
        return;
    }
    std::string bytes = EncodeUtf8(text);
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr);
}

namespace {

void (*volatile interruptHandler)() = nullptr;
// Shared by every call of the control handler; once set to 1 it is never cleared.
volatile LONG interrupted = 0;

// The system runs console control handlers on a thread of its own, not on the thread that called
// OnInterrupt.
BOOL WINAPI OnConsoleControl(DWORD event) {
    // Other events, such as closing the console, pass on to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // The first Ctrl+C is handled; a second one falls through to the
    // default handler, which ends the process.
    if (InterlockedExchange(&interrupted, 1) != 0) return FALSE;
    if (interruptHandler) interruptHandler();
    return TRUE;
}

}  // namespace

void OnInterrupt(void (*handler)()) {
    interruptHandler = handler;
    // TRUE adds OnConsoleControl to the process's list of handlers.
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace plat
