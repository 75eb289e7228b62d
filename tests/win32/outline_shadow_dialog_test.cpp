// The Outline & Shadow dialog, opened over the real main window and driven
// by its controls: the live record follows every click, the preview is
// asked to redraw, Reset, the swatches and their chooser, OK and Cancel.
#include <windows.h>
#include <commctrl.h>

#include "resources/resource_ids.h"
#include "tests/win32/dialog_script_win.h"
#include "tests/win32/ui_harness_win.h"
#include "ui/app_state_win.h"
#include "ui/dialogs_win.h"
#include "ui/menu_win.h"
#include "ui/preview_win.h"

namespace {

// Tests of the Outline & Shadow dialog. Each test seeds the live outline-and-shadow record through
// Live() and builds a DialogScript of steps, each tied to a window title. It then calls Open,
// which shows the dialog modally over the main window and keeps its return in result_. While the
// dialog is up, the steps read its controls, click them or send messages, and check the record
// between clicks, because the dialog writes each change into that record at once. After Open
// returns, the test checks result_ and what the record holds after OK or Cancel.
const wchar_t kTitle[] = L"Outline & Shadow";
// Title of the color chooser that a swatch click opens; the swatch test answers it in its own
// steps, and the control test has a ModalCloser cancel any chooser that appears.
const wchar_t kChooser[] = L"Color";

// Random colors are always at full brightness, so these never come out of
// a pick: seeing them afterwards shows that no new colors were drawn.
constexpr PackedColor kMarkerRandom[3] = {0x010203, 0x040506, 0x070809};

// A record unlike the defaults in every field.
OutlineShadowSettings Unusual() {
    // Zero-initialized first, then every field given a value other than its default, so a
    // comparison against this record catches any field that Cancel or Reset gets wrong.
    OutlineShadowSettings s{};
    s.backgroundKind = kChoiceRandomPale;
    s.backgroundColor = 0x112233;
    s.backgroundRandomColor = kMarkerRandom[0];
    s.outlineKind = kChoiceWhite;
    s.outlineColor = 0x445566;
    s.outlineRandomColor = kMarkerRandom[1];
    // Levels 200 and 7 are read back from the trackbars and their labels in the first test.
    s.outlineLevel = 200;
    // Grouping flags are set and the smoothing and before-blur flags cleared, the opposite of what
    // Reset shows, so every checkbox flips between this record and the defaults.
    s.outlineGrouping = 1;
    s.outlineSmoothing = 0;
    s.outlineBeforeBlur = 0;
    s.shadowKind = kChoiceRandomVivid;
    s.shadowColor = 0x778899;
    s.shadowRandomColor = kMarkerRandom[2];
    s.shadowLevel = 7;
    s.shadowGrouping = 1;
    s.shadowSmoothing = 0;
    s.shadowBeforeBlur = 0;
    s.outlineUnderShadow = 1;
    s.shadowTakesOutlineColor = 1;
    return s;
}

// Fixture whose window_ is the main window that owns the dialog. Live() hands out a reference, so
// assigning to it changes the record the dialog reads when it opens and writes on each click. Open
// runs the script around the modal call and stores the dialog's return in result_; every test
// asserts the bool it returns before checking anything else.
class OutlineShadowDialogTest : public DialogOverMainWindowTest {
protected:
    OutlineShadowSettings& Live() { return LiveSettings().outlineShadow; }
    bool Open(DialogScript& script) {
        return script.Run([&] { result_ = ShowOutlineShadowDialog(window_); });
    }
    // Stays 0 until the dialog returns; then it holds IDOK or IDCANCEL, whichever the script sent.
    INT_PTR result_ = 0;
};

TEST_F(OutlineShadowDialogTest, OpensShowingTheRecordAndCancelRightAwayChangesNothing) {
    Live() = Unusual();
    const OutlineShadowSettings before = Live();
    // Starts true, so if the step never runs, the check after Open fails instead of passing.
    bool redrawAsked = true;
    DialogScript script;
    script.Then(kTitle, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, IDC_OS_BACKGROUND_PALE));
        EXPECT_TRUE(IsChecked(dialog, IDC_OS_OUTLINE_WHITE));
        EXPECT_TRUE(IsChecked(dialog, IDC_OS_SHADOW_VIVID));
        EXPECT_FALSE(IsChecked(dialog, IDC_OS_BACKGROUND_ORIGINAL));
        for (int box : {IDC_OS_OUTLINE_UNDER_SHADOW, IDC_OS_SHADOW_TAKES_OUTLINE,
                        IDC_OS_OUTLINE_GROUPING, IDC_OS_SHADOW_GROUPING})
            EXPECT_TRUE(IsChecked(dialog, box)) << box;
        for (int box : {IDC_OS_OUTLINE_SMOOTHING, IDC_OS_OUTLINE_BEFORE_BLUR,
                        IDC_OS_SHADOW_SMOOTHING, IDC_OS_SHADOW_BEFORE_BLUR})
            EXPECT_FALSE(IsChecked(dialog, box)) << box;
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OS_OUTLINE_LEVEL, TBM_GETPOS, 0, 0), 200);
        // For the shadow trackbar only the top of its range is checked: 255.
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OS_SHADOW_LEVEL, TBM_GETRANGEMAX, 0, 0), 255);
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_OS_OUTLINE_LEVEL_LABEL)), L"200");
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_OS_SHADOW_LEVEL_LABEL)), L"7");

        // Clears any pending paint of the main window, so the check after Cancel sees only
        // invalidation that Cancel itself caused.
        ValidateRect(window_, nullptr);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        // Cancel with nothing changed must not invalidate the preview; FarCorner gives the point
        // of the main window that is tested for a pending redraw.
        redrawAsked = RedrawPendingAt(window_, FarCorner(window_));
    });
    ASSERT_TRUE(Open(script));
    EXPECT_EQ(result_, IDCANCEL);
    EXPECT_FALSE(redrawAsked);
    // The random colors too: nothing was ever seen as a change.
    EXPECT_TRUE(Live() == before);
}

TEST_F(OutlineShadowDialogTest, TrackbarMovesLabelAndPreviewAndCancelBringsTheLevelBack) {
    // Render count before the dialog opens. The fixture starts from the default record, which is
    // why Cancel is later expected to bring outlineLevel back to 4.
    const unsigned rendersAtOpen = PreviewRenderCount();
    unsigned rendersAfterMove = 0;
    DialogScript script;
    script
        .Then(kTitle,
              [&](HWND dialog) {
                  ValidateRect(window_, nullptr);
                  HWND trackbar = GetDlgItem(dialog, IDC_OS_OUTLINE_LEVEL);
                  // TBM_SETPOS moves the thumb without notifying the parent, so the WM_HSCROLL a
                  // drag would produce is sent by hand; thumb and message both carry 117.
                  SendMessageW(trackbar, TBM_SETPOS, TRUE, 117);
                  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 117),
                               (LPARAM)trackbar);
                  EXPECT_EQ(Live().outlineLevel, 117);
                  // The shadow level keeps its default of 50: moving one trackbar touches only its
                  // own field.
                  EXPECT_EQ(Live().shadowLevel, 50);
                  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_OS_OUTLINE_LEVEL_LABEL)), L"117");
                  EXPECT_TRUE(RedrawPendingAt(window_, FarCorner(window_)));
              })
        .Then(kTitle, [&](HWND dialog) {
            // The modal loop has painted the main window by now.
            rendersAfterMove = PreviewRenderCount();
            // Validated again, so the check below sees only what Cancel invalidates. Putting 117
            // back to 4 is a change, so unlike the first test a redraw is asked for.
            ValidateRect(window_, nullptr);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            EXPECT_TRUE(RedrawPendingAt(window_, FarCorner(window_)));
        });
    ASSERT_TRUE(Open(script));
    // Greater, not equal: the move led to at least one render while the dialog was open.
    EXPECT_GT(rendersAfterMove, rendersAtOpen);
    EXPECT_EQ(Live().outlineLevel, 4);
    // The whole record equals the defaults again, random colors included.
    EXPECT_TRUE(Live() == kLoadOutlineShadowSettings);
}

TEST_F(OutlineShadowDialogTest, EachControlWritesItsFieldAndOkKeepsTheEdits) {
    // Cancels any Color chooser that opens during the test; a count of zero at the end proves that
    // no radio button or box opened one.
    ModalCloser chooserWatch(kChooser, IDCANCEL);
    // From the defaults: a radio button ends up checked, a box checked when
    // its flag ends up set.
    struct Case {
        int control;
        std::function<bool(const OutlineShadowSettings&)> holds;
        bool checked;
    };
    // Clicked in this order on the default record. The expectations also show the defaults: the
    // grouping boxes start unchecked and the smoothing and before-blur boxes checked, so one click
    // sets the first to 1 and clears the others to 0.
    const Case cases[] = {
        {IDC_OS_BACKGROUND_WHITE, [](const auto& s) { return s.backgroundKind == kChoiceWhite; },
         true},
        // Custom by its radio button only sets the kind: no chooser.
        {IDC_OS_BACKGROUND_CUSTOM, [](const auto& s) { return s.backgroundKind == kChoiceCustom; },
         true},
        {IDC_OS_OUTLINE_NONE, [](const auto& s) { return s.outlineKind == kChoiceOriginal; }, true},
        {IDC_OS_OUTLINE_PALE, [](const auto& s) { return s.outlineKind == kChoiceRandomPale; },
         true},
        {IDC_OS_SHADOW_WHITE, [](const auto& s) { return s.shadowKind == kChoiceWhite; }, true},
        {IDC_OS_SHADOW_VIVID, [](const auto& s) { return s.shadowKind == kChoiceRandomVivid; },
         true},
        {IDC_OS_SHADOW_PALE, [](const auto& s) { return s.shadowKind == kChoiceRandomPale; }, true},
        {IDC_OS_OUTLINE_GROUPING, [](const auto& s) { return s.outlineGrouping == 1; }, true},
        {IDC_OS_OUTLINE_SMOOTHING, [](const auto& s) { return s.outlineSmoothing == 0; }, false},
        {IDC_OS_OUTLINE_BEFORE_BLUR, [](const auto& s) { return s.outlineBeforeBlur == 0; }, false},
        {IDC_OS_SHADOW_GROUPING, [](const auto& s) { return s.shadowGrouping == 1; }, true},
        {IDC_OS_SHADOW_SMOOTHING, [](const auto& s) { return s.shadowSmoothing == 0; }, false},
        {IDC_OS_SHADOW_BEFORE_BLUR, [](const auto& s) { return s.shadowBeforeBlur == 0; }, false},
        {IDC_OS_OUTLINE_UNDER_SHADOW, [](const auto& s) { return s.outlineUnderShadow == 1; },
         true},
        {IDC_OS_SHADOW_TAKES_OUTLINE, [](const auto& s) { return s.shadowTakesOutlineColor == 1; },
         true},
    };
    OutlineShadowSettings afterClicks{};
    DialogScript script;
    script
        .Then(kTitle,
              [&](HWND dialog) {
                  for (const Case& c : cases) {
                      // The marker is put back before each click, so the check below sees new
                      // random colors drawn by this click alone; a drawn color can never equal a
                      // marker.
                      Live().backgroundRandomColor = kMarkerRandom[0];
                      Click(dialog, c.control);
                      EXPECT_TRUE(c.holds(Live())) << c.control;
                      EXPECT_EQ(IsChecked(dialog, c.control), c.checked) << c.control;
                      // Every change draws new random colors.
                      EXPECT_NE(Live().backgroundRandomColor, kMarkerRandom[0]) << c.control;
                  }
                  // Flags flip back with a second click, boxes with them.
                  Click(dialog, IDC_OS_OUTLINE_UNDER_SHADOW);
                  EXPECT_EQ(Live().outlineUnderShadow, 0);
                  EXPECT_FALSE(IsChecked(dialog, IDC_OS_OUTLINE_UNDER_SHADOW));
                  // Snapshot after all the clicks; OK must leave exactly this record.
                  afterClicks = Live();
              })
        .Then(kTitle, [&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
    ASSERT_TRUE(Open(script));
    EXPECT_EQ(result_, IDOK);
    EXPECT_EQ(chooserWatch.ClosedCount(), 0);
    EXPECT_TRUE(Live() == afterClicks);
    // Confirming this dialog on its own leaves the output's special effect at None.
    EXPECT_EQ(LiveSettings().output.specialEffect, kSpecialNone);
}

TEST_F(OutlineShadowDialogTest, ResetGivesTheDefaultsAndKeepsTheRandomColors) {
    Live() = Unusual();
    DialogScript script;
    script.Then(kTitle, [&](HWND dialog) {
        Click(dialog, IDC_OS_RESET);
        // Reset's result must match the defaults in every field except the three random colors,
        // which are copied from the record as it now stands.
        OutlineShadowSettings expected = kLoadOutlineShadowSettings;
        // Reset itself keeps the random colors; the change then draws new ones.
        expected.backgroundRandomColor = Live().backgroundRandomColor;
        expected.outlineRandomColor = Live().outlineRandomColor;
        expected.shadowRandomColor = Live().shadowRandomColor;
        EXPECT_TRUE(Live() == expected);
        // Default colors are background 0xFFFFFF and outline 0, even though the default kinds are
        // Original and Black, not Custom.
        EXPECT_EQ(Live().backgroundColor, 0xFFFFFFu);
        EXPECT_EQ(Live().outlineColor, 0u);
        // The controls are checked as well as the record: Reset must refresh every radio button,
        // box, trackbar and label.
        for (int on : {IDC_OS_BACKGROUND_ORIGINAL, IDC_OS_OUTLINE_BLACK, IDC_OS_SHADOW_BLACK,
                       IDC_OS_OUTLINE_SMOOTHING, IDC_OS_OUTLINE_BEFORE_BLUR,
                       IDC_OS_SHADOW_SMOOTHING, IDC_OS_SHADOW_BEFORE_BLUR})
            EXPECT_TRUE(IsChecked(dialog, on)) << on;
        for (int off : {IDC_OS_BACKGROUND_PALE, IDC_OS_OUTLINE_WHITE, IDC_OS_SHADOW_VIVID,
                        IDC_OS_OUTLINE_GROUPING, IDC_OS_SHADOW_GROUPING,
                        IDC_OS_OUTLINE_UNDER_SHADOW, IDC_OS_SHADOW_TAKES_OUTLINE})
            EXPECT_FALSE(IsChecked(dialog, off)) << off;
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OS_OUTLINE_LEVEL, TBM_GETPOS, 0, 0), 4);
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OS_SHADOW_LEVEL, TBM_GETPOS, 0, 0), 50);
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_OS_OUTLINE_LEVEL_LABEL)), L"4");
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_OS_SHADOW_LEVEL_LABEL)), L"50");
        // Cancel after Reset must bring back the whole Unusual record, random colors included:
        // Cancel restores the record as it was at open, not the defaults.
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_TRUE(Open(script));
    EXPECT_TRUE(Live() == Unusual());
}

TEST_F(OutlineShadowDialogTest, SwatchClicksPickCustomColorsWithTheDialogsOwnTable) {
    // The outline starts as Black with a custom color already stored, so a swatch click has to
    // switch the kind to Custom.
    Live().outlineKind = kChoiceBlack;
    Live().outlineColor = 0x123456;
    // Entry 0 of the shared custom-color table before any chooser opens; the check after Open
    // shows that the dialog gave the chooser a table of its own.
    const COLORREF menuEntry0 = CustomColorTable()[0];
    DialogScript script;
    script
        .Then(kTitle,
              [&](HWND dialog) {
                  // Outside the swatches: nothing happens.
                  const OutlineShadowSettings before = Live();
                  // Sent, not posted: client point (3,3) lies outside every swatch, and the record
                  // must stay as it was.
                  SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                  EXPECT_TRUE(Live() == before);
                  // Posted rather than sent, so this step can return while the chooser the click
                  // opens is still up, and the next step can answer it.
                  PostClickAt(dialog, ControlCenter(dialog, IDC_OS_OUTLINE_SWATCH));
              })
        .Then(kChooser, [&](HWND chooser) { SendMessageW(chooser, WM_COMMAND, IDCANCEL, 0); })
        .Then(kTitle,
              [&](HWND dialog) {
                  // Canceled: Custom all the same, with the old color.
                  EXPECT_EQ(Live().outlineKind, kChoiceCustom);
                  EXPECT_EQ(Live().outlineColor, 0x123456u);
                  EXPECT_TRUE(IsChecked(dialog, IDC_OS_OUTLINE_CUSTOM));
                  EXPECT_FALSE(IsChecked(dialog, IDC_OS_OUTLINE_BLACK));
                  // The corner of the frame counts as on it.
                  RECT frame;
                  // The top-left corner of the shadow swatch in screen coordinates, converted into
                  // dialog client coordinates for the click.
                  GetWindowRect(GetDlgItem(dialog, IDC_OS_SHADOW_SWATCH), &frame);
                  POINT corner{frame.left, frame.top};
                  ScreenToClient(dialog, &corner);
                  PostClickAt(dialog, corner);
              })
        .Then(kChooser, [&](HWND chooser) { PickColorInChooser(chooser, RGB(10, 20, 30)); })
        .Then(kTitle, [&](HWND dialog) {
            EXPECT_EQ(Live().shadowKind, kChoiceCustom);
            // RGB(10, 20, 30) packs red into the low byte, 0x1E140A, and the record keeps that
            // value unchanged.
            EXPECT_EQ(Live().shadowColor, (PackedColor)RGB(10, 20, 30));
            EXPECT_TRUE(IsChecked(dialog, IDC_OS_SHADOW_CUSTOM));
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(Open(script));
    // The menu's table was not the one offered.
    EXPECT_EQ(CustomColorTable()[0], menuEntry0);
}

TEST_F(OutlineShadowDialogTest, ScreenshotShowsTheSwatchesInTheirCustomColors) {
    // Three distinct custom colors; each is read back from its swatch in the capture, while the
    // kinds stay at their defaults.
    Live().backgroundColor = 0x3060C0;
    Live().outlineColor = 0x20A040;
    Live().shadowColor = 0xC04080;  // shown although the shadow is Black
    DialogScript script;
    // Repaint in one step and capture in the next, so the dialog and the main window have painted
    // in between.
    script.Then(kTitle, [&](HWND dialog) { RepaintForCapture(window_, dialog); })
        .Then(kTitle, [&](HWND dialog) {
            ScreenShot shot = CaptureOverMainWindow(window_, dialog);
            SaveArtifact(shot, "outline_shadow_dialog");
            // The captured color is compared with the packed value set above.
            EXPECT_EQ(ColorAtControl(shot, dialog, IDC_OS_BACKGROUND_SWATCH), 0x3060C0u);
            EXPECT_EQ(ColorAtControl(shot, dialog, IDC_OS_OUTLINE_SWATCH), 0x20A040u);
            EXPECT_EQ(ColorAtControl(shot, dialog, IDC_OS_SHADOW_SWATCH), 0xC04080u);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(Open(script));
}

TEST_F(OutlineShadowDialogTest, JapaneseTemplateHasTheSameControls) {
    // Controls listed from the English template; the Japanese template must give an equal list
    // under ==.
    auto english = ControlsOfTemplate(window_, IDD_OUTLINE_SHADOW);
    EXPECT_EQ(english.size(), 36u);  // all but the group boxes and one label
    EXPECT_EQ(ControlsOfTemplate(window_, IDD_OUTLINE_SHADOW_JA), english);
}

}  // namespace
