// The batch run: Result.txt and History.txt byte for byte, folders, unsupported
// and bad files, cancel, the output folder, the same bytes with several jobs,
// and the quoted command-line item list.
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "batch/app_folder.h"
#include "batch/batch_items.h"
#include "batch/history.h"
#include "pipeline/jpeg_decode.h"
#include "pipeline/memory_budget.h"
#include "pipeline/process_image.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

// Result.txt and History.txt are compared as raw UTF-16LE bytes, so the expected text goes through
// the same encoder.
std::string Utf16(const std::wstring& text) { return plat::EncodeUtf16LE(text); }

// The header's source folder and the expected output paths end with this platform separator.
const std::wstring kSep(1, plat::kPathSeparator);

// Records what the run shows; can ask for cancel when an item starts.
class RecordingProgress : public BatchProgress {
public:
    // Keeps the settings summary and the item count that the run reports before its first item.
    void ShowSummary(const std::wstring& text, uint32_t count) override {
        summary = text;
        itemCount = count;
    }
    // Positions start at 1, as OneJpeg expects "1 coffee.jpg".
    void ItemStarted(uint32_t position, const std::wstring& name) override {
        started.push_back(std::to_wstring(position) + L" " + name);
        // Raises the shared cancel flag at the moment item cancelAt starts. With cancelAt left at
        // 0 no position matches, so no run is cancelled unless a test sets it.
        if (position == cancelAt && cancel) cancel->store(true);
    }
    void ShowError(const std::wstring& message) override { errors.push_back(message); }
    void OpenFolder(const std::wstring& folder) override { opened.push_back(folder); }
    void Finished() override { ++finished; }
    // Only items with warnings are kept, as "position first-warning count", for example "1
    // Premature end of JPEG file 2".
    void ItemFinished(const ItemOutcome& item) override {
        if (item.warningCount > 0)
            warned.push_back(std::to_wstring(item.position) + L" " + item.warning + L" " +
                             std::to_wstring(item.warningCount));
    }

    // The last summary text and the item count passed to ShowSummary.
    std::wstring summary;
    uint32_t itemCount = 0;
    // Each list grows in the order the run calls back. started holds "position name", warned holds
    // the items that had warnings, and errors and opened hold the messages and folders passed in.
    std::vector<std::wstring> started, errors, opened, warned;
    // How many times Finished was called; a run that cannot even start must still call it once.
    int finished = 0;
    // Position whose start raises the cancel flag.
    uint32_t cancelAt = 0;
    // Points at the fixture's flag once Run has been called; it stays null before that.
    std::atomic<bool>* cancel = nullptr;
};

EffectSettings DefaultSettings() {
    // Starts from the load-time defaults and then resets the output options. The result prints as
    // kDefaultSettingsLine and summarizes as "1/2\n100\nOriginal\n...".
    EffectSettings settings = {kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
    ResetOutputOptions(&settings.output);
    return settings;
}

// Lists the folder's entry names, decoding each UTF-8 name to a wide string. The names are sorted
// so comparisons do not depend on the order the directory returns them in.
std::vector<std::wstring> FolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
        std::u8string name = entry.path().filename().u8string();
        names.push_back(plat::DecodeUtf8(std::string(name.begin(), name.end())));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "2026_12_06_0905_07" at the end of the output folder gives
// "2026/12/06 09:05:07", the run's start time as the files print it.
std::wstring StampOf(const std::wstring& outputFolder) {
    // Reads the last 18 characters. A folder with a suffix such as " (3)" must be cut before it is
    // passed in, as the numbered-folder test does.
    std::wstring n = outputFolder.substr(outputFolder.size() - 18);
    return n.substr(0, 4) + L"/" + n.substr(5, 2) + L"/" + n.substr(8, 2) + L" " + n.substr(11, 2) +
           L":" + n.substr(13, 2) + L":" + n.substr(16, 2);
}

// The settings line that DefaultSettings prints in both Result.txt and History.txt.
const std::wstring kDefaultSettingsLine =
    L"Scale=1/2, Color=Original, FF0000, Contrast=Original, Blur=None, Rotation=None, "
    L"Quality=100";

// Builds the header with a leading BOM, CRLF line ends and labels padded to line up at the colon.
// It closes with an empty line before the first item.
std::wstring ReportHeader(const std::wstring& stamp, const std::wstring& sourceFolder, int count) {
    return L"\uFEFF  Date & time:" + stamp + L"\r\nSource Folder:" + sourceFolder +
           L"\r\n        Files:" + std::to_wstring(count) + L"\r\n     Settings:" +
           kDefaultSettingsLine + L"\r\n     Vignette:None, -, -\r\n\r\n";
}

// Each entry starts with its own BOM, so an appended History.txt holds one BOM per run. counts is
// "written/items", for example "1/3". A cancelled run adds the cancel line.
std::wstring HistoryEntry(const std::wstring& stamp, const std::wstring& sourceFolder,
                          const std::wstring& counts, bool canceled) {
    return L"\uFEFF" + stamp + L"\r\n" + sourceFolder + L"\r\n" + counts + L" images\r\n" +
           kDefaultSettingsLine + L"\r\nVignette:None, -, -\r\n" +
           (canceled ? L"---------- Process canceled by user -----------\r\n" : L"");
}

// Each test gets its own app and source scratch folders, named after the test so that runs never
// share a History.txt or an output folder.
class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring name =
            plat::DecodeUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The output folders and History.txt of a run land in the app folder set here.
        app_ = MakeScratchFolder(name + L"_app");
        src_ = MakeScratchFolder(name + L"_src");
        UseAppFolder(app_);
    }

    // Copies a fixture into the source folder under a new name.
    std::wstring Copy(const std::wstring& fixture, const std::wstring& name) {
        // The copy keeps the fixture's bytes under the given name inside the source folder.
        std::wstring path = JoinPath(src_, name);
        EXPECT_TRUE(WriteWholeFile(path, ReadWholeFile(TestDataPath(fixture))));
        return path;
    }
    // Writes raw bytes into the source folder, used for damaged and non-JPEG inputs.
    std::wstring Write(const std::wstring& name, const std::string& bytes) {
        std::wstring path = JoinPath(src_, name);
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        return path;
    }

    // Wraps the paths as items and points the recorder at cancel_, so ItemStarted can raise the
    // same flag that RunBatch polls. The defaults are one job, DefaultSettings and default run
    // options.
    BatchOutcome Run(std::vector<std::wstring> paths, int jobs = 1,
                     const EffectSettings& settings = DefaultSettings(),
                     const RunOptions& run = RunOptions()) {
        PathListItems items(std::move(paths));
        progress_.cancel = &cancel_;
        return RunBatch(items, progress_, settings, cancel_, jobs, run);
    }

    // Raw bytes of the run's Result.txt, which is UTF-16LE.
    std::string Report(const BatchOutcome& outcome) {
        return ReadWholeFile(JoinPath(outcome.outputFolder, L"Result.txt"));
    }
    // Raw bytes of History.txt in the app folder; every run appends its entry there.
    std::string History() { return ReadWholeFile(JoinPath(app_, L"History.txt")); }

    // Per-test app and source folders made in SetUp.
    std::wstring app_, src_;
    // Reused across every Run call in a test, so its lists gather the callbacks of all runs in
    // that test.
    RecordingProgress progress_;
    // The cancel flag shared by the recorder and RunBatch; the run can clear it again, as the
    // last-item cancel test shows.
    std::atomic<bool> cancel_{false};
};

TEST_F(BatchRunTest, OneJpeg) {
    std::wstring photo = Copy(L"coffee.jpg", L"coffee.jpg");
    // coffee.jpg is 600 x 400, and the default 1/2 scale writes it at 300 x 200.
    BatchOutcome outcome = Run({photo});
    ASSERT_TRUE(outcome.started);
    // The run picks its start time itself, so the expected stamp is read back from the folder name
    // it made.
    const std::wstring stamp = StampOf(outcome.outputFolder);

    EXPECT_EQ(Report(outcome), Utf16(ReportHeader(stamp, src_ + kSep, 1) +
                                     L"coffee.jpg\r\n\t600 x 400 -> 300 x 200\r\n\r\n"));
    EXPECT_EQ(History(), Utf16(HistoryEntry(stamp, src_ + kSep, L"1/1", false)));
    // The output folder holds only the report and the written picture.
    EXPECT_EQ(FolderNames(outcome.outputFolder),
              (std::vector<std::wstring>{L"Result.txt", L"coffee.jpg"}));
    // The output folder is made inside the app folder.
    EXPECT_EQ(outcome.outputFolder.substr(0, app_.size()), app_);

    // The summary lists seven settings, one per line, in the order that SevenLinesOfTheSettings
    // spells out.
    EXPECT_EQ(progress_.summary, L"1/2\n100\nOriginal\nOriginal\nNone\nNone\nNo");
    EXPECT_EQ(progress_.itemCount, 1u);
    EXPECT_EQ(progress_.started, std::vector<std::wstring>{L"1 coffee.jpg"});
    // The output folder is opened once, after the run.
    EXPECT_EQ(progress_.opened, std::vector<std::wstring>{outcome.outputFolder});
    EXPECT_EQ(progress_.finished, 1);
    EXPECT_TRUE(progress_.errors.empty());
}

TEST_F(BatchRunTest, DamagedFileIsWrittenAndItsLineSaysSo) {
    // A file cut in the middle decodes to its end with warnings: it counts
    // as written, and its line tells the first warning and how many more
    // came. The clean file's line stays as it is.
    std::string coffee = ReadWholeFile(TestDataPath(L"coffee.jpg"));
    // Half the bytes still decode to the full 600 x 400 size, with two warnings: the first is
    // named and the other is counted as "1 more warning".
    std::wstring cut = Write(L"cut.jpg", coffee.substr(0, coffee.size() / 2));
    std::wstring clean = Copy(L"coffee.jpg", L"coffee.jpg");
    BatchOutcome outcome = Run({cut, clean});
    const std::wstring stamp = StampOf(outcome.outputFolder);
    EXPECT_EQ(Report(outcome),
              Utf16(ReportHeader(stamp, src_ + kSep, 2) +
                    L"cut.jpg\r\n\t600 x 400 -> 300 x 200 (damaged: Premature end of JPEG "
                    L"file; 1 more warning)\r\n\r\n"
                    L"coffee.jpg\r\n\t600 x 400 -> 300 x 200\r\n\r\n"));
    // The damaged file counts as written, alongside the clean one.
    EXPECT_EQ(outcome.successCount, 2u);
    // Only the cut file, item 1, reports warnings; 2 is the full warning count.
    EXPECT_EQ(progress_.warned, std::vector<std::wstring>{L"1 Premature end of JPEG file 2"});
    EXPECT_TRUE(FileExists(JoinPath(outcome.outputFolder, L"cut.jpg")));
}

TEST(BatchWarnings, FirstWarningAndHowManyMore) {
    // A single warning is shown alone; from two on, the count of the others follows, in the plural
    // once it passes one.
    EXPECT_EQ(DescribeWarnings(L"Premature end of JPEG file", 1), L"Premature end of JPEG file");
    EXPECT_EQ(DescribeWarnings(L"Premature end of JPEG file", 2),
              L"Premature end of JPEG file; 1 more warning");
    EXPECT_EQ(DescribeWarnings(L"Premature end of JPEG file", 4),
              L"Premature end of JPEG file; 3 more warnings");
}

TEST_F(BatchRunTest, FolderIsListedNotEnteredAndPngIsCountedButNotWritten) {
    // The folder lies outside src_, yet the header still names src_ as the source folder.
    std::wstring folder = MakeScratchFolder(L"FolderIsListed_inner");
    ASSERT_TRUE(WriteWholeFile(JoinPath(folder, L"inside.jpg"),
                               ReadWholeFile(TestDataPath(L"coffee.jpg"))));
    // Only the PNG signature is written; the report calls it unsupported, and no picture is
    // written for it.
    std::wstring png = Write(L"picture.png", "\x89PNG\r\n\x1a\n");
    std::wstring photo = Copy(L"coffee.jpg", L"coffee.jpg");

    BatchOutcome outcome = Run({png, folder, photo});
    const std::wstring stamp = StampOf(outcome.outputFolder);
    // A folder is listed by its own name and marked FOLDER; inside.jpg is not processed.
    EXPECT_EQ(Report(outcome), Utf16(ReportHeader(stamp, src_ + kSep, 3) +
                                     L"picture.png\r\n\tUNSUPPORTED FILE\r\n\r\n"
                                     L"FolderIsListed_inner\r\n\tFOLDER\r\n\r\n"
                                     L"coffee.jpg\r\n\t600 x 400 -> 300 x 200\r\n\r\n"));
    // "1/3" counts the written pictures over every item, the folder and the unsupported file
    // included.
    EXPECT_EQ(History(), Utf16(HistoryEntry(stamp, src_ + kSep, L"1/3", false)));
    EXPECT_EQ(FolderNames(outcome.outputFolder),
              (std::vector<std::wstring>{L"Result.txt", L"coffee.jpg"}));
    EXPECT_EQ(outcome.successCount, 1u);
    // Folders are counted apart from the written pictures.
    EXPECT_EQ(outcome.folderCount, 1u);
}

TEST_F(BatchRunTest, NoItemsGivesAnEmptyReport) {
    // An empty item list still starts a run and makes an output folder.
    BatchOutcome outcome = Run({});
    ASSERT_TRUE(outcome.started);
    // Result.txt exists but has zero bytes, not even a BOM.
    EXPECT_EQ(Report(outcome), "");
    EXPECT_TRUE(FileExists(JoinPath(outcome.outputFolder, L"Result.txt")));
    // With no items, History.txt names no source folder but says "Just options saved." with counts
    // 0/0.
    EXPECT_EQ(History(), Utf16(HistoryEntry(StampOf(outcome.outputFolder), L"Just options saved.",
                                            L"0/0", false)));
    EXPECT_EQ(progress_.opened.size(), 1u);
}

TEST_F(BatchRunTest, CancelStopsAfterTheItemInProgress) {
    std::wstring a = Copy(L"coffee.jpg", L"a.jpg");
    std::wstring b = Copy(L"coffee.jpg", L"b.jpg");
    std::wstring c = Copy(L"coffee.jpg", L"c.jpg");
    // The flag is raised as item 1 starts. That item is finished and written, and items 2 and 3
    // are never started.
    progress_.cancelAt = 1;
    BatchOutcome outcome = Run({a, b, c});
    const std::wstring stamp = StampOf(outcome.outputFolder);
    EXPECT_TRUE(outcome.canceled);
    // The cancel line takes the place of the blank line after the last written item.
    EXPECT_EQ(Report(outcome), Utf16(ReportHeader(stamp, src_ + kSep, 3) +
                                     L"a.jpg\r\n\t600 x 400 -> 300 x 200\r\n\r\n"
                                     L"---------- Process canceled by user -----------\r\n"));
    EXPECT_EQ(History(), Utf16(HistoryEntry(stamp, src_ + kSep, L"1/3", true)));
    EXPECT_EQ(FolderNames(outcome.outputFolder),
              (std::vector<std::wstring>{L"Result.txt", L"a.jpg"}));
    // A run cancelled partway leaves the flag set.
    EXPECT_TRUE(cancel_.load());
}

TEST_F(BatchRunTest, CancelDuringTheLastItemCompletesTheRun) {
    std::wstring a = Copy(L"coffee.jpg", L"a.jpg");
    std::wstring b = Copy(L"coffee.jpg", L"b.jpg");
    // Cancel is raised as the last item starts. With nothing left to skip, the run counts as
    // complete and clears the flag, so neither file mentions cancelling.
    progress_.cancelAt = 2;
    BatchOutcome outcome = Run({a, b});
    EXPECT_FALSE(outcome.canceled);
    EXPECT_FALSE(cancel_.load());
    std::string report = Report(outcome);
    EXPECT_EQ(report.find(Utf16(L"canceled")), std::string::npos);
    EXPECT_EQ(History().find(Utf16(L"canceled")), std::string::npos);
    EXPECT_EQ(outcome.successCount, 2u);
}

TEST_F(BatchRunTest, CancelWithSeveralJobsFinishesWhatWasStarted) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(Copy(L"cat_1001x667.jpg", std::to_wstring(i) + L".jpg"));
    progress_.cancelAt = 2;
    // Cancel is asked for as the second item starts, while other workers may already hold later
    // items.
    BatchOutcome outcome = Run(paths, 3);
    ASSERT_TRUE(outcome.canceled);
    // Every item taken is written and reported, in order; none after.
    EXPECT_EQ(outcome.successCount, outcome.doneCount);
    // One file per item taken, plus Result.txt.
    EXPECT_EQ(FolderNames(outcome.outputFolder).size(), outcome.doneCount + 1);
    std::string report = Report(outcome);
    for (uint32_t i = 0; i < 12; ++i) {
        bool listed = report.find(Utf16(std::to_wstring(i) + L".jpg\r\n")) != std::string::npos;
        // The items taken are exactly the first doneCount in item order, never a later one with a
        // gap before it.
        EXPECT_EQ(listed, i < outcome.doneCount) << i;
    }
    EXPECT_NE(report.find(Utf16(L"canceled by user")), std::string::npos);
}

TEST_F(BatchRunTest, MemoryLimitDecidesTheSameForAnyNumberOfJobs) {
    // Under 2 MB one small photo fits at a time: the others wait for it.
    // The progressive 1024 x 1024 file keeps 3 MB of coefficients whatever
    // the scale and fails, with both figures.
    std::vector<std::wstring> paths;
    // Four small photos. Each fits under the 2 MB limit, so with several jobs they wait for one
    // another instead of failing.
    for (int i = 0; i < 4; ++i) paths.push_back(Copy(L"coffee.jpg", std::to_wstring(i) + L".jpg"));
    TestPicture big(1024, 1024, 3);
    big.FillRandom(5);
    // The progressive picture is inserted third, in the middle of the list, so the photos run both
    // before and after it.
    paths.insert(paths.begin() + 2, Write(L"big.jpg", EncodeJpegInMemory(big, 90, true)));
    RunOptions run;
    // The same limit is used for the one-job and the three-job run.
    run.memoryLimit = 2 * kMegabyte;
    std::string firstReport;
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        BatchOutcome outcome = Run(paths, jobs, DefaultSettings(), run);
        // Only the four small photos are written; big.jpg fails alike in both runs.
        EXPECT_EQ(outcome.successCount, 4u);
        std::string report = Report(outcome);
        // The failure line gives the needed size and the limit, both in MB.
        EXPECT_NE(report.find(Utf16(L"big.jpg\r\n\tFailed to read source file \"big.jpg\". "
                                    L"(needs 6 MB, more than the limit of 2 MB)\r\n")),
                  std::string::npos);
        // Past the header's time stamp, the same bytes.
        report = report.substr(report.find(Utf16(L"Source Folder:")));
        if (firstReport.empty()) firstReport = report;
        EXPECT_EQ(report, firstReport);
        plat::SleepMilliseconds(1100);  // the next run gets a folder of its own
    }
}

TEST_F(BatchRunTest, ItemThatVanishedIsReportedAsUnopenable) {
    // The path is only built; no file is ever written there.
    std::wstring gone = JoinPath(src_, L"gone.jpg");
    BatchOutcome outcome = Run({gone});
    std::string report = Report(outcome);
    // The message names the file and, in parentheses, the step that failed.
    EXPECT_NE(report.find(Utf16(L"gone.jpg\r\n\tFailed to open source file \"gone.jpg\". "
                                L"(ProcessImage())\r\n")),
              std::string::npos);
    EXPECT_EQ(outcome.successCount, 0u);
}

TEST_F(BatchRunTest, OutputFolderThatExistsGetsANumber) {
    // Occupy the name of this second and the next few, and its " (2)",
    // whichever second the run takes.
    plat::LocalTime now = plat::GetLocalClock();
    // The folder names add to the second without carrying into the minute, so the test skips late
    // seconds, where now.second + 2 could leave the minute or the run could start in the next one.
    if (now.second > 56) GTEST_SKIP() << "the minute turns during the test";
    // Three seconds in a row, each with its plain name and its " (2)" taken, leave " (3)" as the
    // first free name whichever of them the run starts in.
    for (int ahead = 0; ahead < 3; ++ahead) {
        wchar_t name[32];
        swprintf(name, 32, L"%04d_%02d_%02d_%02d%02d_%02d", now.year, now.month, now.day, now.hour,
                 now.minute, now.second + ahead);
        ASSERT_TRUE(plat::MakeFolder(JoinPath(app_, name)));
        ASSERT_TRUE(plat::MakeFolder(JoinPath(app_, name + std::wstring(L" (2)"))));
    }
    std::wstring photo = Copy(L"coffee.jpg", L"coffee.jpg");
    BatchOutcome outcome = Run({photo});
    ASSERT_TRUE(outcome.started);
    ASSERT_GT(outcome.outputFolder.size(), 4u);
    // " (3)" is four characters; it is cut off so that StampOf reads the time part.
    const size_t cut = outcome.outputFolder.size() - 4;
    EXPECT_EQ(outcome.outputFolder.substr(cut), L" (3)");
    // The stamp in both files is the run's start time, with no suffix.
    const std::wstring stamp = StampOf(outcome.outputFolder.substr(0, cut));
    EXPECT_EQ(Report(outcome), Utf16(ReportHeader(stamp, src_ + kSep, 1) +
                                     L"coffee.jpg\r\n\t600 x 400 -> 300 x 200\r\n\r\n"));
    EXPECT_EQ(History(), Utf16(HistoryEntry(stamp, src_ + kSep, L"1/1", false)));
    EXPECT_TRUE(progress_.errors.empty());
}

TEST_F(BatchRunTest, OutputFolderThatCannotBeMadeNamesPathAndReason) {
    // A folder that does not exist, so the output folder inside it cannot be made.
    const std::wstring missing = JoinPath(app_, L"missing");
    UseAppFolder(missing);
    BatchOutcome outcome = Run({Copy(L"coffee.jpg", L"coffee.jpg")});
    // The run does not start, yet it reports exactly one error and still calls Finished once. It
    // opens nothing and writes no History.txt.
    EXPECT_FALSE(outcome.started);
    ASSERT_EQ(progress_.errors.size(), 1u);
    const std::wstring& error = progress_.errors[0];
    // The message quotes the path it tried to make, which starts with the missing folder and a
    // separator, and then gives the reason.
    const std::wstring head = L"Fail to create a new folder \"" + missing + kSep;
    EXPECT_EQ(error.substr(0, head.size()), head) << plat::EncodeUtf8(error);
#ifndef _WIN32
    // On POSIX the reason is the system's text for a missing path, closing the message after the
    // quoted path.
    EXPECT_EQ(error.substr(error.size() - 30), L"\". (No such file or directory)");
#endif
    EXPECT_EQ(error.back(), L')');
    EXPECT_EQ(progress_.finished, 1);
    EXPECT_TRUE(progress_.opened.empty());
    EXPECT_FALSE(FileExists(JoinPath(app_, L"History.txt")));
}

#ifndef _WIN32
TEST_F(BatchRunTest, LineFeedsInNamesKeepTheLinesOfBothFiles) {
    // Linux allows a line feed in a folder or file name; the report and
    // History.txt show it as U+FFFD, and the saved options still come back.
    std::wstring folder = MakeScratchFolder(L"line\nfeed");
    // A carriage return in the file name is shown as U+FFFD as well.
    std::wstring photo = JoinPath(folder, L"a\rb.jpg");
    ASSERT_TRUE(WriteWholeFile(photo, ReadWholeFile(TestDataPath(L"coffee.jpg"))));
    EffectSettings settings = DefaultSettings();
    // A non-default quality is saved with the run and must read back intact despite the odd names.
    settings.output.qualityIndex = 5;
    BatchOutcome outcome = Run({photo}, 1, settings);
    ASSERT_TRUE(outcome.started);
    // Swaps the 9-character folder name for its shown form and adds the separator that the header
    // ends with.
    const std::wstring shown = folder.substr(0, folder.size() - 9) + L"line\uFFFDfeed" + kSep;
    std::string report = Report(outcome);
    EXPECT_NE(report.find(Utf16(L"Source Folder:" + shown + L"\r\n")), std::string::npos);
    // The leading blank line ties this to the item line, just after the header.
    EXPECT_NE(report.find(Utf16(L"\r\n\r\na\uFFFDb.jpg\r\n\t600 x 400 -> 300 x 200\r\n")),
              std::string::npos);
    EXPECT_NE(History().find(Utf16(L"\r\n" + shown + L"\r\n1/1 images\r\n")), std::string::npos);
    // Starts from the load defaults; only the quality index is checked after reading the saved
    // options back.
    OutputOptions restored = kLoadOutputOptions;
    ReadSavedOptions(app_, &restored);
    EXPECT_EQ(restored.qualityIndex, 5);
}
#endif

TEST_F(BatchRunTest, ExtensionRule) {
    const struct {
        const wchar_t* name;
        bool accepted;
    } cases[] = {
        {L"photo.JPG", true},      {L"photo.Jpeg", true}, {L"photo.jfi", true}, {L"jpg", true},
        {L"photo.jpg.txt", false}, {L"photo.png", false}, {L"photo.", false},
    };
    std::vector<std::wstring> paths;
    for (const auto& c : cases) paths.push_back(Copy(L"coffee.jpg", c.name));
    // The same file again, named with '/' separators.
    paths.push_back(src_ + L"/" + L"slash.jpg");
    Copy(L"coffee.jpg", L"slash.jpg");

    BatchOutcome outcome = Run(paths);
    std::string report = Report(outcome);
    for (const auto& c : cases) {
        std::wstring line = std::wstring(c.name) + L"\r\n\t" +
                            (c.accepted ? L"600 x 400 -> 300 x 200" : L"UNSUPPORTED FILE") +
                            L"\r\n";
        EXPECT_NE(report.find(Utf16(line)), std::string::npos) << c.name;
        // A rejected name is listed but not written to the output folder.
        EXPECT_EQ(FileExists(JoinPath(outcome.outputFolder, c.name)), c.accepted) << c.name;
    }
    // The shown name is only the part after the last '/', and the leading CRLF keeps it from
    // matching the end of a longer name.
    EXPECT_NE(report.find(Utf16(L"\r\nslash.jpg\r\n\t600 x 400 -> 300 x 200\r\n")),
              std::string::npos);
    EXPECT_TRUE(FileExists(JoinPath(outcome.outputFolder, L"slash.jpg")));
}

// A small CMYK JPEG as Adobe applications write it (inverted, with the
// Adobe marker the library adds for CMYK).
std::string SmallCmykJpeg() {
    // 16 x 16 with four channels; the byte values i * 37 wrap modulo 256, giving a pattern with no
    // meaning beyond variety.
    TestPicture cmyk(16, 16, 4);
    for (size_t i = 0; i < cmyk.pixels.size(); ++i) cmyk.pixels[i] = (unsigned char)(i * 37);
    return EncodeJpegInMemory(cmyk, 75);
}

// coffee.jpg with the frame header claiming 65500 x 65500 pixels.
std::string BombJpeg() {
    std::string bytes = ReadWholeFile(TestDataPath(L"coffee.jpg"));
    // Starting at 2 skips the SOI marker. The bound keeps bytes up to i + 8 in range for the size
    // fields.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        unsigned char marker = (unsigned char)bytes[i + 1];
        // SOF0 to SOF2 frame markers. After the marker come a two-byte length, one precision byte,
        // then height at i+5..i+6 and width at i+7..i+8, both big-endian.
        if ((unsigned char)bytes[i] == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
            bytes[i + 5] = bytes[i + 7] = (char)0xFF;
            bytes[i + 6] = bytes[i + 8] = (char)0xDC;
            return bytes;
        }
    }
    // Without a frame header the test records a failure and the bytes go in unchanged.
    ADD_FAILURE() << "no frame header in coffee.jpg";
    return bytes;
}

TEST_F(BatchRunTest, BadInputsFailOneByOneAndLeaveNothingBehind) {
    std::string coffee = ReadWholeFile(TestDataPath(L"coffee.jpg"));
    const std::wstring unicodeName = L"caf\u00e9_\u5199\u771f.jpg";
    // name, bytes, whether it must be written; a cut file may go either way
    // (the library can finish it with gray), but its line and its output
    // must agree.
    enum Expect { kFails, kWritten, kEither };
    const struct {
        std::wstring name;
        std::string bytes;
        Expect expect;
    } cases[] = {
        {L"empty.jpg", "", kFails},
        {L"truncated.jpg", coffee.substr(0, coffee.size() / 3), kEither},
        {L"png_inside.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), kFails},
        {L"bomb.jpg", BombJpeg(), kFails},
        {L"cmyk.jpg", SmallCmykJpeg(), kWritten},
        {unicodeName, coffee, kWritten},
    };
    std::vector<std::wstring> paths;
    for (const auto& c : cases) paths.push_back(Write(c.name, c.bytes));
    // Two jobs, so failures and successes are handled side by side.
    BatchOutcome outcome = Run(paths, 2);
    ASSERT_TRUE(outcome.started);

    std::string bytes = Report(outcome);
    // Decoded to wide text so the names, including the non-ASCII one, can be searched for
    // directly.
    std::wstring report = plat::DecodeUtf16LE(bytes.data(), bytes.size());
    std::vector<std::wstring> expectedFiles = {L"Result.txt"};
    uint32_t written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::EncodeUtf8(c.name));
        // at points at the CRLF before the name.
        size_t at = report.find(L"\r\n" + c.name + L"\r\n\t");
        ASSERT_NE(at, std::wstring::npos);
        // The message begins after the name plus five characters: two for the CRLF before it, two
        // for the CRLF after it and one for the tab. For "empty.jpg" that is at + 14.
        size_t messageAt = at + c.name.size() + 5;
        // Each item's block ends with a blank line, so the message runs up to the next CRLF pair.
        size_t end = report.find(L"\r\n\r\n", messageAt);
        ASSERT_NE(end, std::wstring::npos);
        // One line, whatever went wrong.
        std::wstring message = report.substr(messageAt, end - messageAt);
        EXPECT_EQ(message.find_first_of(L"\r\n"), std::wstring::npos) << plat::EncodeUtf8(message);
        // A written picture's line always shows its size change with " -> "; no failure message
        // has it.
        bool success = message.find(L" -> ") != std::wstring::npos;
        bool exists = FileExists(JoinPath(outcome.outputFolder, c.name));
        // A line that claims success must come with the file, and a failure must leave nothing
        // behind.
        EXPECT_EQ(success, exists) << plat::EncodeUtf8(message);
        if (c.expect != kEither) {
            EXPECT_EQ(success, c.expect == kWritten) << plat::EncodeUtf8(message);
        }
        if (exists) {
            expectedFiles.push_back(c.name);
            ++written;
        }
    }
    EXPECT_EQ(outcome.successCount, written);
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(FolderNames(outcome.outputFolder), expectedFiles);
    // The CMYK picture is written and halved from 16 x 16 to 8 x 8.
    EXPECT_NE(report.find(L"cmyk.jpg\r\n\t16 x 16 -> 8 x 8\r\n"), std::wstring::npos);
}

TEST_F(BatchRunTest, SeveralJobsWriteTheSameBytes) {
    std::wstring folder = MakeScratchFolder(L"SeveralJobs_folder");
    // Eight items that touch every outcome: written pictures, an unsupported file, a folder, an
    // undecodable file and a missing path.
    std::vector<std::wstring> paths = {
        Copy(L"cat_1001x667.jpg", L"cat.jpg"), Copy(L"astronaut_gray.jpg", L"gray.jpg"),
        Write(L"note.txt", "hello"),           folder,
        Copy(L"coffee.jpg", L"coffee.jpg"),    Write(L"broken.jpg", "not a picture"),
        JoinPath(src_, L"missing.jpg"),        Copy(L"cat_1001x667.jpg", L"cat2.jpg"),
    };
    EffectSettings settings = DefaultSettings();
    // Non-default effects, so that every processing step runs in both runs.
    settings.output.colorMode = kColorSepia1;
    settings.output.blur = kBlurMedium;
    settings.output.rotation = kRotateCW;
    settings.output.vignetteOn = 1;
    settings.output.qualityIndex = 2;

    // The one-job run writes to app_, and the four-job run to a separate app folder, so each has
    // its own History.txt to compare.
    UseAppFolder(app_);
    BatchOutcome one = Run(paths, 1, settings);
    std::wstring otherApp = MakeScratchFolder(L"SeveralJobs_app4");
    UseAppFolder(otherApp);
    BatchOutcome four = Run(paths, 4, settings);
    ASSERT_TRUE(one.started && four.started);

    // The reports and history entries differ only in their time stamps.
    auto withoutTime = [](std::string bytes, const std::wstring& stamp) {
        std::string s = Utf16(stamp);
        for (size_t at; (at = bytes.find(s)) != std::string::npos;) bytes.erase(at, s.size());
        return bytes;
    };
    EXPECT_EQ(withoutTime(Report(one), StampOf(one.outputFolder)),
              withoutTime(Report(four), StampOf(four.outputFolder)));
    EXPECT_EQ(
        withoutTime(History(), StampOf(one.outputFolder)),
        withoutTime(ReadWholeFile(JoinPath(otherApp, L"History.txt")), StampOf(four.outputFolder)));
    std::vector<std::wstring> names = FolderNames(one.outputFolder);
    EXPECT_EQ(names, FolderNames(four.outputFolder));
    // cat, gray, coffee and cat2 are written; the text file, the folder, the broken file and the
    // missing path are not.
    EXPECT_EQ(names.size(), 5u);  // Result.txt and four pictures
    for (const std::wstring& name : names) {
        if (name == L"Result.txt") continue;
        // Each picture's bytes must match whatever the job count.
        EXPECT_TRUE(ReadWholeFile(JoinPath(one.outputFolder, name)) ==
                    ReadWholeFile(JoinPath(four.outputFolder, name)))
            << plat::EncodeUtf8(name);
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Steps one character past each match, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A picture the library reads to its end without a warning.
bool DecodesCleanly(const std::wstring& path) {
    // Opens the picture and decodes it in full, then frees the rows. The result is true only when
    // decoding succeeds with no warnings.
    plat::File file = plat::OpenForReading(path);
    DecodedJpeg decoded;
    if (DecodeJpeg(&file, 0, false, &decoded) != DecodeStatus::kOk) return false;
    FreeImageRows(&decoded.image);
    return decoded.warnings == 0;
}

// Items of the same output name, run with 1, 2 and 4 jobs: every job count
// gives the same names and bytes, the later item takes "name (2).jpg" and
// its line says so, and nothing but the pictures and the report is left.
TEST_F(BatchRunTest, SameNamesGetNumberedNamesInItemOrder) {
    // Two source folders, so that the same file name can come from different places.
    std::wstring a = MakeScratchFolder(L"SameNames_a"), b = MakeScratchFolder(L"SameNames_b");
    auto put = [](const std::wstring& folder, const std::wstring& name, const wchar_t* fixture) {
        std::wstring path = JoinPath(folder, name);
        EXPECT_TRUE(WriteWholeFile(path, ReadWholeFile(TestDataPath(fixture))));
        return path;
    };
#ifdef _WIN32
    // Names that differ only in case clash on Windows but not elsewhere.
    const bool ignoresCase = true;
#else
    const bool ignoresCase = false;
#endif
    // Each case lists the items and the name each must be saved under, in item order.
    const struct {
        const char* what;
        std::vector<std::wstring> paths;
        std::vector<std::wstring> saved;  // the name each item is saved under
    } cases[] = {
        {"same name, two folders",
         {put(a, L"p.jpg", L"coffee.jpg"), put(b, L"p.jpg", L"cat_1001x667.jpg")},
         {L"p.jpg", L"p (2).jpg"}},
        {"same file twice, and a third item named like the second's new name",
         {put(a, L"q.jpg", L"coffee.jpg"), put(a, L"q.jpg", L"coffee.jpg"),
          put(b, L"q (2).jpg", L"astronaut_gray.jpg")},
         {L"q.jpg", L"q (3).jpg", L"q (2).jpg"}},
        {"names differing only in case",
         {put(a, L"IMG_0001.JPG", L"coffee.jpg"), put(b, L"img_0001.jpg", L"cat_1001x667.jpg")},
         {L"IMG_0001.JPG", ignoresCase ? L"img_0001 (2).jpg" : L"img_0001.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> names;
        std::vector<std::string> bytes;
        // The one-job run comes first, and its bytes are the reference for 2 and 4 jobs.
        for (int jobs : {1, 2, 4}) {
            SCOPED_TRACE(jobs);
            // A fresh app folder for each job count, so each run has an output folder of its own.
            UseAppFolder(MakeScratchFolder(L"SameNames_app" + std::to_wstring(jobs)));
            BatchOutcome outcome = Run(c.paths, jobs);
            ASSERT_TRUE(outcome.started);
            EXPECT_EQ(outcome.successCount, c.paths.size());
            std::vector<std::wstring> expected = c.saved;
            expected.push_back(L"Result.txt");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(FolderNames(outcome.outputFolder), expected);
            // A renamed item's line ends with its new name; no other line
            // says anything new.
            std::string report = Report(outcome);
            size_t renamed = 0;
            std::vector<std::string> written;
            for (size_t i = 0; i < c.paths.size(); ++i) {
                // An item counts as renamed when its saved name differs from its own file name,
                // taken from FileNameOffset on.
                if (c.saved[i] != c.paths[i].substr(FileNameOffset(c.paths[i]))) {
                    ++renamed;
                    // The renamed item's line ends with " (saved as name)" just before the blank
                    // line.
                    EXPECT_NE(report.find(Utf16(L" (saved as " + c.saved[i] + L")\r\n\r\n")),
                              std::string::npos);
                }
                const std::wstring path = JoinPath(outcome.outputFolder, c.saved[i]);
                // Every written picture, renamed or not, decodes cleanly.
                EXPECT_TRUE(DecodesCleanly(path)) << plat::EncodeUtf8(c.saved[i]);
                written.push_back(ReadWholeFile(path));
            }
            // No line other than a renamed one carries the note.
            EXPECT_EQ(Count(report, Utf16(L"(saved as ")), renamed);
            if (jobs == 1) {
                bytes = written;
            } else {
                EXPECT_TRUE(written == bytes);
            }
        }
    }
}

TEST(QuotedItems, QuotesPairUpAndTheRestIsIgnored) {
    using Items = std::vector<std::wstring>;
    struct Case {
        const wchar_t* arguments;
        Items items;
    } cases[] = {
        {L"ignored \"C:\\a b\\x.jpg\" between \"D:\\y.jpg\" \"unclosed",
         {L"C:\\a b\\x.jpg", L"D:\\y.jpg"}},
        {L"x.jpg y.jpg", {}},
        {L"", {}},
        {L"\"\"", {L""}},
        {L"\"a\"\"b\"", {L"a", L"b"}},
        {L"\"", {}},
    };
    // Only text between pairs of quotes becomes items. Text outside a pair is ignored, and a final
    // unmatched quote is dropped. Empty quotes give one empty item, and back-to-back pairs give
    // two items.
    for (const Case& c : cases) EXPECT_EQ(QuotedStrings(c.arguments), c.items) << c.arguments;

    QuotedItems items(L"\"C:\\x.jpg\" \"D:\\y.jpg\"");
    ASSERT_EQ(items.Count(), 2u);
    // Positions passed to Path start at 0, so Path(1) is the second item.
    EXPECT_EQ(items.Path(1), L"D:\\y.jpg");
}

TEST(BatchSummary, SevenLinesOfTheSettings) {
    // Each field is set away from the defaults, so every line of the summary is checked.
    OutputOptions o = kLoadOutputOptions;
    o.scaleIndex = 3;
    o.qualityIndex = 9;
    o.colorMode = kColorNaturalSepia;
    o.contrast = kContrastLevel1;
    o.blur = kBlurSoftFocus;
    o.rotation = kRotateVFlip;
    o.vignetteOn = 1;
    // The seven lines are scale, quality, color, contrast, blur, rotation and vignette, with
    // vignette shown as Yes or No.
    EXPECT_EQ(FormatSummary(o), L"1/8\n10\nNatural Sepia\nLevel 1\nSoft Focus\nV-Flip\nYes");
}

}  // namespace
