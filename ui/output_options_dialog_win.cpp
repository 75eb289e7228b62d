// The Output Options dialog: one drop-down list per output option, editing
// the live record in place so that the preview behind the dialog follows
// each choice. OK keeps the edits, Cancel puts back the whole settings value
// as it was when the dialog opened (the outline-and-shadow settings, which
// the Special Effects list can open, included), Reset applies the defaults
// and leaves the dialog open. Two swatches show the mono color and the
// vignette color; a click on either opens the color chooser.
#include <cwchar>
#include <string>

#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/color_swatch_win.h"
#include "ui/dialogs_win.h"
#include "ui/menu_win.h"
#include "ui/win_handles_win.h"

namespace {

// The lists that hold one field each, by item index. The vignette color
// list stands for two fields and is handled on its own.
struct PlainList {
    int id;
    int32_t OutputOptions::*field;
};
const PlainList kPlainLists[] = {
    {IDC_OPT_SCALE, &OutputOptions::scaleIndex},
    {IDC_OPT_CONTRAST, &OutputOptions::contrast},
    {IDC_OPT_COLOR_MODE, &OutputOptions::colorMode},
    {IDC_OPT_ROTATION, &OutputOptions::rotation},
    {IDC_OPT_BLUR, &OutputOptions::blur},
    {IDC_OPT_VIGNETTE_SHAPE, &OutputOptions::vignetteShape},
    {IDC_OPT_VIGNETTE_THICKNESS, &OutputOptions::vignetteThickness},
    {IDC_OPT_QUALITY, &OutputOptions::qualityIndex},
    {IDC_OPT_SPECIAL_EFFECT, &OutputOptions::specialEffect},
};

struct DialogState {
    EffectSettings openingCopy;
    // Set once OK or Cancel has decided the outcome. A list that still has
    // the focus then reports losing it while the dialog goes away; reading
    // its selection at that point would undo Cancel's restore.
    bool closing = false;
};

OutputOptions& Live() { return LiveSettings().output; }

void AddItem(HWND dialog, int list, int index, const wchar_t* text) {
    SendDlgItemMessageW(dialog, list, CB_INSERTSTRING, (WPARAM)index, (LPARAM)text);
}

template <size_t N>
void AddNames(HWND dialog, int list, const wchar_t* const (&names)[N]) {
    for (size_t i = 0; i < N; i++) AddItem(dialog, list, (int)i, names[i]);
}

void FillLists(HWND dialog) {
    wchar_t text[16];
    for (int i = 0; i < kScaleCount; i++) {
        swprintf(text, 16, L"1/%d", ScaleDivisors[i]);
        AddItem(dialog, IDC_OPT_SCALE, i, text);
    }
    AddNames(dialog, IDC_OPT_CONTRAST, ContrastNames);
    AddNames(dialog, IDC_OPT_COLOR_MODE, ColorModeNames);
    AddNames(dialog, IDC_OPT_ROTATION, RotationNames);
    AddNames(dialog, IDC_OPT_BLUR, BlurNames);
    AddNames(dialog, IDC_OPT_VIGNETTE_COLOR, VignetteColorNames);
    AddNames(dialog, IDC_OPT_VIGNETTE_SHAPE, VignetteShapeNames);
    AddNames(dialog, IDC_OPT_VIGNETTE_THICKNESS, VignetteThicknessNames);
    for (int i = 0; i < kQualityCount; i++) {
        swprintf(text, 16, L"%d", QualityValues[i]);
        AddItem(dialog, IDC_OPT_QUALITY, i, text);
    }
    AddNames(dialog, IDC_OPT_SPECIAL_EFFECT, SpecialEffectNames);
}

// Every list's selection and the enabled state of shape and thickness from
// the live record. A custom pick of pure white or black reads as White or
// Black.
void RefreshControls(HWND dialog) {
    const OutputOptions& o = Live();
    for (const PlainList& list : kPlainLists)
        SendDlgItemMessageW(dialog, list.id, CB_SETCURSEL, (WPARAM)(o.*list.field), 0);
    SendDlgItemMessageW(dialog, IDC_OPT_VIGNETTE_COLOR, CB_SETCURSEL, (WPARAM)GetVignetteColor(o),
                        0);
    EnableWindow(GetDlgItem(dialog, IDC_OPT_VIGNETTE_SHAPE), o.vignetteOn != 0);
    EnableWindow(GetDlgItem(dialog, IDC_OPT_VIGNETTE_THICKNESS), o.vignetteOn != 0);
}

void RepaintDialog(HWND dialog, bool erase) { InvalidateRect(dialog, nullptr, erase); }

void PaintSwatches(HWND dialog) {
    ScopedPaint paint(dialog);
    const OutputOptions& o = Live();
    if (o.vignetteOn) DrawSwatch(dialog, paint.Get(), IDC_OPT_VIGNETTE_SWATCH, o.vignetteColor);
    if (o.colorMode == kColorMonoColor)
        DrawSwatch(dialog, paint.Get(), IDC_OPT_MONO_SWATCH, o.monoColor);
}

// The vignette color list: None, White and Black write the record at once;
// Custom turns the vignette on and, once chosen, asks for the color.
void OnVignetteColorList(HWND dialog, int selection, bool selectionChanged) {
    OutputOptions& o = Live();
    if (selection == kVignetteCustom) {
        o.vignetteOn = 1;
    } else {
        SetVignetteColor(&o, (VignetteColor)selection, o.vignetteColor);
        RefreshControls(dialog);
    }
    if (!selectionChanged) return;
    if (selection == kVignetteCustom) {
        RedrawPreview();
        ChooseOptionColor(dialog, &o.vignetteColor);
        RefreshControls(dialog);
    }
    RepaintDialog(dialog, true);
    RedrawPreview();
}

// A command from one of the lists: the selection goes into the field on
// every notification; a changed selection also redraws what it affects.
void OnList(HWND dialog, int id, int notification) {
    const int selection = (int)SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    // A list with nothing selected leaves its field alone.
    if (selection == CB_ERR) return;
    const bool selectionChanged = notification == CBN_SELCHANGE;
    OutputOptions& o = Live();
    if (id == IDC_OPT_VIGNETTE_COLOR) {
        OnVignetteColorList(dialog, selection, selectionChanged);
        return;
    }
    for (const PlainList& list : kPlainLists)
        if (list.id == id) o.*list.field = selection;
    if (!selectionChanged) return;
    switch (id) {
    case IDC_OPT_SCALE:
    case IDC_OPT_QUALITY:
        break;  // neither shows in the preview
    case IDC_OPT_COLOR_MODE:
        RepaintDialog(dialog, true);
        RedrawPreview();
        if (selection == kColorMonoColor) {
            ChooseOptionColor(dialog, &o.monoColor);
            RefreshControls(dialog);
            RepaintDialog(dialog, true);
            RedrawPreview();
        }
        break;
    case IDC_OPT_SPECIAL_EFFECT:
        RedrawPreview();
        if (selection == kSpecialOutlineShadow) ShowOutlineShadowDialog(dialog);
        break;
    default:
        RedrawPreview();
        break;
    }
}

bool IsList(int id) {
    if (id == IDC_OPT_VIGNETTE_COLOR) return true;
    for (const PlainList& list : kPlainLists)
        if (list.id == id) return true;
    return false;
}

// A click on a swatch selects what it stands for and opens the chooser on
// its color. The two areas are tested independently.
void OnClick(HWND dialog, LPARAM position) {
    OutputOptions& o = Live();
    const struct {
        int frame;
        PackedColor* color;
        void (*select)(OutputOptions&);
    } swatches[] = {
        {IDC_OPT_MONO_SWATCH, &o.monoColor,
         [](OutputOptions& x) { x.colorMode = kColorMonoColor; }},
        {IDC_OPT_VIGNETTE_SWATCH, &o.vignetteColor, [](OutputOptions& x) { x.vignetteOn = 1; }},
    };
    for (const auto& swatch : swatches) {
        if (!ClickOnControl(dialog, swatch.frame, position)) continue;
        swatch.select(o);
        RefreshControls(dialog);
        RedrawPreview();
        ChooseOptionColor(dialog, swatch.color);
        RefreshControls(dialog);
        RedrawPreview();
        RepaintDialog(dialog, false);
    }
}

INT_PTR CALLBACK OutputOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = (DialogState*)lParam;
        SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)state);
        state->openingCopy = LiveSettings();
        FillLists(dialog);
        RefreshControls(dialog);
        return TRUE;
    }
    case WM_PAINT:
        PaintSwatches(dialog);
        return TRUE;
    case WM_LBUTTONDOWN:
        OnClick(dialog, lParam);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        auto* state = (DialogState*)GetWindowLongPtrW(dialog, DWLP_USER);
        if (!state || state->closing) return FALSE;
        if (id == IDOK || id == IDCANCEL) {
            state->closing = true;
            if (id == IDCANCEL) LiveSettings() = state->openingCopy;
            EndDialog(dialog, id);
            return TRUE;
        }
        if (id == IDC_OPT_RESET) {
            ResetOutputOptions(&Live());
            RefreshControls(dialog);
            RepaintDialog(dialog, true);
            RedrawPreview();
            return TRUE;
        }
        if (IsList(id)) OnList(dialog, id, HIWORD(wParam));
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

INT_PTR ShowOutputOptionsDialog(HWND owner) {
    DialogState state{LiveSettings()};
    INT_PTR result = DialogBoxParamW(Ui().instance, MAKEINTRESOURCEW(IDD_OUTPUT_OPTIONS), owner,
                                     OutputOptionsProc, (LPARAM)&state);
    // The menu shows the mono and custom vignette colors as the check marks
    // of their items; the dialog may have changed either, or put them back.
    if (Ui().mainWindow) UpdateSwatchBitmaps(Ui().mainWindow);
    return result;
}
