// The Outline & Shadow dialog: edits the live outline-and-shadow settings in
// place, so the preview behind it follows every click; OK keeps the edits,
// Cancel puts back what was in force when the dialog opened.
//
// Every message is handled the same way: the procedure copies the live
// record first and compares afterwards. When a message changed anything,
// new random colors are drawn, the radio buttons and level labels follow
// the record, and both the dialog (its swatches) and the preview are
// redrawn. Handlers therefore only write fields.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>

#include "effects/random_colors.h"
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/color_swatch_win.h"
#include "ui/dialogs_win.h"
#include "ui/menu_win.h"
#include "ui/win_handles_win.h"

namespace {

using Settings = OutlineShadowSettings;

// The six buttons of a layer's color group, in ColorChoice order.
struct KindGroup {
    int32_t Settings::*kind;
    int buttons[kColorChoiceCount];
};
const KindGroup kKindGroups[] = {
    {&Settings::backgroundKind,
     {IDC_OS_BACKGROUND_ORIGINAL, IDC_OS_BACKGROUND_WHITE, IDC_OS_BACKGROUND_BLACK,
      IDC_OS_BACKGROUND_CUSTOM, IDC_OS_BACKGROUND_VIVID, IDC_OS_BACKGROUND_PALE}},
    {&Settings::outlineKind,
     {IDC_OS_OUTLINE_NONE, IDC_OS_OUTLINE_WHITE, IDC_OS_OUTLINE_BLACK, IDC_OS_OUTLINE_CUSTOM,
      IDC_OS_OUTLINE_VIVID, IDC_OS_OUTLINE_PALE}},
    {&Settings::shadowKind,
     {IDC_OS_SHADOW_NONE, IDC_OS_SHADOW_WHITE, IDC_OS_SHADOW_BLACK, IDC_OS_SHADOW_CUSTOM,
      IDC_OS_SHADOW_VIVID, IDC_OS_SHADOW_PALE}},
};

struct FlagBox {
    int box;
    uint8_t Settings::*flag;
};
const FlagBox kFlagBoxes[] = {
    {IDC_OS_OUTLINE_UNDER_SHADOW, &Settings::outlineUnderShadow},
    {IDC_OS_SHADOW_TAKES_OUTLINE, &Settings::shadowTakesOutlineColor},
    {IDC_OS_OUTLINE_GROUPING, &Settings::outlineGrouping},
    {IDC_OS_OUTLINE_SMOOTHING, &Settings::outlineSmoothing},
    {IDC_OS_OUTLINE_BEFORE_BLUR, &Settings::outlineBeforeBlur},
    {IDC_OS_SHADOW_GROUPING, &Settings::shadowGrouping},
    {IDC_OS_SHADOW_SMOOTHING, &Settings::shadowSmoothing},
    {IDC_OS_SHADOW_BEFORE_BLUR, &Settings::shadowBeforeBlur},
};

struct LevelControls {
    int trackbar;
    int label;
    int32_t Settings::*level;
};
const LevelControls kLevels[] = {
    {IDC_OS_OUTLINE_LEVEL, IDC_OS_OUTLINE_LEVEL_LABEL, &Settings::outlineLevel},
    {IDC_OS_SHADOW_LEVEL, IDC_OS_SHADOW_LEVEL_LABEL, &Settings::shadowLevel},
};

// The swatches, in the order a click is tested, with the custom color each
// shows and the kind a click on it selects.
struct Swatch {
    int frame;
    PackedColor Settings::*color;
    int32_t Settings::*kind;
};
const Swatch kSwatches[] = {
    {IDC_OS_BACKGROUND_SWATCH, &Settings::backgroundColor, &Settings::backgroundKind},
    {IDC_OS_OUTLINE_SWATCH, &Settings::outlineColor, &Settings::outlineKind},
    {IDC_OS_SHADOW_SWATCH, &Settings::shadowColor, &Settings::shadowKind},
};

// The dialog's own custom colors for the chooser, kept for the life of the
// process; they start as the menu's do but are not shared with it.
CustomColors g_swatchCustomColors;

// What was in force when the dialog last opened.
Settings g_openingCopy = kLoadOutlineShadowSettings;

Settings& Live() { return LiveSettings().outlineShadow; }

// Trackbars and check boxes from the record.
void RefreshControls(HWND dialog) {
    const Settings& s = Live();
    for (const LevelControls& l : kLevels) {
        HWND trackbar = GetDlgItem(dialog, l.trackbar);
        SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(trackbar, TBM_SETRANGEMAX, FALSE, 255);
        SendMessageW(trackbar, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(trackbar, TBM_SETPOS, TRUE, s.*l.level);
    }
    for (const FlagBox& f : kFlagBoxes)
        CheckDlgButton(dialog, f.box, s.*f.flag ? BST_CHECKED : BST_UNCHECKED);
}

void RefreshRadios(HWND dialog) {
    const Settings& s = Live();
    for (const KindGroup& g : kKindGroups) {
        for (int button : g.buttons) CheckDlgButton(dialog, button, BST_UNCHECKED);
        int32_t kind = s.*g.kind;
        // A kind that no button stands for shows as the group's first button.
        if (kind < 0 || kind >= kColorChoiceCount) kind = 0;
        CheckDlgButton(dialog, g.buttons[kind], BST_CHECKED);
    }
}

void RefreshLabels(HWND dialog) {
    for (const LevelControls& l : kLevels) {
        wchar_t text[16];
        swprintf(text, 16, L"%d", (int)(Live().*l.level));
        SetDlgItemTextW(dialog, l.label, text);
    }
}

void PaintSwatches(HWND dialog) {
    ScopedPaint paint(dialog);
    for (const Swatch& swatch : kSwatches)
        DrawSwatch(dialog, paint.Get(), swatch.frame, Live().*swatch.color);
}

// A click on a swatch picks its layer's custom color and selects Custom,
// also when the chooser is canceled (the color then stays as it was).
void ClickSwatch(HWND dialog, LPARAM position) {
    for (const Swatch& swatch : kSwatches) {
        if (!ClickOnControl(dialog, swatch.frame, position)) continue;
        ChooseColorWithTable(dialog, &(Live().*swatch.color), g_swatchCustomColors.colors);
        Live().*swatch.kind = kChoiceCustom;
        return;
    }
}

// A command from a radio button, check box or trackbar writes its field.
// Check boxes flip their flag: each click flips the automatic box too, so
// the two stay in step.
void ApplyControl(HWND dialog, int control) {
    Settings& s = Live();
    for (const KindGroup& g : kKindGroups)
        for (int kind = 0; kind < kColorChoiceCount; kind++)
            if (g.buttons[kind] == control) {
                s.*g.kind = kind;
                return;
            }
    for (const FlagBox& f : kFlagBoxes)
        if (f.box == control) {
            s.*f.flag = s.*f.flag ? 0 : 1;
            return;
        }
    for (const LevelControls& l : kLevels)
        if (l.trackbar == control) {
            s.*l.level = (int32_t)SendDlgItemMessageW(dialog, l.trackbar, TBM_GETPOS, 0, 0);
            return;
        }
}

INT_PTR CALLBACK OutlineShadowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Per message, not shared: the color chooser runs its own loop inside a
    // click, and the messages it dispatches here must not disturb the copy
    // the click compares with.
    const Settings before = Live();
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        g_openingCopy = Live();
        RefreshControls(dialog);
        RefreshRadios(dialog);
        RefreshLabels(dialog);
        result = TRUE;
        break;
    case WM_PAINT:
        PaintSwatches(dialog);
        result = TRUE;
        break;
    case WM_HSCROLL:
        // Both levels are read whichever trackbar moved.
        for (const LevelControls& l : kLevels)
            Live().*l.level = (int32_t)SendDlgItemMessageW(dialog, l.trackbar, TBM_GETPOS, 0, 0);
        RefreshLabels(dialog);
        break;
    case WM_LBUTTONDOWN:
        ClickSwatch(dialog, lParam);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            if (!(Live() == g_openingCopy)) {
                Live() = g_openingCopy;
                RedrawPreview();
            }
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_OS_RESET:
            ResetOutlineShadowSettings(&Live());
            RefreshControls(dialog);
            break;
        default:
            ApplyControl(dialog, LOWORD(wParam));
            break;
        }
        break;
    }
    if (!(Live() == before)) {
        PickRandomColors(&Live(), (uint32_t)GetTickCount());
        RefreshRadios(dialog);
        RefreshLabels(dialog);
        InvalidateRect(dialog, nullptr, FALSE);
        RedrawPreview();
    }
    return result;
}

}  // namespace

INT_PTR ShowOutlineShadowDialog(HWND owner) {
    return DialogBoxParamW(Ui().instance, MAKEINTRESOURCEW(IDD_OUTLINE_SHADOW), owner,
                           OutlineShadowProc, 0);
}
