// The application folder rules, its size protocol and the path helpers.
#include "batch/app_folder.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Each case is a whole command line and the folder expected from the first quoted path in it, with
// the trailing separator kept. Either '\\' or '/' ends the folder, so the mixed case cuts after
// the last backslash. The quote need not open the line, and a missing closing quote still yields a
// folder. A quoted name with no separator, no quote at all, or an empty line gives an empty
// folder.
TEST(AppFolder, FolderOfTheFirstQuotedPath) {
    const struct {
        const wchar_t* commandLine;
        const wchar_t* folder;
    } cases[] = {
        {L"\"C:\\Tools\\Resize\\vr.exe\" \"D:\\Photos\\a.jpg\"", L"C:\\Tools\\Resize\\"},
        {L"\"/opt/vr/vr.exe\"", L"/opt/vr/"},
        {L"\"C:\\Tools/mixed\\vr.exe", L"C:\\Tools/mixed\\"},  // no closing quote
        {L"vr.exe \"D:\\Photos\\a.jpg\"", L"D:\\Photos\\"},    // the first quote wins
        {L"\"vr.exe\" \"D:\\Photos\\a.jpg\"", L""},            // no separator inside
        {L"C:\\Tools\\vr.exe a.jpg", L""},                     // no quote at all
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppFolderFromCommandLine(c.commandLine), c.folder) << c.commandLine;
}

// The program path, quoted or bare, is dropped along with the run of spaces or tabs after it, and
// the rest is returned unchanged. A path with nothing after it, trailing blanks only, or an
// unclosed quote gives no arguments.
TEST(AppFolder, ArgumentsFollowTheProgramPath) {
    const struct {
        const wchar_t* commandLine;
        const wchar_t* arguments;
    } cases[] = {
        {L"\"C:\\A B\\vr.exe\"  \"x.jpg\" \"y.jpg\"", L"\"x.jpg\" \"y.jpg\""},
        {L"vr.exe\t\"x.jpg\"", L"\"x.jpg\""},
        {L"\"C:\\A B\\vr.exe\"", L""},
        {L"vr.exe   ", L""},
        {L"\"unclosed", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineArguments(c.commandLine), c.arguments) << c.commandLine;
}

TEST(AppFolder, TheFolderSetByTheFrontEndWins) {
    // The folder handed over by the front end comes back from AppFolder exactly as given, with no
    // separator appended.
    UseAppFolder(L"/srv/resize");
    EXPECT_EQ(AppFolder(), L"/srv/resize");
}

TEST(AppFolder, JoinAddsOneSeparatorAtMost) {
    // JoinFolder adds plat::kPathSeparator only when the folder does not already end in a
    // separator. An empty folder gives the bare file name.
    const std::wstring sep(1, plat::kPathSeparator);
    EXPECT_EQ(JoinFolder(L"app", L"History.txt"), L"app" + sep + L"History.txt");
#ifdef _WIN32
    // On Windows a trailing backslash counts as a separator, so none is added.
    EXPECT_EQ(JoinFolder(L"C:\\app\\", L"History.txt"), L"C:\\app\\History.txt");
#else
    // A backslash is an ordinary character of a POSIX file name.
    EXPECT_EQ(JoinFolder(L"app\\", L"History.txt"), L"app\\/History.txt");
#endif
    // A trailing '/' is a separator on every platform.
    EXPECT_EQ(JoinFolder(L"/app/", L"History.txt"), L"/app/History.txt");
    EXPECT_EQ(JoinFolder(L"", L"History.txt"), L"History.txt");
}

}  // namespace
