// Everything the program asks of the operating system: files, folders, time,
// the tick count, the current folder, and the conversion of text between
// wchar_t and the bytes of a UTF-16LE file. One header; platform/win32 and
// platform/posix implement it.
//
// Paths are wchar_t strings. On Windows they go to the wide API unchanged; on
// POSIX systems they are converted to their bytes by EncodeOsPath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif
// The characters that end a part of a path: '\\' and '/' on Windows, '/'
// alone elsewhere, where '\\' is an ordinary character of a name.
constexpr bool IsPathSeparator(wchar_t c) {
    return c == L'/' || (kPathSeparator == L'\\' && c == L'\\');
}

// An open file, closed when the object goes. On Windows the file is opened
// without sharing, so no other writer or reader can use it meanwhile.
class File {
public:
    File() = default;
    explicit File(intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }

    bool IsOpen() const { return handle_ != kInvalid; }
    void Close();

    // Reads up to size bytes; returns the count read (0 at the end or on a
    // failed read).
    size_t Read(void* data, size_t size);
    // Writes size bytes; returns the count written (short on a failure such
    // as a full disk).
    size_t Write(const void* data, size_t size);
    // The size of the file in bytes, or -1 when it cannot be told.
    int64_t Size();
    // Moves the file position to the start.
    bool Rewind();
    // Cuts the file at its current position.
    bool TruncateHere();
    // Takes an exclusive lock without waiting; false when another process
    // holds one. Windows files are opened without sharing, which already
    // excludes other users, so there it always succeeds.
    bool TryLockExclusive();
    // True when path still names this open file (another writer may have
    // renamed a new file over it while this one waited for its lock).
    bool IsAt(const std::wstring& path);
    // Puts what was written on the disk itself.
    bool Flush();

    static constexpr intptr_t kInvalid = -1;

private:
    // Closes an open handle of the system.
    static void ReleaseHandle(intptr_t handle);

    intptr_t handle_ = kInvalid;
};

// Opens an existing file for reading (no sharing on Windows).
File OpenForReading(const std::wstring& path);
// Opens an existing file for reading while others may read it too (a photo
// given twice is read by two jobs at once); writers are kept out on Windows.
File OpenForSharedReading(const std::wstring& path);
// Creates a file for writing, replacing one of the same name (no sharing).
File CreateForWriting(const std::wstring& path);
// Opens a file for reading and writing, creating it when missing (no
// sharing). Used to rewrite a file in place.
File OpenForUpdate(const std::wstring& path);
// Creates a new file for writing (no sharing); fails when the name exists.
File CreateNewFile(const std::wstring& path);
// Removes a file; false when it could not be removed.
bool RemoveFile(const std::wstring& path);

// Renames a file over another, replacing it in one step: a reader sees the
// old file or the new one, never a mix.
bool RenameOver(const std::wstring& from, const std::wstring& to);
// True where a file that is held open cannot be renamed or replaced
// (Windows): close it first.
#ifdef _WIN32
constexpr bool kHeldFileBlocksRename = true;
#else
constexpr bool kHeldFileBlocksRename = false;
#endif

enum class MoveResult { kMoved, kExists, kFailed };
// Renames a file, never replacing one: kExists when the new name is taken
// (as the file system sees names, so on a file system that ignores case a
// name differing only in case is taken too).
MoveResult MoveWithoutReplacing(const std::wstring& from, const std::wstring& to);

// True when the file system takes two file names for the same name:
// ignoring case on Windows (its own ordinal rule, as NTFS compares), byte
// for byte elsewhere.
bool SameFileName(const std::wstring& a, const std::wstring& b);
// A key that two names SameFileName takes for the same always share, so
// names with different keys never clash. Names may share a key and differ.
std::wstring FileNameKey(const std::wstring& name);

// The system's reason for the last failed call of this thread, as one line
// of text (strerror, FormatMessageW).
std::wstring LastErrorText();
// True when the last failed call of this thread failed only because another
// program holds the file (a sharing violation or a lock), which may pass.
bool LastErrorIsHeldByOther();

enum class FolderResult { kMade, kExists, kFailed };
// Creates one folder: kExists when the name is taken already, kFailed when
// it cannot be made (LastErrorText says why).
FolderResult MakeNewFolder(const std::wstring& path);
// Creates one folder; false when it exists already or cannot be made.
inline bool MakeFolder(const std::wstring& path) {
    return MakeNewFolder(path) == FolderResult::kMade;
}

enum : uint32_t {
    kAttrInvalid = 0xFFFFFFFFu,  // the path does not exist or cannot be read
    kAttrDirectory = 0x10u,
};
// kAttrInvalid, or a set of flags of which kAttrDirectory is the one the
// program looks at.
uint32_t GetPathAttributes(const std::wstring& path);

// One entry of a folder.
struct FolderEntry {
    std::wstring name;
    bool folder = false;  // a folder, or a link to one
    bool hidden = false;  // a name starting with '.', or marked hidden on Windows
};
// The entries of a folder, "." and ".." left out, in the order the system
// gives them; false when the folder cannot be read.
bool ListFolder(const std::wstring& path, std::vector<FolderEntry>* entries);

// What tells one folder from every other whatever path leads to it (links
// included): the volume and the file number on it.
struct FolderIdentity {
    uint64_t volume = 0, index = 0;
    bool operator==(const FolderIdentity&) const = default;
};
// False when the folder cannot be looked at.
bool GetFolderIdentity(const std::wstring& path, FolderIdentity* identity);

struct LocalTime {
    int year, month, day, hour, minute, second, milliseconds;
    int dayOfWeek;  // 0 = Sunday
};
LocalTime GetLocalClock();

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTicks();
void SleepMilliseconds(unsigned ms);

// The current folder, without a trailing separator (except at a root).
std::wstring GetWorkingFolder();
// The folder of the running executable, without a trailing separator.
std::wstring GetExecutableFolder();

// The number of processors the program may use (at least 1).
int GetProcessorCount();
// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t GetPhysicalMemory();

// Text for files: UTF-16LE bytes (no byte-order mark added or removed).
std::string EncodeUtf16LE(const std::wstring& text);
// Decodes UTF-16LE bytes; an odd last byte is ignored and a lone surrogate
// becomes U+FFFD.
std::wstring DecodeUtf16LE(const void* data, size_t size);

// UTF-8 text, for the console and reports. A lone surrogate is written as
// U+FFFD; a byte sequence that is not well-formed UTF-8 reads as U+FFFD.
std::string EncodeUtf8(const std::wstring& text);
std::wstring DecodeUtf8(const std::string& text);

// Names on POSIX systems are bytes, not always UTF-8 (an old disk, an
// archive). DecodeOsPath reads them without loss: each byte that starts no
// well-formed UTF-8 sequence becomes the lone surrogate U+DC80..U+DCFF,
// which no real character can be; EncodeOsPath gives exactly the same
// bytes back. Text shown to people goes through EncodeUtf8, where those
// bytes show as U+FFFD.
std::wstring DecodeOsPath(const std::string& bytes);
std::string EncodeOsPath(const std::wstring& path);
// True when text holds such a byte.
bool HasEscapedBytes(const std::wstring& text);

// The exact bytes by which the system knows a path: EncodeOsPath on POSIX
// systems, the UTF-16LE units (lone surrogates too) on Windows.
std::string PathBytes(const std::wstring& path);
// True when text shows a path only with loss: it holds an escaped byte, or
// on Windows a lone surrogate.
bool PathShownWithLoss(const std::wstring& path);

// Compares two strings ignoring case; <0, 0 or >0 as wcscmp.
int CompareNoCase(const wchar_t* a, const wchar_t* b);

// The whole command line of the process as Windows keeps it (program path
// included); empty on other systems.
std::wstring GetProcessCommandLine();

// Standard output and standard error of a console program.
enum class Stream { kOut, kErr };
// True when the stream is a terminal (a console window on Windows).
bool StreamIsTerminal(Stream stream);
// The width of the terminal (console window) in columns; 0 when the stream
// is not one or the width cannot be told.
int TerminalColumns(Stream stream);
// Writes text: wide to a Windows console, UTF-8 everywhere else.
void WriteToStream(Stream stream, const std::wstring& text);

// Calls handler (from a signal handler or a system thread: it may only set
// an atomic flag) on the first Ctrl+C; a second Ctrl+C ends the process as
// usual.
void OnInterrupt(void (*handler)());

}  // namespace plat
