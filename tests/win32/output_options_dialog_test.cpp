// The Output Options dialog, opened by the main window's Options command and
// driven by its lists, buttons and swatches: the live record follows each
// choice, the preview only for choices that show in it, the color chooser
// paths, Reset, OK and Cancel (the outline-and-shadow settings included).
#include <windows.h>
#include <commctrl.h>

#include "resources/resource_ids.h"
#include "tests/win32/dialog_script_win.h"
#include "tests/win32/ui_harness_win.h"
#include "ui/app_state_win.h"
#include "ui/menu_win.h"
#include "ui/preview_win.h"

namespace {

// Tests of the Output Options dialog, opened by sending IDM_OPTIONS to the main window, so the
// dialog runs inside that call. A DialogScript chains steps by window title: the options dialog,
// the nested Outline & Shadow dialog and the color chooser. Live() is the output part of the live
// settings, which the dialog edits as each list changes. Tests seed it, pick items with
// ChooseItem, then check the record, the controls, whether the preview redraws and the main menu's
// marks after OK or Cancel.
const wchar_t kTitle[] = L"Output Options";
// Title of the nested dialog that opens when Outline & Shadow is chosen in the special effects
// list.
const wchar_t kOutlineTitle[] = L"Outline & Shadow";
const wchar_t kChooser[] = L"Color";

// The lists from top to bottom.
const int kLists[] = {IDC_OPT_SCALE,          IDC_OPT_COLOR_MODE,         IDC_OPT_CONTRAST,
                      IDC_OPT_BLUR,           IDC_OPT_ROTATION,           IDC_OPT_VIGNETTE_COLOR,
                      IDC_OPT_VIGNETTE_SHAPE, IDC_OPT_VIGNETTE_THICKNESS, IDC_OPT_QUALITY,
                      IDC_OPT_SPECIAL_EFFECT};

// Selected text of each list in kLists order, so an expected vector reads top to bottom; for
// example, element 8 is the quality list.
std::vector<std::wstring> ShownChoices(HWND dialog) {
    std::vector<std::wstring> shown;
    for (int list : kLists) shown.push_back(SelectedText(dialog, list));
    return shown;
}

// The color at the middle of a menu item's checked image.
COLORREF MenuSwatchColor(HWND window, UINT item) {
    // Only the item's check-mark bitmaps are requested, found by command id. Returns CLR_INVALID
    // when the item is missing or has no checked bitmap.
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_CHECKMARKS;
    if (!GetMenuItemInfoW(GetMenu(window), item, FALSE, &mii) || !mii.hbmpChecked)
        return CLR_INVALID;
    // The bitmap is selected into a memory DC compatible with the screen, so GetPixel can read
    // from it.
    ScopedWindowDC screen(nullptr);
    ScopedMemoryDC memory(screen.Get());
    ScopedSelect use(memory.Get(), mii.hbmpChecked);
    // The mask keeps only the three color bytes, for comparison with packed colors.
    return GetPixel(memory.Get(), 8, 8) & 0xFFFFFF;
}

// Fixture over the main window. Open keeps no result, since the dialog runs inside the menu
// command; tests judge OK or Cancel by the record instead.
class OutputOptionsDialogTest : public DialogOverMainWindowTest {
protected:
    OutputOptions& Live() { return LiveSettings().output; }
    bool Open(DialogScript& script) {
        return script.Run([&] { SendMessageW(window_, WM_COMMAND, IDM_OPTIONS, 0); });
    }
};

TEST_F(OutputOptionsDialogTest, ListsShowTheRecordAndCancelRestoresEverything) {
    Live().colorMode = kColorSepia2;
    Live().vignetteOn = 1;
    Live().vignetteColor = 0x336699;
    Live().qualityIndex = 9;
    // The whole settings record, outline-and-shadow part included, so the check after Cancel also
    // covers the edits made in the nested dialog.
    const EffectSettings opening = LiveSettings();
    DialogScript script;
    script
        .Then(kTitle,
              [&](HWND dialog) {
                  // 17 color modes and 10 quality levels in the lists.
                  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OPT_COLOR_MODE, CB_GETCOUNT, 0, 0), 17);
                  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OPT_QUALITY, CB_GETCOUNT, 0, 0), 10);
                  // Vignette color reads Custom because 0x336699, with the vignette on, is neither
                  // black nor white; the other lists show the seeded record.
                  EXPECT_EQ(
                      ShownChoices(dialog),
                      (std::vector<std::wstring>{L"1/2", L"Sepia x2", L"Original", L"None", L"None",
                                                 L"Custom", L"Frame", L"Medium", L"10", L"None"}));
                  // Each choice goes into the record at once, before OK; for example, vignette
                  // color item 1 gives 0xFFFFFF.
                  ChooseItem(dialog, IDC_OPT_SCALE, 0);
                  ChooseItem(dialog, IDC_OPT_CONTRAST, 4);
                  ChooseItem(dialog, IDC_OPT_BLUR, 5);
                  ChooseItem(dialog, IDC_OPT_ROTATION, 3);
                  ChooseItem(dialog, IDC_OPT_VIGNETTE_COLOR, 1);
                  ChooseItem(dialog, IDC_OPT_VIGNETTE_SHAPE, 2);
                  ChooseItem(dialog, IDC_OPT_VIGNETTE_THICKNESS, 0);
                  ChooseItem(dialog, IDC_OPT_QUALITY, 4);
                  EXPECT_EQ(Live().scaleIndex, 0);
                  EXPECT_EQ(Live().contrast, kContrastLevel3);
                  EXPECT_EQ(Live().blur, kBlurStrong);
                  EXPECT_EQ(Live().rotation, kRotate180);
                  EXPECT_EQ(Live().vignetteColor, 0xFFFFFFu);
                  EXPECT_EQ(Live().vignetteShape, kVignetteInnerEllipse);
                  EXPECT_EQ(Live().vignetteThickness, kVignetteThin);
                  EXPECT_EQ(Live().qualityIndex, 4);
                  // Outline & Shadow opens its dialog at once, owned by this one.
                  ChooseItem(dialog, IDC_OPT_SPECIAL_EFFECT, 1, true);
              })
        .Then(kOutlineTitle,
              [&](HWND outline) {
                  // The nested dialog is owned by the options dialog, not by the main window.
                  EXPECT_EQ(GetWindow(outline, GW_OWNER), FindWindowW(nullptr, kTitle));
                  Click(outline, IDC_OS_SHADOW_WHITE);
                  Click(outline, IDC_OS_OUTLINE_GROUPING);
                  // OK in the nested dialog keeps its edits in the record, and the outer dialog
                  // has already set the special effect to Outline & Shadow.
                  SendMessageW(outline, WM_COMMAND, IDOK, 0);
              })
        .Then(kTitle, [&](HWND dialog) {
            EXPECT_EQ(Live().specialEffect, kSpecialOutlineShadow);
            EXPECT_EQ(LiveSettings().outlineShadow.shadowKind, kChoiceWhite);
            EXPECT_EQ(LiveSettings().outlineShadow.outlineGrouping, 1);
            // Esc while a changed list has the focus: the list reports
            // losing it as the dialog goes away, after the restore.
            SetFocus(GetDlgItem(dialog, IDC_OPT_SCALE));
            // Cancel must also undo the edits confirmed in the nested dialog: the check after Open
            // compares the whole settings with the snapshot.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    ASSERT_TRUE(Open(script));
    EXPECT_TRUE(LiveSettings() == opening);
    // The main window's marks follow the restored record.
    EXPECT_TRUE(Checked(IDM_SCALE_1_2));
    EXPECT_TRUE(Checked(IDM_EFFECT_NONE));
}

TEST_F(OutputOptionsDialogTest, VignetteNoneDisablesShapeAndThicknessKeepingTheirChoices) {
    Live().vignetteOn = 1;
    // Color 0 with the vignette on shows as Black.
    Live().vignetteColor = 0;
    Live().vignetteShape = kVignetteOuterEllipse;
    Live().vignetteThickness = kVignetteThick;
    DialogScript script;
    script.Then(kTitle, [&](HWND dialog) {
        HWND shape = GetDlgItem(dialog, IDC_OPT_VIGNETTE_SHAPE);
        HWND thickness = GetDlgItem(dialog, IDC_OPT_VIGNETTE_THICKNESS);
        EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_COLOR), L"Black");
        EXPECT_TRUE(IsWindowEnabled(shape));

        // Item 0 is None. It turns the vignette off but keeps color 0, and shape and thickness
        // keep their choices while disabled.
        ChooseItem(dialog, IDC_OPT_VIGNETTE_COLOR, 0);
        EXPECT_EQ(Live().vignetteOn, 0);
        EXPECT_EQ(Live().vignetteColor, 0u);
        EXPECT_FALSE(IsWindowEnabled(shape));
        EXPECT_FALSE(IsWindowEnabled(thickness));
        EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_SHAPE), L"Outer Ellipse");
        EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_THICKNESS), L"Thick");

        // Item 1 is White. It sets the color and turns the vignette on, enabling both lists again
        // with their old choices.
        ChooseItem(dialog, IDC_OPT_VIGNETTE_COLOR, 1);
        EXPECT_EQ(Live().vignetteOn, 1);
        EXPECT_EQ(Live().vignetteColor, 0xFFFFFFu);
        EXPECT_TRUE(IsWindowEnabled(shape));
        EXPECT_TRUE(IsWindowEnabled(thickness));
        EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_SHAPE), L"Outer Ellipse");
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(Open(script));
    // OK keeps the vignette on.
    EXPECT_EQ(Live().vignetteOn, 1);
}

TEST_F(OutputOptionsDialogTest, ChooserPathsForCustomVignetteAndMonoColor) {
    Live().vignetteOn = 0;
    Live().vignetteColor = 0xFFFFFF;
    Live().monoColor = 0xFF0000;
    DialogScript script;
    script
        // Custom with the chooser canceled while the color is still white:
        // the vignette is on and the list shows White again.
        .Then(kTitle, [&](HWND dialog) { ChooseItem(dialog, IDC_OPT_VIGNETTE_COLOR, 3, true); })
        .Then(kChooser, [&](HWND chooser) { SendMessageW(chooser, WM_COMMAND, IDCANCEL, 0); })
        .Then(kTitle,
              [&](HWND dialog) {
                  // After the chooser is canceled, the vignette is on.
                  EXPECT_EQ(Live().vignetteOn, 1);
                  EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_COLOR), L"White");
                  ChooseItem(dialog, IDC_OPT_VIGNETTE_COLOR, 3, true);
              })
        // Custom and pure black picked: the list shows Black.
        .Then(kChooser, [&](HWND chooser) { PickColorInChooser(chooser, RGB(0, 0, 0)); })
        .Then(kTitle,
              [&](HWND dialog) {
                  // Black picked: color 0 is matched to the Black item instead of Custom.
                  EXPECT_EQ(Live().vignetteColor, 0u);
                  EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_COLOR), L"Black");
                  // Clicking the empty frame left of the color modes switches
                  // to Mono Color before the chooser opens.
                  PostClickAt(dialog, ControlCenter(dialog, IDC_OPT_MONO_SWATCH));
              })
        .Then(kChooser,
              [&](HWND chooser) {
                  // The color mode has already switched to Mono Color when the chooser appears,
                  // before any color is picked.
                  EXPECT_EQ(Live().colorMode, kColorMonoColor);
                  // Offered as the first custom color of the shared table.
                  EXPECT_EQ(CustomColorTable()[0], 0xFF0000u);
                  // Unlike the Outline & Shadow swatches, this chooser gets the shared table,
                  // seeded with the current mono color 0xFF0000.
                  PickColorInChooser(chooser, RGB(0x10, 0x20, 0x30));
              })
        .Then(kTitle, [&](HWND dialog) {
            // RGB(0x10, 0x20, 0x30) packs as 0x302010, with red in the low byte.
            EXPECT_EQ(Live().monoColor, 0x302010u);
            EXPECT_EQ(SelectedText(dialog, IDC_OPT_COLOR_MODE), L"Mono Color");
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(Open(script));
    // The menu's swatch of Mono color shows the color picked in the dialog.
    EXPECT_TRUE(Checked(IDM_COLOR_MONO));
    // The menu item's checked bitmap is redrawn with the new mono color.
    EXPECT_EQ(MenuSwatchColor(window_, IDM_COLOR_MONO), 0x302010u);
}

TEST_F(OutputOptionsDialogTest, ResetShowsTheDefaultsKeepsTheColorsAndStaysOpen) {
    // Main-menu commands set non-default choices before the dialog opens, so Reset has something
    // to undo.
    for (UINT command : {IDM_SCALE_1_8, IDM_COLOR_NEGATIVE, IDM_CONTRAST_AUTO, IDM_BLUR_LIGHT,
                         IDM_ROTATE_CCW, IDM_VIGNETTE_THICK, IDM_QUALITY_30})
        SendMessageW(window_, WM_COMMAND, command, 0);
    Live().vignetteOn = 1;
    Live().vignetteColor = 0x654321;
    Live().vignetteShape = kVignetteInnerEllipse;
    Live().monoColor = 0x123456;
    Live().specialEffect = kSpecialOutlineShadow;
    DialogScript script;
    script
        .Then(kTitle,
              [&](HWND dialog) {
                  // Reset refreshes the lists and the record but does not close the dialog.
                  Click(dialog, IDC_OPT_RESET);
                  EXPECT_TRUE(IsWindowVisible(dialog));
                  // Vignette color shows None because Reset turns the vignette off while keeping
                  // its color. The special effect shows None although the record held Outline &
                  // Shadow, and quality is back to 100.
                  EXPECT_EQ(
                      ShownChoices(dialog),
                      (std::vector<std::wstring>{L"1/2", L"Original", L"Original", L"None", L"None",
                                                 L"None", L"Frame", L"Medium", L"100", L"None"}));
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_OPT_VIGNETTE_SHAPE)));
                  // Both colors survive Reset: the vignette color 0x654321 and the mono color
                  // 0x123456 stay in the record.
                  EXPECT_EQ(Live().vignetteColor, 0x654321u);
                  EXPECT_EQ(Live().monoColor, 0x123456u);
              })
        .Then(kTitle,
              [&](HWND dialog) {
                  // Vignette off: its swatch is the bare frame again.
                  ScreenShot shot = CaptureOverMainWindow(window_, dialog);
                  // Checked as not equal rather than against a color: with the vignette off, the
                  // swatch does not show the vignette color.
                  EXPECT_NE(ColorAtControl(shot, dialog, IDC_OPT_VIGNETTE_SWATCH), 0x654321u);
                  // Custom again starts from the color kept.
                  ChooseItem(dialog, IDC_OPT_VIGNETTE_COLOR, 3, true);
              })
        .Then(kChooser, [&](HWND chooser) { SendMessageW(chooser, WM_COMMAND, IDCANCEL, 0); })
        .Then(kTitle, [&](HWND dialog) {
            // Chooser canceled with a kept color that is neither black nor white: the list stays
            // at Custom and the color is unchanged, unlike the white case in the chooser test.
            EXPECT_EQ(SelectedText(dialog, IDC_OPT_VIGNETTE_COLOR), L"Custom");
            EXPECT_EQ(Live().vignetteColor, 0x654321u);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(Open(script));
}

TEST_F(OutputOptionsDialogTest, OnlyChoicesThatShowRedrawThePreview) {
    // The same point of the main window is tested for a pending redraw throughout.
    const POINT corner = FarCorner(window_);
    unsigned renders = 0;
    DialogScript script;
    script
        .Then(kTitle,
              [&](HWND dialog) {
                  // Baseline taken once the dialog is up, after any render at open.
                  renders = PreviewRenderCount();
                  ValidateRect(window_, nullptr);
                  // Scale and quality do not show in the preview, so choosing them leaves the main
                  // window validated.
                  ChooseItem(dialog, IDC_OPT_SCALE, 3);
                  ChooseItem(dialog, IDC_OPT_QUALITY, 7);
                  EXPECT_EQ(Live().scaleIndex, 3);
                  EXPECT_EQ(Live().qualityIndex, 7);
                  EXPECT_FALSE(RedrawPendingAt(window_, corner));
                  // Choosing None in the special effects opens nothing.
                  ChooseItem(dialog, IDC_OPT_SPECIAL_EFFECT, 0);
                  EXPECT_EQ(FindActiveWindow(kOutlineTitle), nullptr);
              })
        .Then(kTitle,
              [&](HWND dialog) {
                  // Checked in a later step, so the modal loop has had its chance to paint; still
                  // no render.
                  EXPECT_EQ(PreviewRenderCount(), renders);
                  // Blur shows in the preview, so choosing it invalidates the main window.
                  ChooseItem(dialog, IDC_OPT_BLUR, 1);
                  EXPECT_TRUE(RedrawPendingAt(window_, corner));
              })
        .Then(kTitle, [&](HWND dialog) {
            // Exactly one render for the blur change.
            EXPECT_EQ(PreviewRenderCount(), renders + 1);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(Open(script));
}

TEST_F(OutputOptionsDialogTest, ScreenshotShowsBothSwatchesInTheirColors) {
    // Mono Color mode and a vignette that is on, so both swatches show their colors.
    Live().colorMode = kColorMonoColor;
    Live().monoColor = 0x2080E0;
    Live().vignetteOn = 1;
    Live().vignetteColor = 0x40C020;
    DialogScript script;
    script.Then(kTitle, [&](HWND dialog) { RepaintForCapture(window_, dialog); })
        .Then(kTitle, [&](HWND dialog) {
            ScreenShot shot = CaptureOverMainWindow(window_, dialog);
            SaveArtifact(shot, "output_options_dialog");
            EXPECT_EQ(ColorAtControl(shot, dialog, IDC_OPT_MONO_SWATCH), 0x2080E0u);
            EXPECT_EQ(ColorAtControl(shot, dialog, IDC_OPT_VIGNETTE_SWATCH), 0x40C020u);
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(Open(script));
}

TEST_F(OutputOptionsDialogTest, JapaneseTemplateHasTheSameControls) {
    // Compared with the Japanese template's list as a whole.
    auto english = ControlsOfTemplate(window_, IDD_OUTPUT_OPTIONS);
    EXPECT_EQ(english.size(), 15u);  // ten lists, two swatches, three buttons
    EXPECT_EQ(ControlsOfTemplate(window_, IDD_OUTPUT_OPTIONS_JA), english);
}

}  // namespace
