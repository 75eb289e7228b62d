// The platform layer on POSIX systems (the native build and its tests).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <thread>

#include "platform/platform.h"

namespace plat {

namespace {

// Every path passed to a system call in this file goes through here, so a name read back by
// ListFolder or getcwd reaches the same file again even when it is not valid UTF-8: DecodeOsPath
// turns byte 0xFF into U+DCFF, and EncodeOsPath turns it back into 0xFF.
std::string OsPath(const std::wstring& path) { return EncodeOsPath(path); }

}  // namespace

void File::ReleaseHandle(intptr_t handle) { close((int)handle); }

// Loops until size bytes have arrived, retrying calls cut short by a signal; a shorter count means
// end of file or an error, and the two are not told apart.
size_t File::Read(void* data, size_t size) {
    if (handle_ == kInvalid) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = read((int)handle_, (char*)data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    return done;
}

// A count below size means the write failed partway; errno holds the cause unless the last call
// returned 0.
size_t File::Write(const void* data, size_t size) {
    if (handle_ == kInvalid) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write((int)handle_, (const char*)data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    return done;
}

int64_t File::Size() {
    struct stat st;
    // -1 marks both an empty File and a failed fstat.
    if (handle_ == kInvalid || fstat((int)handle_, &st) != 0) return -1;
    return (int64_t)st.st_size;
}

bool File::Rewind() { return handle_ != kInvalid && lseek((int)handle_, 0, SEEK_SET) == 0; }

File OpenForReading(const std::wstring& path) {
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    int fd = open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return File();
    struct stat st;
    // Reading a folder "works" on some systems; treat it as not openable.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        // Set after close so LastErrorText reports a folder rather than whatever close or fstat
        // left in errno.
        errno = EISDIR;
        return File();
    }
    return File(fd);
}

// POSIX open takes no sharing mode, so shared reading is the same as plain reading.
File OpenForSharedReading(const std::wstring& path) { return OpenForReading(path); }

File CreateForWriting(const std::wstring& path) {
    // An existing file is cut to zero bytes; 0644 is reduced by the process umask.
    int fd = open(OsPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? File() : File(fd);
}

File OpenForUpdate(const std::wstring& path) {
    // Unlike CreateForWriting, existing contents are kept and the offset starts at 0.
    int fd = open(OsPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return fd < 0 ? File() : File(fd);
}

bool File::TruncateHere() {
    if (handle_ == kInvalid) return false;
    // Cuts the file at the current offset: writing 10 bytes into a 100-byte file opened for
    // update, then calling this, leaves 10 bytes.
    off_t at = lseek((int)handle_, 0, SEEK_CUR);
    return at >= 0 && ftruncate((int)handle_, at) == 0;
}

bool File::TryLockExclusive() {
    // The flock lock is advisory and lasts while the descriptor stays open; LOCK_NB makes a held
    // lock fail at once with EWOULDBLOCK, which LastErrorIsHeldByOther recognises.
    return handle_ != kInvalid && flock((int)handle_, LOCK_EX | LOCK_NB) == 0;
}

bool File::IsAt(const std::wstring& path) {
    struct stat mine, named;
    // Matching device and inode show the name still leads to this open file; after the name is
    // renamed over or removed the pair differs or stat fails, and the result is false.
    return handle_ != kInvalid && fstat((int)handle_, &mine) == 0 &&
           stat(OsPath(path).c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
}

// fsync asks the kernel to push the file's data to storage.
bool File::Flush() { return handle_ != kInvalid && fsync((int)handle_) == 0; }

File CreateNewFile(const std::wstring& path) {
    // O_EXCL makes the open fail with EEXIST when the name is already taken.
    int fd = open(OsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd < 0 ? File() : File(fd);
}

bool RemoveFile(const std::wstring& path) { return unlink(OsPath(path).c_str()) == 0; }

bool RenameOver(const std::wstring& from, const std::wstring& to) {
    // rename replaces an existing target in one step.
    return rename(OsPath(from).c_str(), OsPath(to).c_str()) == 0;
}

// renameat2 with RENAME_NOREPLACE where the file system has it; otherwise a
// hard link to the new name (which fails on a taken name) and the removal
// of the old one. A file system with neither gets a look before the rename,
// the best it allows.
MoveResult MoveWithoutReplacing(const std::wstring& from, const std::wstring& to) {
    const std::string source = OsPath(from), target = OsPath(to);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::kMoved;
    if (errno == EEXIST) return MoveResult::kExists;
    // These three codes mean the call or its flag is not supported here; any other error is final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return MoveResult::kFailed;
    if (link(source.c_str(), target.c_str()) == 0) {
        // After a successful link the file has both names; removing the source finishes the move.
        unlink(source.c_str());
        return MoveResult::kMoved;
    }
    if (errno == EEXIST) return MoveResult::kExists;
    // EPERM is what link gives on file systems without hard links.
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return MoveResult::kFailed;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return MoveResult::kExists;
    return rename(source.c_str(), target.c_str()) == 0 ? MoveResult::kMoved : MoveResult::kFailed;
}

// File names here are case-sensitive byte strings, so only an exact match is the same name.
bool SameFileName(const std::wstring& a, const std::wstring& b) { return a == b; }

// Each distinct name is its own key, since differing names never refer to the same file.
std::wstring FileNameKey(const std::wstring& name) { return name; }

// EWOULDBLOCK is the code a non-blocking flock sets when another holder has the lock.
bool LastErrorIsHeldByOther() { return errno == EWOULDBLOCK || errno == EAGAIN; }

std::wstring LastErrorText() {
    char buffer[256];
    // The GNU strerror_r returns the text, which may not be in buffer.
    return DecodeUtf8(strerror_r(errno, buffer, sizeof buffer));
}

FolderResult MakeNewFolder(const std::wstring& path) {
    // EEXIST also comes back when a plain file holds the name, so kExists does not prove a folder.
    if (mkdir(OsPath(path).c_str(), 0755) == 0) return FolderResult::kMade;
    return errno == EEXIST ? FolderResult::kExists : FolderResult::kFailed;
}

uint32_t GetPathAttributes(const std::wstring& path) {
    struct stat st;
    // stat follows links, so a link reports the attributes of its target.
    if (stat(OsPath(path).c_str(), &st) != 0) return kAttrInvalid;
    return S_ISDIR(st.st_mode) ? kAttrDirectory : 0x80u;  // 0x80: a normal file
}

bool ListFolder(const std::wstring& path, std::vector<FolderEntry>* entries) {
    const std::string folder = OsPath(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    // The list is cleared only after opendir succeeds, so a failure leaves the caller's entries
    // untouched.
    entries->clear();
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        FolderEntry item;
        item.name = DecodeOsPath(name);
        // A leading dot is the only hidden mark on POSIX.
        item.hidden = name[0] == '.';
        // A link counts as what it leads to.
        struct stat st;
        std::string full =
            folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
        // A link whose target is missing, or any failed stat, counts as not a folder.
        item.folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries->push_back(std::move(item));
    }
    closedir(dir);
    return true;
}

bool GetFolderIdentity(const std::wstring& path, FolderIdentity* identity) {
    struct stat st;
    // Because stat follows links, a link to a folder has the same identity as the folder itself.
    if (stat(OsPath(path).c_str(), &st) != 0) return false;
    identity->volume = (uint64_t)st.st_dev;
    identity->index = (uint64_t)st.st_ino;
    return true;
}

LocalTime GetLocalClock() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    // tm_year counts from 1900 and tm_mon from 0, so January of year 2000 comes back as 100 and 0.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.milliseconds = (int)(ts.tv_nsec / 1000000);
    // 0 is Sunday, the same numbering the Windows layer returns.
    t.dayOfWeek = tm.tm_wday;
    return t;
}

uint32_t GetTicks() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds on a clock that never steps back, cut to 32 bits so they wrap about every 49.7
    // days; a difference taken with unsigned subtraction stays right across the wrap.
    return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

void SleepMilliseconds(unsigned ms) {
    // 2500 ms becomes 2 seconds and 500000000 nanoseconds.
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into ts, so a sleep cut short by a signal resumes
    // with only what is left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::wstring GetWorkingFolder() {
    char buffer[PATH_MAX];
    // "." stands in when getcwd fails, for example when the path exceeds PATH_MAX or the folder
    // was removed.
    if (!getcwd(buffer, sizeof buffer)) return L".";
    return DecodeOsPath(buffer);
}

std::wstring GetExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return GetWorkingFolder();
    buffer[n] = 0;
    std::wstring path = DecodeOsPath(buffer);
    size_t slash = path.rfind(L'/');
    // "/usr/bin/tool" gives "/usr/bin"; "/tool", with its slash at index 0, gives "/".
    return slash == std::wstring::npos || slash == 0 ? L"/" : path.substr(0, slash);
}

int GetProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown; callers always get at least 1.
    return n == 0 ? 1 : (int)n;
}

uint64_t GetPhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // 0 when either figure is unknown.
    return pages > 0 && pageSize > 0 ? (uint64_t)pages * (uint64_t)pageSize : 0;
}

// wcscasecmp folds case by the current C locale.
int CompareNoCase(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a, b); }

std::wstring GetProcessCommandLine() { return std::wstring(); }

bool StreamIsTerminal(Stream stream) {
    return isatty(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

int TerminalColumns(Stream stream) {
    struct winsize size;
    if (ioctl(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void WriteToStream(Stream stream, const std::wstring& text) {
    // Always UTF-8, whatever the locale; write errors are dropped silently.
    std::string bytes = EncodeUtf8(text);
    int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
}

namespace {

// volatile so the signal handler reads the value stored by OnInterrupt.
void (*volatile interruptHandler)() = nullptr;

void OnSigint(int) {
    // Runs in signal context, so the handler must stick to async-signal-safe work.
    if (interruptHandler) interruptHandler();
}

}  // namespace

void OnInterrupt(void (*handler)()) {
    interruptHandler = handler;
    struct sigaction action = {};
    action.sa_handler = OnSigint;
    sigemptyset(&action.sa_mask);
    // One-shot: the handler goes back to the default after the first signal,
    // so a second Ctrl+C ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace plat
