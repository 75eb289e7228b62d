// The real main window, driven in-process with the messages a user's
// actions send: drops, menu commands, keys, clicks, view switches.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "batch/app_folder.h"
#include "batch/batch_items.h"
#include "pipeline/jpeg_decode.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tests/metadata_fixtures.h"
#include "tests/test_support.h"
#include "tests/win32/ui_harness_win.h"
#include "ui/app_state_win.h"
#include "ui/main_window_win.h"
#include "ui/menu_win.h"
#include "ui/processing_dialog_win.h"

namespace {

std::wstring ReadText(const std::wstring& path) {
    std::string bytes = ReadWholeFile(path);
    return plat::DecodeUtf16LE(bytes.data(), bytes.size());
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

const wchar_t kCanceledLine[] = L"---------- Process canceled by user -----------";

// Output folders are named by the second a run starts: two runs in one test
// wait for the next second in between.
void WaitForNextSecond() {
    int second = plat::GetLocalClock().second;
    while (plat::GetLocalClock().second == second) Sleep(20);
}

using ProcessingTest = MainWindowTest;

// Two items whose paths are handed out only once the test lets them: the
// run's worker waits at its start for as long as the test wants.
class HeldItems : public BatchItems {
public:
    HeldItems(std::wstring path, HANDLE release) : path_(std::move(path)), release_(release) {}
    uint32_t Count() override { return 2; }
    std::wstring Path(uint32_t) override {
        WaitForSingleObject(release_, INFINITE);
        return path_;
    }

private:
    std::wstring path_;
    HANDLE release_;
};

TEST_F(ProcessingTest, ExitWhileACanceledRunFinishesLetsANewCopyStart) {
    // The window is gone and a canceled run is still busy: a copy started
    // now must find no running copy (and so process its own photos) rather
    // than look for a window that no longer exists and end.
    std::wstring photo = CopyFixture(L"coffee.jpg", L"coffee.jpg");
    ScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle mutex(CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName));
    ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    {
        ModalCloser cancel(L"Processing", IDCANCEL);
        RunProcessingDialog(nullptr, std::make_unique<HeldItems>(photo, release.Get()),
                            LiveSettings());
        EXPECT_EQ(cancel.ClosedCount(), 1);
    }
    ASSERT_EQ(ActiveProcessingRuns(), 1);

    std::atomic<bool> newCopyRan{false};
    std::thread newCopy([&] {
        // The start of a new copy, as RunApplication makes it, tried for 5 s.
        for (int attempt = 0; attempt < 100 && !newCopyRan; ++attempt) {
            HANDLE other = CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName);
            if (other && GetLastError() != ERROR_ALREADY_EXISTS) {
                newCopyRan = true;
                ReleaseMutex(other);
            }
            if (other) CloseHandle(other);
            if (!newCopyRan) Sleep(50);
        }
        SetEvent(release.Get());  // the canceled run may finish its item now
    });
    EndApplication(&mutex);
    newCopy.join();
    EXPECT_TRUE(newCopyRan);
    EXPECT_EQ(ActiveProcessingRuns(), 0);
    // The canceled run still finished the item it was on.
    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"coffee.jpg")));
}

TEST_F(ProcessingTest, DropOfOneFileWritesFolderReportAndHistoryAndShowsProgress) {
    StartWindow();
    std::wstring photo = CopyFixture(L"coffee.jpg", L"coffee.jpg");
    DialogTextRecorder recorder;
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop({photo}), 0);
    WaitForProcessingRuns();

    EXPECT_EQ(recorder.TextsOf(IDC_PROGRESS_INDEX), (std::vector<std::wstring>{L"0", L"1"}));
    EXPECT_EQ(recorder.TextsOf(IDC_PROGRESS_TOTAL), std::vector<std::wstring>{L"/1"});
    EXPECT_EQ(recorder.TextsOf(IDC_PROGRESS_FILE), std::vector<std::wstring>{L"coffee.jpg"});
    EXPECT_EQ(recorder.TextsOf(IDC_PROGRESS_SUMMARY),
              std::vector<std::wstring>{L"1/2\n100\nOriginal\nOriginal\nNone\nNone\nNo"});

    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(std::regex_match(std::filesystem::path(folders[0]).filename().wstring(),
                                 std::wregex(L"\\d{4}_\\d\\d_\\d\\d_\\d{4}_\\d\\d")));
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"coffee.jpg")));
    std::wstring report = ReadText(JoinPath(folders[0], L"Result.txt"));
    EXPECT_TRUE(Contains(report, L"        Files:1\r\n"));
    EXPECT_TRUE(Contains(report, L"coffee.jpg\r\n\t600 x 400 -> 300 x 200\r\n"));
    std::wstring history = ReadText(JoinPath(appFolder_, L"History.txt"));
    EXPECT_EQ(history.find(L"\uFEFF"), 0u);
    EXPECT_TRUE(Contains(history, L"1/1 images"));
    EXPECT_TRUE(Contains(history, L"Welcome to Vantor_resize!"));
    EXPECT_EQ(ShellOpened(), std::vector<std::wstring>{folders[0]});
}

// The shell is asked to open the output folder from the run's own thread:
// that thread must have COM set up, in the single-threaded apartment the
// shell's open wants.
TEST_F(ProcessingTest, OutputFolderIsOpenedWithComSetUpOnTheRunsThread) {
    StartWindow();
    std::wstring photo = CopyFixture(L"coffee.jpg", L"coffee.jpg");
    std::atomic<HRESULT> setUp{E_FAIL};
    SetShellOpenFunction([&](HWND, const std::wstring&) -> INT_PTR {
        // S_FALSE: COM was already set up here in that apartment.
        HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(result)) CoUninitialize();
        setUp = result;
        return 42;
    });
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop({photo}), 0);
    WaitForProcessingRuns();
    EXPECT_EQ(setUp.load(), S_FALSE);
}

TEST_F(ProcessingTest, DroppedPortraitComesOutUprightWithItsProfileAndNoOtherMetadata) {
    StartWindow();
    // A photo stored on its side (EXIF 6), with a camera make and an RGB
    // profile.
    std::wstring photo = CopyFixture(L"coffee.jpg", L"portrait.jpg");
    const std::string profile = MakeIccProfile(2000, "RGB ");
    const std::string exif = MakeExifPayload(
        false, {{0x010F, 2, 8, ExifAscii("TestCam")}, {0x0112, 3, 1, ExifShort(false, 6)}});
    ASSERT_TRUE(WriteWholeFile(
        photo, WithMarkers(ReadWholeFile(photo), {{0xE1, exif}, {0xE2, IccChunk(1, 1, profile)}})));
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop({photo}), 0);
    WaitForProcessingRuns();

    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    // The report keeps the decoded size; the file is the upright portrait.
    EXPECT_TRUE(Contains(ReadText(JoinPath(folders[0], L"Result.txt")),
                         L"portrait.jpg\r\n\t600 x 400 -> 300 x 200\r\n"));
    std::string written = ReadWholeFile(JoinPath(folders[0], L"portrait.jpg"));
    plat::File file = plat::OpenForReading(JoinPath(folders[0], L"portrait.jpg"));
    DecodedJpeg decoded;
    ASSERT_EQ(DecodeJpeg(&file, 0, false, &decoded), DecodeStatus::kOk);
    ImageRowsHolder hold(&decoded.image);
    EXPECT_EQ(decoded.image.width, 200u);
    EXPECT_EQ(decoded.image.height, 300u);
    EXPECT_EQ(ExtractIccProfile(written), profile);
    EXPECT_EQ(written.find("TestCam"), std::string::npos);
}

// Both templates of the processing dialog, laid out in pixels: the index
// ends before "/N" begins (a repaint of an index that reaches it wipes part
// of the slash, whatever the font's rounding), and the labels end at least
// two dialog units before the values, so that "Blur =" never touches
// "Strong".
TEST(ProcessingDialogLayoutTest, IndexClearsTheTotalAndLabelsClearTheValues) {
    for (int id : {IDD_PROCESSING, IDD_PROCESSING_JA}) {
        HWND dialog = CreateDialogParamW(
            GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(dialog, nullptr) << id;
        auto area = [&](int control) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, control), &r);
            return r;
        };
        const RECT index = area(IDC_PROGRESS_INDEX), total = area(IDC_PROGRESS_TOTAL);
        const RECT labels = area(-1), values = area(IDC_PROGRESS_SUMMARY);
        RECT gap{0, 0, 2, 0};
        MapDialogRect(dialog, &gap);
        EXPECT_LT(index.right, total.left) << id;
        EXPECT_GT(labels.right, labels.left) << id;
        EXPECT_GE(values.left - labels.right, gap.right) << id;
        DestroyWindow(dialog);
    }
}

// A recorder's callback that presses a button of the dialog once its
// counter shows `index`: the worker waits for the dialog to take that text,
// so the press comes before that item is done.
DialogTextRecorder::Callback PressWhenIndexShows(WORD command, std::wstring index) {
    return [command, index](HWND dialog, int control, const std::wstring& text) {
        if (control == IDC_PROGRESS_INDEX && text == index)
            SendMessageW(dialog, WM_COMMAND, command, 0);
    };
}

TEST_F(ProcessingTest, CancelDuringFirstOfThreeFinishesThatFileOnly) {
    StartWindow();
    std::vector<std::wstring> photos = {CopyFixture(L"cat_1001x667.jpg", L"a.jpg"),
                                        CopyFixture(L"cat_1001x667.jpg", L"b.jpg"),
                                        CopyFixture(L"cat_1001x667.jpg", L"c.jpg")};
    // Cancel as soon as the first item is shown.
    DialogTextRecorder recorder(PressWhenIndexShows(IDCANCEL, L"1"));
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop(photos), 0);
    WaitForProcessingRuns();

    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"a.jpg")));
    EXPECT_FALSE(FileExists(JoinPath(folders[0], L"b.jpg")));
    EXPECT_FALSE(FileExists(JoinPath(folders[0], L"c.jpg")));
    std::wstring report = ReadText(JoinPath(folders[0], L"Result.txt"));
    EXPECT_TRUE(Contains(report, kCanceledLine));
    EXPECT_FALSE(Contains(report, L"b.jpg"));
    std::wstring history = ReadText(JoinPath(appFolder_, L"History.txt"));
    EXPECT_TRUE(Contains(history, L"1/3 images"));
    EXPECT_TRUE(Contains(history, kCanceledLine));
}

// A canceled run that is still finishing while a new run is open keeps to
// itself: its end reaches neither the new dialog nor the new run's cancel
// flag. The first worker is held inside its end (opening its folder) until
// the second dialog shows its summary; the second worker then waits until
// the first has ended and looks whether its own dialog is still open.
TEST_F(ProcessingTest, CanceledRunEndingDuringANewRunLeavesTheNewDialogAlone) {
    StartWindow();
    std::vector<std::wstring> first = {CopyFixture(L"cat_1001x667.jpg", L"first1.jpg"),
                                       CopyFixture(L"cat_1001x667.jpg", L"first2.jpg")};
    std::wstring second = CopyFixture(L"coffee.jpg", L"second.jpg");

    HANDLE secondShown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> secondDialog{nullptr};
    std::atomic<int> opens{0};
    std::atomic<bool> secondOpenAtItsEnd{false};
    SetShellOpenFunction([&](HWND, const std::wstring&) -> INT_PTR {
        if (++opens == 1) {
            WaitForSingleObject(secondShown, 10000);
        } else {
            for (int i = 0; i < 500 && ActiveProcessingRuns() > 1; i++) Sleep(10);
            Sleep(500);  // room for anything the first run posted to arrive
            HWND dialog = secondDialog.load();
            secondOpenAtItsEnd = IsWindow(dialog) && IsWindowVisible(dialog);
        }
        return 42;
    });
    int summaries = 0;
    DialogTextRecorder recorder([&](HWND dialog, int control, const std::wstring& text) {
        if (control == IDC_PROGRESS_SUMMARY && ++summaries == 2) {
            secondDialog = dialog;
            SetEvent(secondShown);
        }
        if (summaries == 1 && control == IDC_PROGRESS_INDEX && text == L"1")
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });

    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop(first), 0);
    EXPECT_EQ(ActiveProcessingRuns(), 1);  // canceled, still finishing
    PumpUntil([&] { return opens.load() == 1; });
    WaitForNextSecond();
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop({second}), 0);
    WaitForProcessingRuns();
    CloseHandle(secondShown);

    EXPECT_TRUE(secondOpenAtItsEnd);
    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 2u);
    std::wstring firstReport = ReadText(JoinPath(folders[0], L"Result.txt"));
    EXPECT_TRUE(Contains(firstReport, kCanceledLine));
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"first1.jpg")));
    EXPECT_FALSE(FileExists(JoinPath(folders[0], L"first2.jpg")));
    EXPECT_TRUE(FileExists(JoinPath(folders[1], L"second.jpg")));
    EXPECT_FALSE(Contains(ReadText(JoinPath(folders[1], L"Result.txt")), kCanceledLine));
}

TEST_F(ProcessingTest, EnterClosesTheDialogAndTheRunGoesOnToItsEnd) {
    StartWindow();
    std::vector<std::wstring> photos = {CopyFixture(L"cat_1001x667.jpg", L"a.jpg"),
                                        CopyFixture(L"cat_1001x667.jpg", L"b.jpg")};
    DialogTextRecorder recorder(PressWhenIndexShows(IDOK, L"1"));
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop(photos), 0);
    WaitForProcessingRuns();
    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"a.jpg")));
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"b.jpg")));
    EXPECT_FALSE(Contains(ReadText(JoinPath(folders[0], L"Result.txt")), kCanceledLine));
}

// Sets the number of jobs of the runs started while it lives.
class JobsForTest {
public:
    explicit JobsForTest(int jobs) { SetProcessingJobs(jobs); }
    ~JobsForTest() { SetProcessingJobs(0); }
};

// A text with its time stamps ("2026/12/13 06:51:35") made alike.
std::wstring WithoutTimes(const std::wstring& text) {
    return std::regex_replace(text, std::wregex(L"\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"),
                              L"TIME");
}

// The newest entry of History.txt: the text before the blank line or the
// mark that begins what follows it.
std::wstring NewestHistoryEntry(const std::wstring& history) {
    return history.substr(0, std::min(history.find(L"\r\n\r\n"), history.find(L"\r\n\uFEFF")));
}

std::vector<std::wstring> FileNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ProcessingTest, ProcessorCountUnlessJobsAreSet) {
    EXPECT_EQ(ProcessingJobs(), plat::GetProcessorCount());
    JobsForTest jobs(4);
    EXPECT_EQ(ProcessingJobs(), 4);
}

// One job and four give the same files, Result.txt and History.txt entry
// (but for the time), and the dialog counts the items up one by one with
// their names: a name taken twice, a file that is not a JPEG and a folder
// among photos of different sizes.
TEST_F(ProcessingTest, FourJobsWriteTheSameBytesAndShowTheSameProgressAsOne) {
    StartWindow();
    std::filesystem::create_directories(std::filesystem::path(inputFolder_) / L"x");
    std::vector<std::wstring> items = {
        CopyFixture(L"cat_1001x667.jpg", L"a.jpg"),      CopyFixture(L"coffee.jpg", L"b.jpg"),
        CopyFixture(L"astronaut_gray.jpg", L"x\\a.jpg"), JoinPath(inputFolder_, L"x"),
        CopyFixture(L"coffee.jpg", L"notes.txt"),        CopyFixture(L"cat_1001x667.jpg", L"c.jpg"),
        CopyFixture(L"astronaut_gray.jpg", L"d.jpg"),    CopyFixture(L"coffee.jpg", L"e.jpg")};
    const std::vector<std::wstring> names = {L"a.jpg",     L"b.jpg", L"a.jpg", L"x",
                                             L"notes.txt", L"c.jpg", L"d.jpg", L"e.jpg"};
    // What each item writes, if anything.
    const std::vector<std::wstring> outputs = {L"a.jpg", L"b.jpg", L"a (2).jpg", L"",
                                               L"",      L"c.jpg", L"d.jpg",     L"e.jpg"};
    std::vector<std::wstring> counts;
    for (size_t i = 0; i <= items.size(); ++i) counts.push_back(std::to_wstring(i));

    std::vector<std::wstring> entries;
    for (int jobs : {1, 4}) {
        JobsForTest setJobs(jobs);
        // The counter shows the first item not yet finished: when it shows
        // item k, the item before it has written its file.
        std::atomic<int> shownTooEarly{0};
        DialogTextRecorder recorder([&](HWND, int control, const std::wstring& text) {
            const size_t shown = control == IDC_PROGRESS_INDEX ? std::stoul(text) : 0;
            if (shown < 2 || outputs[shown - 2].empty()) return;
            const auto folders = OutputFolders();
            if (!FileExists(JoinPath(folders.back(), outputs[shown - 2]))) ++shownTooEarly;
        });
        SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop(items), 0);
        WaitForProcessingRuns();
        EXPECT_EQ(recorder.TextsOf(IDC_PROGRESS_INDEX), counts) << jobs;
        EXPECT_EQ(recorder.TextsOf(IDC_PROGRESS_FILE), names) << jobs;
        EXPECT_EQ(shownTooEarly.load(), 0) << jobs;
        entries.push_back(NewestHistoryEntry(ReadText(JoinPath(appFolder_, L"History.txt"))));
    }

    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 2u);
    const std::vector<std::wstring> files = FileNames(folders[0]);
    EXPECT_EQ(files, (std::vector<std::wstring>{L"Result.txt", L"a (2).jpg", L"a.jpg", L"b.jpg",
                                                L"c.jpg", L"d.jpg", L"e.jpg"}));
    EXPECT_EQ(FileNames(folders[1]), files);
    for (const std::wstring& name : files) {
        if (name == L"Result.txt") continue;
        EXPECT_EQ(ReadWholeFile(JoinPath(folders[0], name)),
                  ReadWholeFile(JoinPath(folders[1], name)))
            << plat::EncodeUtf8(name);
    }
    const std::wstring report = ReadText(JoinPath(folders[0], L"Result.txt"));
    EXPECT_TRUE(Contains(report, L"(saved as a (2).jpg)"));
    EXPECT_EQ(WithoutTimes(ReadText(JoinPath(folders[1], L"Result.txt"))), WithoutTimes(report));
    EXPECT_TRUE(Contains(entries[0], L"6/8 images"));
    EXPECT_EQ(WithoutTimes(entries[1]), WithoutTimes(entries[0]));
}

// Cancel while four jobs are at work: the items in progress are finished
// whole, no new one starts, and the report and History.txt end with the
// canceled line. Twelve items are more than the workers may take ahead of
// the report, so some are always left.
TEST_F(ProcessingTest, CancelDuringFourJobsFinishesTheFilesInProgressOnly) {
    StartWindow();
    std::vector<std::wstring> photos;
    for (int i = 0; i < 12; ++i)
        photos.push_back(
            CopyFixture(L"cat_1001x667.jpg", L"p" + std::to_wstring(i + 10) + L".jpg"));
    JobsForTest jobs(4);
    DialogTextRecorder recorder(PressWhenIndexShows(IDCANCEL, L"2"));
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop(photos), 0);
    WaitForProcessingRuns();

    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::wstring report = ReadText(JoinPath(folders[0], L"Result.txt"));
    EXPECT_TRUE(Contains(report, kCanceledLine));
    // The items taken are reported in order, each with its whole output.
    std::vector<std::wstring> expected;
    size_t taken = 0;
    while (taken < photos.size() &&
           Contains(report, L"p" + std::to_wstring(taken + 10) + L".jpg\r\n\t1001 x 667 -> "))
        expected.push_back(L"p" + std::to_wstring(10 + taken++) + L".jpg");
    EXPECT_GE(taken, 2u);
    EXPECT_LT(taken, photos.size());
    EXPECT_FALSE(Contains(report, L"p" + std::to_wstring(taken + 10) + L".jpg"));
    expected.push_back(L"Result.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(folders[0]), expected);
    const std::string first = ReadWholeFile(JoinPath(folders[0], L"p10.jpg"));
    for (size_t i = 0; i < taken; ++i) {
        const std::wstring output = JoinPath(folders[0], L"p" + std::to_wstring(i + 10) + L".jpg");
        EXPECT_EQ(ReadWholeFile(output), first) << i;
        plat::File file = plat::OpenForReading(output);
        DecodedJpeg decoded;
        EXPECT_EQ(DecodeJpeg(&file, 0, false, &decoded), DecodeStatus::kOk) << i;
        ImageRowsHolder hold(&decoded.image);
    }
    const std::wstring history = ReadText(JoinPath(appFolder_, L"History.txt"));
    EXPECT_TRUE(Contains(history, std::to_wstring(taken) + L"/12 images"));
    EXPECT_TRUE(Contains(NewestHistoryEntry(history), kCanceledLine));
}

TEST_F(ProcessingTest, CommandLinePathsRunDuringCreationAndLaterDropsUseTheDrop) {
    std::wstring a = CopyFixture(L"coffee.jpg", L"one.jpg");
    std::wstring b = CopyFixture(L"astronaut_gray.jpg", L"two.jpg");
    std::wstring c = CopyFixture(L"coffee.jpg", L"three.jpg");
    StartWindow(L"\"" + a + L"\" \"" + b + L"\"");
    // The run happened inside CreateMainWindow.
    auto folders = OutputFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"one.jpg")));
    EXPECT_TRUE(FileExists(JoinPath(folders[0], L"two.jpg")));

    WaitForNextSecond();
    SendMessageW(window_, WM_DROPFILES, (WPARAM)MakeDrop({c}), 0);
    WaitForProcessingRuns();
    folders = OutputFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_TRUE(FileExists(JoinPath(folders[1], L"three.jpg")));
    EXPECT_FALSE(FileExists(JoinPath(folders[1], L"one.jpg")));
}

// ---------------------------------------------------------------------------

using MenuTest = MainWindowTest;

struct PlainCommand {
    UINT command;
    std::function<bool(const OutputOptions&)> fieldSet;
};

TEST_F(MenuTest, OptionCommandsSetTheirFieldAndMoveTheCheck) {
    StartWindow();
    const PlainCommand commands[] = {
        {IDM_SCALE_1_8, [](const OutputOptions& o) { return o.scaleIndex == 3; }},
        {IDM_SCALE_1_1, [](const OutputOptions& o) { return o.scaleIndex == 0; }},
        {IDM_QUALITY_50, [](const OutputOptions& o) { return o.qualityIndex == 5; }},
        {IDM_QUALITY_10, [](const OutputOptions& o) { return o.qualityIndex == 9; }},
        {IDM_CONTRAST_LEVEL3, [](const OutputOptions& o) { return o.contrast == kContrastLevel3; }},
        {IDM_CONTRAST_AUTO, [](const OutputOptions& o) { return o.contrast == kContrastAuto; }},
        {IDM_BLUR_SUPER_SOFT_FOCUS,
         [](const OutputOptions& o) { return o.blur == kBlurSuperSoftFocus; }},
        {IDM_BLUR_STRONG, [](const OutputOptions& o) { return o.blur == kBlurStrong; }},
        {IDM_COLOR_FADE4, [](const OutputOptions& o) { return o.colorMode == kColorFade4; }},
        {IDM_COLOR_BLUE_SEPIA,
         [](const OutputOptions& o) { return o.colorMode == kColorBlueSepia; }},
        {IDM_COLOR_GRAYSCALE,
         [](const OutputOptions& o) { return o.colorMode == kColorGrayscale; }},
        {IDM_ROTATE_CCW, [](const OutputOptions& o) { return o.rotation == kRotateCCW; }},
        {IDM_ROTATE_VFLIP, [](const OutputOptions& o) { return o.rotation == kRotateVFlip; }},
        {IDM_VIGNETTE_BLACK,
         [](const OutputOptions& o) { return o.vignetteOn == 1 && o.vignetteColor == 0; }},
        {IDM_VIGNETTE_WHITE,
         [](const OutputOptions& o) { return o.vignetteOn == 1 && o.vignetteColor == 0xFFFFFF; }},
        {IDM_VIGNETTE_OUTER_ELLIPSE,
         [](const OutputOptions& o) { return o.vignetteShape == kVignetteOuterEllipse; }},
        {IDM_VIGNETTE_THIN,
         [](const OutputOptions& o) { return o.vignetteThickness == kVignetteThin; }},
        {IDM_EFFECT_NONE, [](const OutputOptions& o) { return o.specialEffect == kSpecialNone; }},
    };
    const std::vector<std::vector<UINT>> groups = {
        {IDM_SCALE_1_1, IDM_SCALE_1_2, IDM_SCALE_1_4, IDM_SCALE_1_8},
        {IDM_CONTRAST_ORIGINAL, IDM_CONTRAST_AUTO, IDM_CONTRAST_LEVEL1, IDM_CONTRAST_LEVEL3},
        {IDM_BLUR_NONE, IDM_BLUR_SUPER_SOFT_FOCUS, IDM_BLUR_STRONG},
        {IDM_COLOR_ORIGINAL, IDM_COLOR_FADE4, IDM_COLOR_BLUE_SEPIA, IDM_COLOR_GRAYSCALE},
        {IDM_ROTATE_NONE, IDM_ROTATE_CCW, IDM_ROTATE_VFLIP},
        {IDM_VIGNETTE_NONE, IDM_VIGNETTE_WHITE, IDM_VIGNETTE_BLACK, IDM_VIGNETTE_CUSTOM},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        SendMessageW(window_, WM_COMMAND, c.command, 0);
        EXPECT_TRUE(c.fieldSet(LiveSettings().output));
        EXPECT_TRUE(Checked(c.command));
        // Only one item of the command's group is checked.
        for (const auto& group : groups) {
            if (std::find(group.begin(), group.end(), c.command) == group.end()) continue;
            for (UINT other : group) {
                if (other != c.command) {
                    EXPECT_FALSE(Checked(other)) << other;
                }
            }
        }
    }
    for (UINT q = IDM_QUALITY_100; q <= IDM_QUALITY_10; q++)
        EXPECT_EQ(Checked(q), q == IDM_QUALITY_10) << q;
}

TEST_F(MenuTest, ValuesOutsideTheGroupsCheckTheFallbacks) {
    StartWindow();
    OutputOptions& o = LiveSettings().output;
    o.scaleIndex = 9;
    o.qualityIndex = -1;
    o.contrast = 40;
    o.blur = -3;
    o.colorMode = 17;
    o.rotation = 6;
    o.specialEffect = 5;
    o.vignetteOn = 1;
    o.vignetteColor = 0x123456;
    o.vignetteShape = 7;
    o.vignetteThickness = -1;
    RefreshCheckMarks(window_);
    for (UINT item : {IDM_SCALE_1_2, IDM_QUALITY_100, IDM_CONTRAST_ORIGINAL, IDM_BLUR_NONE,
                      IDM_COLOR_ORIGINAL, IDM_ROTATE_NONE, IDM_EFFECT_NONE, IDM_VIGNETTE_CUSTOM,
                      IDM_VIGNETTE_FRAME, IDM_VIGNETTE_MEDIUM})
        EXPECT_TRUE(Checked(item)) << item;
}

TEST_F(MenuTest, VignetteNoneGraysShapeAndThicknessAndKeepsTheirChecks) {
    StartWindow();
    for (UINT command :
         {IDM_VIGNETTE_BLACK, IDM_VIGNETTE_INNER_ELLIPSE, IDM_VIGNETTE_THICK, IDM_VIGNETTE_NONE})
        SendMessageW(window_, WM_COMMAND, command, 0);
    EXPECT_EQ(LiveSettings().output.vignetteOn, 0);
    EXPECT_EQ(LiveSettings().output.vignetteColor, 0u);
    EXPECT_TRUE(Checked(IDM_VIGNETTE_NONE));
    for (UINT item : {IDM_VIGNETTE_FRAME, IDM_VIGNETTE_OUTER_ELLIPSE, IDM_VIGNETTE_INNER_ELLIPSE,
                      IDM_VIGNETTE_THIN, IDM_VIGNETTE_MEDIUM, IDM_VIGNETTE_THICK})
        EXPECT_TRUE(Grayed(item)) << item;
    EXPECT_TRUE(Checked(IDM_VIGNETTE_INNER_ELLIPSE));
    EXPECT_TRUE(Checked(IDM_VIGNETTE_THICK));
    EXPECT_FALSE(Grayed(IDM_VIGNETTE_WHITE));

    SendMessageW(window_, WM_COMMAND, IDM_VIGNETTE_WHITE, 0);
    EXPECT_FALSE(Grayed(IDM_VIGNETTE_INNER_ELLIPSE));
    EXPECT_FALSE(Grayed(IDM_VIGNETTE_THICK));
    EXPECT_TRUE(Checked(IDM_VIGNETTE_INNER_ELLIPSE));
    EXPECT_TRUE(Checked(IDM_VIGNETTE_THICK));
}

TEST_F(MenuTest, ResetRestoresDefaultsAndKeepsTheCustomColors) {
    StartWindow();
    OutputOptions& o = LiveSettings().output;
    for (UINT command : {IDM_SCALE_1_8, IDM_QUALITY_30, IDM_COLOR_NEGATIVE, IDM_CONTRAST_LEVEL6,
                         IDM_BLUR_LIGHT, IDM_ROTATE_CW, IDM_VIGNETTE_BLACK, IDM_VIGNETTE_THICK})
        SendMessageW(window_, WM_COMMAND, command, 0);
    o.vignetteColor = 0x123456;
    o.monoColor = 0x654321;
    CustomColorTable()[5] = 0x0A0B0C;
    SendMessageW(window_, WM_COMMAND, IDM_RESET_OPTIONS, 0);

    OutputOptions expected = o;
    ResetOutputOptions(&expected);
    EXPECT_TRUE(o == expected);
    EXPECT_EQ(o.scaleIndex, 1);
    EXPECT_EQ(o.vignetteOn, 0);
    EXPECT_EQ(o.vignetteColor, 0x123456u);
    EXPECT_EQ(o.monoColor, 0x654321u);
    EXPECT_EQ(CustomColorTable()[5], 0x0A0B0Cu);
    for (UINT item : {IDM_SCALE_1_2, IDM_QUALITY_100, IDM_COLOR_ORIGINAL, IDM_CONTRAST_ORIGINAL,
                      IDM_BLUR_NONE, IDM_ROTATE_NONE, IDM_VIGNETTE_NONE, IDM_VIGNETTE_MEDIUM})
        EXPECT_TRUE(Checked(item)) << item;
    EXPECT_TRUE(Grayed(IDM_VIGNETTE_MEDIUM));
}

TEST_F(MenuTest, CancelingTheChooserKeepsMonoColorWithTheOldColor) {
    StartWindow();
    LiveSettings().output.monoColor = 0x336699;
    ModalCloser closer(L"Color", IDCANCEL);
    SendMessageW(window_, WM_COMMAND, IDM_COLOR_MONO, 0);
    EXPECT_EQ(closer.ClosedCount(), 1);
    EXPECT_EQ(LiveSettings().output.colorMode, kColorMonoColor);
    EXPECT_EQ(LiveSettings().output.monoColor, 0x336699u);
    EXPECT_TRUE(Checked(IDM_COLOR_MONO));
    // The chooser was offered the color as custom color 0.
    EXPECT_EQ(CustomColorTable()[0], 0x336699u);

    // Custom vignette with the chooser canceled: the vignette is on and the
    // color it still holds decides the item (white here).
    LiveSettings().output.vignetteColor = 0xFFFFFF;
    SendMessageW(window_, WM_COMMAND, IDM_VIGNETTE_CUSTOM, 0);
    EXPECT_EQ(closer.ClosedCount(), 2);
    EXPECT_EQ(LiveSettings().output.vignetteOn, 1);
    EXPECT_TRUE(Checked(IDM_VIGNETTE_WHITE));
}

TEST_F(MenuTest, SwatchesAreTheCheckedImagesOfTheColorItems) {
    StartWindow();
    for (UINT item : {IDM_VIGNETTE_CUSTOM, IDM_COLOR_MONO}) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_CHECKMARKS;
        ASSERT_TRUE(GetMenuItemInfoW(GetMenu(window_), item, FALSE, &mii));
        ASSERT_NE(mii.hbmpChecked, nullptr);
        EXPECT_EQ(mii.hbmpUnchecked, nullptr);
        BITMAP bitmap{};
        GetObjectW(mii.hbmpChecked, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, 16);
        EXPECT_EQ(bitmap.bmHeight, 16);
        // Inside: the item's color; top row and left column: gray.
        PackedColor color = item == IDM_COLOR_MONO ? LiveSettings().output.monoColor
                                                   : LiveSettings().output.vignetteColor;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, mii.hbmpChecked);
        EXPECT_EQ(GetPixel(memory, 8, 8) & 0xFFFFFF, color);
        EXPECT_EQ(GetPixel(memory, 0, 8) & 0xFFFFFF, 0x808080u);
        EXPECT_EQ(GetPixel(memory, 8, 0) & 0xFFFFFF, 0x808080u);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
}

// ---------------------------------------------------------------------------

using WindowTest = MainWindowTest;

TEST_F(WindowTest, KeysSendTheirCommands) {
    StartWindow();
    static std::vector<UINT> sent;
    static WNDPROC original;
    sent.clear();
    // Record the commands instead of carrying them out (Esc would exit).
    original = (WNDPROC)SetWindowLongPtrW(
        window_, GWLP_WNDPROC, (LONG_PTR) + [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_COMMAND) {
                sent.push_back(LOWORD(wp));
                return 0;
            }
            return CallWindowProcW(original, w, m, wp, lp);
        });
    const std::pair<WPARAM, UINT> keys[] = {
        {VK_ESCAPE, IDM_EXIT},
        {'X', IDM_EXIT},
        {'C', IDM_VIEW_COMPACT},
        {VK_LEFT, IDM_VIEW_COMPACT},
        {VK_SUBTRACT, IDM_VIEW_COMPACT},
        {'L', IDM_VIEW_LARGE},
        {VK_UP, IDM_VIEW_LARGE},
        {VK_OEM_PLUS, IDM_VIEW_LARGE},
        {'0', IDM_RESET_OPTIONS},
        {'R', IDM_RESET_OPTIONS},
        {'1', IDM_SCALE_1_1},
        {VK_NUMPAD2, IDM_SCALE_1_2},
        {'4', IDM_SCALE_1_4},
        {'8', IDM_SCALE_1_8},
        {'A', IDM_SAVE_OPTIONS},
        {'F', IDM_OPEN_WORKING_FOLDER},
        {'H', IDM_VIEW_HISTORY},
        {'O', IDM_OPTIONS},
        {'S', IDM_EFFECT_OUTLINE_SHADOW},
    };
    for (const auto& [key, command] : keys) {
        sent.clear();
        SendMessageW(window_, WM_KEYDOWN, key, 0);
        EXPECT_EQ(sent, std::vector<UINT>{command}) << "key " << key;
    }
    sent.clear();
    SendMessageW(window_, WM_KEYDOWN, 'Q', 0);
    EXPECT_TRUE(sent.empty());
    // A click on the preview is the Options command.
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(sent, std::vector<UINT>{IDM_OPTIONS});
    SetWindowLongPtrW(window_, GWLP_WNDPROC, (LONG_PTR)original);
}

TEST_F(WindowTest, ViewSizesClientAreaAndTitleAndCarriesOverToTheNextStart) {
    StartWindow();
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 440);
    EXPECT_EQ(client.bottom, 440);
    std::wregex largeTitle(L"Vantor_resize_free \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d");
    EXPECT_TRUE(std::regex_match(WindowText(window_), largeTitle))
        << plat::EncodeUtf8(WindowText(window_));
    EXPECT_TRUE(Checked(IDM_VIEW_LARGE));

    SendMessageW(window_, WM_KEYDOWN, 'C', 0);
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 220);
    EXPECT_EQ(client.bottom, 220);
    EXPECT_TRUE(std::regex_match(WindowText(window_),
                                 std::wregex(L"\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d")));
    EXPECT_TRUE(Checked(IDM_VIEW_COMPACT));
    EXPECT_FALSE(Checked(IDM_VIEW_LARGE));

    // Dragging the border keeps the size.
    RECT before, proposed{0, 0, 900, 900};
    GetWindowRect(window_, &before);
    SendMessageW(window_, WM_SIZING, WMSZ_BOTTOMRIGHT, (LPARAM)&proposed);
    EXPECT_TRUE(EqualRect(&before, &proposed));
    EXPECT_FALSE(GetWindowLongW(window_, GWL_STYLE) & WS_MAXIMIZEBOX);

    StartWindow();
    EXPECT_TRUE(Ui().compactView);
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 220);
    SendMessageW(window_, WM_COMMAND, IDM_VIEW_LARGE, 0);
    StartWindow();
    EXPECT_FALSE(Ui().compactView);
}

TEST_F(WindowTest, PlacementFollowsTheScreenEdgeRules) {
    const SIZE window{460, 510}, screen{1280, 1024};
    struct Case {
        POINT cursor, expected;
    } cases[] = {
        {{100, 200}, {100, 200}}, {{-300, -20}, {0, 0}}, {{1279, 1023}, {820, 514}},
        {{820, 514}, {820, 514}},  // exactly flush: x + width equals the screen width
        {{819, 513}, {819, 513}},
    };
    for (const auto& c : cases) {
        POINT at = PlaceAtCursor(c.cursor, window, screen);
        EXPECT_EQ(at.x, c.expected.x) << c.cursor.x;
        EXPECT_EQ(at.y, c.expected.y) << c.cursor.y;
    }
}

TEST_F(WindowTest, ApplicationCommandsOpenTheirTargets) {
    StartWindow();
    SendMessageW(window_, WM_COMMAND, IDM_OPEN_WORKING_FOLDER, 0);
    SendMessageW(window_, WM_COMMAND, IDM_MANUAL, 0);
    SendMessageW(window_, WM_COMMAND, IDM_GALLERY, 0);
    SendMessageW(window_, WM_COMMAND, IDM_PRODUCT_PAGE, 0);
    SendMessageW(window_, WM_COMMAND, IDM_VIEW_HISTORY, 0);
    auto opened = ShellOpened();
    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[0], appFolder_);
    EXPECT_TRUE(opened[1].ends_with(L"\\Manual.mht"));
    EXPECT_TRUE(opened[2].ends_with(L"\\Gallery.html"));
    EXPECT_TRUE(opened[3].ends_with(L"\\ProductPage.html"));
    EXPECT_EQ(opened[4], L"History.txt");

    // Save Options puts an entry at the top of History.txt.
    SendMessageW(window_, WM_COMMAND, IDM_SCALE_1_4, 0);
    SendMessageW(window_, WM_COMMAND, IDM_SAVE_OPTIONS, 0);
    std::wstring history = ReadText(JoinPath(appFolder_, L"History.txt"));
    EXPECT_TRUE(history.find(L"Just options saved.\r\n0/0 images\r\nScale=1/4,") !=
                std::wstring::npos);
}

TEST_F(WindowTest, ViewHistoryThatCannotOpenShowsTheErrorBox) {
    StartWindow();
    shellResult_ = 2;  // file not found
    ModalCloser closer(L"Error", IDOK);
    SendMessageW(window_, WM_COMMAND, IDM_VIEW_HISTORY, 0);
    EXPECT_EQ(closer.ClosedCount(), 1);
    ASSERT_FALSE(closer.Texts().empty());
    EXPECT_EQ(closer.Texts().back(), L"Fail to open History.txt.");
}

TEST_F(WindowTest, StartRestoresSavedOptionsAndCreatesTheHistoryFile) {
    StartWindow();
    EXPECT_TRUE(ReadText(JoinPath(appFolder_, L"History.txt"))
                    .starts_with(L"Welcome to Vantor_resize!\r\n"));
    SendMessageW(window_, WM_COMMAND, IDM_COLOR_SEPIA2, 0);
    SendMessageW(window_, WM_COMMAND, IDM_QUALITY_70, 0);
    SendMessageW(window_, WM_COMMAND, IDM_SAVE_OPTIONS, 0);
    StartWindow();
    EXPECT_EQ(LiveSettings().output.colorMode, kColorSepia2);
    EXPECT_EQ(LiveSettings().output.qualityIndex, 3);
    EXPECT_TRUE(Checked(IDM_COLOR_SEPIA2));
    EXPECT_TRUE(Checked(IDM_QUALITY_70));
}

TEST_F(WindowTest, ClickOnThePreviewOpensOutputOptions) {
    StartWindow();
    ModalCloser closer(L"Output Options", IDCANCEL);
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    EXPECT_EQ(closer.ClosedCount(), 1);
}

}  // namespace
