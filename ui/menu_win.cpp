/*
 * Keeps the main menu's check marks in step with the live output options. Each MarkGroup pairs a
 * settings field with an array of menu identifiers whose index is the stored value.
 * HandleOptionCommand turns a command back into a value with ValueOf, writes it into LiveSettings,
 * and calls RefreshMarkGroup. RefreshMarkGroup asks CheckedItemOf which item to check and clears
 * the rest with CheckOnly. The two color items also run the color chooser over one process-wide
 * custom-color table and rebuild their swatch bitmaps. These bitmaps live in file-level globals
 * from UpdateSwatchBitmaps until DeleteSwatchBitmaps.
 */
#include "ui/menu_win.h"

#include <commdlg.h>

#include <cstring>
#include <vector>

#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/dialogs_win.h"
#include "ui/win_handles_win.h"

namespace {

// Menu items in the order of the values they stand for.
const UINT kScaleItems[] = {IDM_SCALE_1_1, IDM_SCALE_1_2, IDM_SCALE_1_4, IDM_SCALE_1_8};
const UINT kContrastItems[] = {IDM_CONTRAST_ORIGINAL, IDM_CONTRAST_AUTO,   IDM_CONTRAST_LEVEL1,
                               IDM_CONTRAST_LEVEL2,   IDM_CONTRAST_LEVEL3, IDM_CONTRAST_LEVEL4,
                               IDM_CONTRAST_LEVEL5,   IDM_CONTRAST_LEVEL6};
const UINT kBlurItems[] = {IDM_BLUR_NONE,  IDM_BLUR_SOFT_FOCUS, IDM_BLUR_SUPER_SOFT_FOCUS,
                           IDM_BLUR_LIGHT, IDM_BLUR_MEDIUM,     IDM_BLUR_STRONG};
// IDM_COLOR_MONO appears in this table, but HandleOptionCommand tests for it before searching this
// table. Choosing it therefore always opens the chooser as well.
const UINT kColorModeItems[] = {IDM_COLOR_ORIGINAL,      IDM_COLOR_VIVID1,     IDM_COLOR_VIVID2,
                                IDM_COLOR_VIVID3,        IDM_COLOR_VIVID4,     IDM_COLOR_FADE1,
                                IDM_COLOR_FADE2,         IDM_COLOR_FADE3,      IDM_COLOR_FADE4,
                                IDM_COLOR_NATURAL_SEPIA, IDM_COLOR_BLUE_SEPIA, IDM_COLOR_SEPIA1,
                                IDM_COLOR_SEPIA2,        IDM_COLOR_SEPIA3,     IDM_COLOR_MONO,
                                IDM_COLOR_NEGATIVE,      IDM_COLOR_GRAYSCALE};
const UINT kRotationItems[] = {IDM_ROTATE_NONE, IDM_ROTATE_CW,    IDM_ROTATE_CCW,
                               IDM_ROTATE_180,  IDM_ROTATE_HFLIP, IDM_ROTATE_VFLIP};
// CheckedItemOf indexes this table directly with GetVignetteColor's result, without the ItemOf
// fallback used elsewhere.
const UINT kVignetteColorItems[] = {IDM_VIGNETTE_NONE, IDM_VIGNETTE_WHITE, IDM_VIGNETTE_BLACK,
                                    IDM_VIGNETTE_CUSTOM};
const UINT kVignetteShapeItems[] = {IDM_VIGNETTE_FRAME, IDM_VIGNETTE_OUTER_ELLIPSE,
                                    IDM_VIGNETTE_INNER_ELLIPSE};
const UINT kVignetteThicknessItems[] = {IDM_VIGNETTE_THIN, IDM_VIGNETTE_MEDIUM, IDM_VIGNETTE_THICK};
const UINT kSpecialEffectItems[] = {IDM_EFFECT_NONE, IDM_EFFECT_OUTLINE_SHADOW};
const UINT kViewItems[] = {IDM_VIEW_COMPACT, IDM_VIEW_LARGE};

// Gives the element count as an int for CheckOnly's count parameter, fixed at compile time.
template <size_t N>
constexpr int CountOf(const UINT (&)[N]) {
    return (int)N;
}

// The item of `value` in `items`, or `fallback` for a value outside them.
template <size_t N>
UINT ItemOf(const UINT (&items)[N], int32_t value, UINT fallback) {
    // Example: a stored scale index of 7 with four items gives IDM_SCALE_1_2, so an out-of-range
    // value still checks one item of the group.
    return value >= 0 && value < (int32_t)N ? items[value] : fallback;
}

// The value that `command` stands for in `items`, or -1.
template <size_t N>
int ValueOf(const UINT (&items)[N], UINT command) {
    // A linear search where the first match wins. It returns -1 when the command is absent, so the
    // caller's >= 0 test moves on to the next group.
    for (size_t i = 0; i < N; i++)
        if (items[i] == command) return (int)i;
    return -1;
}

// Every item in the group is unchecked before `checked` is marked, so the previous value's mark is
// removed. An identifier outside the group leaves the whole group unchecked.
void CheckOnly(HMENU menu, const UINT* items, int count, UINT checked) {
    for (int i = 0; i < count; i++) CheckMenuItem(menu, items[i], MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menu, checked, MF_BYCOMMAND | MF_CHECKED);
}

// One table for the life of the process. Each chooser run writes the edited color into slot 0
// first, and the chooser stores the user's custom colors back into the same table.
CustomColors g_customColors;

// Kept alive for as long as the menu items show them. UpdateSwatchBitmaps replaces them and
// DeleteSwatchBitmaps resets them.
ScopedGdiObject<HBITMAP> g_vignetteSwatch;
ScopedGdiObject<HBITMAP> g_monoSwatch;

// A copy of bitmap resource 168 (16 x 16, 16 colors, gray top row and left
// column over color-table entry 0) with entry 0 set to `color`.
HBITMAP MakeSwatch(PackedColor color) {
    HRSRC found = FindResourceW(Ui().instance, MAKEINTRESOURCEW(IDB_SWATCH), (LPCWSTR)RT_BITMAP);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(Ui().instance, found);
    const auto* resource = loaded ? (const uint8_t*)LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(Ui().instance, found);
    if (!resource || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    const auto* header = (const BITMAPINFOHEADER*)resource;
    if (header->biBitCount != 4 || header->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    // A biClrUsed of 0 means the full 16 entries of a 4-bit table. The pixel bits follow the table
    // directly: with a 40-byte header, 40+16*4 puts them at offset 104.
    DWORD colors = header->biClrUsed ? header->biClrUsed : 16;
    size_t tableEnd = header->biSize + colors * sizeof(RGBQUAD);
    if (colors > 16 || tableEnd > size) return nullptr;

    // The header and color table are copied because resource memory is read-only. Only the copy's
    // entry 0 is changed, and the pixel bits are read from the resource itself.
    std::vector<uint8_t> info(resource, resource + tableEnd);
    auto* table = (RGBQUAD*)(info.data() + header->biSize);
    table[0].rgbRed = PackedRed(color);
    table[0].rgbGreen = PackedGreen(color);
    table[0].rgbBlue = PackedBlue(color);
    table[0].rgbReserved = 0;

    // A screen DC gives a bitmap compatible with the display. The caller owns the result, which is
    // null if creation fails.
    ScopedWindowDC screen(nullptr);
    return CreateDIBitmap(screen.Get(), (const BITMAPINFOHEADER*)info.data(), CBM_INIT,
                          resource + tableEnd, (const BITMAPINFO*)info.data(), DIB_RGB_COLORS);
}

// Only the checked image is set, so the swatch shows while the item is checked. The item is found
// by command identifier because fByPosition is FALSE.
void InstallSwatch(HMENU menu, UINT item, HBITMAP swatch) {
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_CHECKMARKS;
    GetMenuItemInfoW(menu, item, FALSE, &mii);
    mii.fMask = MIIM_CHECKMARKS;
    mii.hbmpChecked = swatch;
    mii.hbmpUnchecked = nullptr;
    SetMenuItemInfoW(menu, item, FALSE, &mii);
}

// Passing erase as false repaints the preview over itself; true clears to the class brush first.
void Redraw(HWND window, bool erase) { InvalidateRect(window, nullptr, erase ? TRUE : FALSE); }

}  // namespace

UINT CheckedItemOf(MarkGroup group) {
    const OutputOptions& o = LiveSettings().output;
    switch (group) {
    case MarkGroup::kScale:
        return ItemOf(kScaleItems, o.scaleIndex, IDM_SCALE_1_2);
    case MarkGroup::kQuality:
        // Quality identifiers form a consecutive range from IDM_QUALITY_FIRST, so index i maps to
        // IDM_QUALITY_FIRST+i. An index outside the range falls back to IDM_QUALITY_100.
        return o.qualityIndex >= 0 && o.qualityIndex < kQualityCount
                   ? IDM_QUALITY_FIRST + o.qualityIndex
                   : IDM_QUALITY_100;
    case MarkGroup::kContrast:
        return ItemOf(kContrastItems, o.contrast, IDM_CONTRAST_ORIGINAL);
    case MarkGroup::kBlur:
        return ItemOf(kBlurItems, o.blur, IDM_BLUR_NONE);
    case MarkGroup::kColorMode:
        return ItemOf(kColorModeItems, o.colorMode, IDM_COLOR_ORIGINAL);
    case MarkGroup::kRotation:
        return ItemOf(kRotationItems, o.rotation, IDM_ROTATE_NONE);
    case MarkGroup::kVignette:
        return kVignetteColorItems[GetVignetteColor(o)];
    case MarkGroup::kSpecialEffect:
        return o.specialEffect == kSpecialOutlineShadow ? IDM_EFFECT_OUTLINE_SHADOW
                                                        : IDM_EFFECT_NONE;
    case MarkGroup::kView:
        return Ui().compactView ? IDM_VIEW_COMPACT : IDM_VIEW_LARGE;
    }
    return 0;
}

void RefreshMarkGroup(HWND mainWindow, MarkGroup group, bool redraw) {
    HMENU menu = GetMenu(mainWindow);
    // Without a menu only the optional redraw happens.
    if (menu) {
        UINT checked = CheckedItemOf(group);
        switch (group) {
        case MarkGroup::kScale:
            CheckOnly(menu, kScaleItems, CountOf(kScaleItems), checked);
            break;
        case MarkGroup::kQuality: {
            // The quality identifiers are a range rather than a table, so the group is built on
            // the stack for CheckOnly.
            UINT items[kQualityCount];
            for (int i = 0; i < kQualityCount; i++) items[i] = IDM_QUALITY_FIRST + i;
            CheckOnly(menu, items, kQualityCount, checked);
            break;
        }
        case MarkGroup::kContrast:
            CheckOnly(menu, kContrastItems, CountOf(kContrastItems), checked);
            break;
        case MarkGroup::kBlur:
            CheckOnly(menu, kBlurItems, CountOf(kBlurItems), checked);
            break;
        case MarkGroup::kColorMode:
            CheckOnly(menu, kColorModeItems, CountOf(kColorModeItems), checked);
            break;
        case MarkGroup::kRotation:
            CheckOnly(menu, kRotationItems, CountOf(kRotationItems), checked);
            break;
        case MarkGroup::kVignette: {
            const OutputOptions& o = LiveSettings().output;
            CheckOnly(menu, kVignetteColorItems, CountOf(kVignetteColorItems), checked);
            CheckOnly(menu, kVignetteShapeItems, CountOf(kVignetteShapeItems),
                      ItemOf(kVignetteShapeItems, o.vignetteShape, IDM_VIGNETTE_FRAME));
            CheckOnly(menu, kVignetteThicknessItems, CountOf(kVignetteThicknessItems),
                      ItemOf(kVignetteThicknessItems, o.vignetteThickness, IDM_VIGNETTE_MEDIUM));
            // Shape and thickness mean nothing without a vignette: grayed,
            // but their checks stay for when it is turned on again.
            UINT state = o.vignetteOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED);
            // EnableMenuItem does not touch the check state.
            for (UINT item : kVignetteShapeItems) EnableMenuItem(menu, item, MF_BYCOMMAND | state);
            for (UINT item : kVignetteThicknessItems)
                EnableMenuItem(menu, item, MF_BYCOMMAND | state);
            break;
        }
        case MarkGroup::kSpecialEffect:
            CheckOnly(menu, kSpecialEffectItems, CountOf(kSpecialEffectItems), checked);
            break;
        case MarkGroup::kView:
            CheckOnly(menu, kViewItems, CountOf(kViewItems), checked);
            break;
        }
    }
    if (redraw) Redraw(mainWindow, false);
}

void RefreshCheckMarks(HWND mainWindow) {
    for (MarkGroup group : {MarkGroup::kScale, MarkGroup::kQuality, MarkGroup::kContrast,
                            MarkGroup::kBlur, MarkGroup::kVignette, MarkGroup::kColorMode,
                            MarkGroup::kRotation, MarkGroup::kSpecialEffect, MarkGroup::kView})
        RefreshMarkGroup(mainWindow, group, false);
}

COLORREF* CustomColorTable() { return g_customColors.colors; }

void ChooseColorWithTable(HWND owner, PackedColor* field, COLORREF* customColors) {
    // The field's current color is placed in custom slot 0, so it is offered among the custom
    // colors on every run.
    customColors[0] = *field;
    CHOOSECOLORW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.rgbResult = *field;
    chooser.lpCustColors = customColors;
    chooser.Flags = CC_RGBINIT | CC_SHOWHELP | CC_ANYCOLOR;
    // After Cancel rgbResult still holds the color the chooser opened with.
    ChooseColorW(&chooser);
    *field = chooser.rgbResult & 0xFFFFFF;
}

void ChooseOptionColor(HWND owner, PackedColor* field) {
    ChooseColorWithTable(owner, field, g_customColors.colors);
}

void UpdateSwatchBitmaps(HWND mainWindow) {
    const OutputOptions& o = LiveSettings().output;
    // The swatches are rebuilt even when the window has no menu. If MakeSwatch fails, the item
    // gets a null checked image, and Windows then draws its default check mark.
    g_vignetteSwatch.Reset(MakeSwatch(o.vignetteColor));
    g_monoSwatch.Reset(MakeSwatch(o.monoColor));
    HMENU menu = GetMenu(mainWindow);
    if (!menu) return;
    InstallSwatch(menu, IDM_VIGNETTE_CUSTOM, g_vignetteSwatch.Get());
    InstallSwatch(menu, IDM_COLOR_MONO, g_monoSwatch.Get());
}

void DeleteSwatchBitmaps() {
    g_vignetteSwatch.Reset();
    g_monoSwatch.Reset();
}

// The tests run in a fixed order and the first match wins. Scale and quality refresh without a
// redraw; every other setting invalidates the preview.
bool HandleOptionCommand(HWND mainWindow, UINT command) {
    OutputOptions& o = LiveSettings().output;
    int value;
    if ((value = ValueOf(kScaleItems, command)) >= 0) {
        o.scaleIndex = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kScale, false);
    } else if (command >= IDM_QUALITY_FIRST && command < IDM_QUALITY_FIRST + kQualityCount) {
        o.qualityIndex = (int32_t)(command - IDM_QUALITY_FIRST);
        RefreshMarkGroup(mainWindow, MarkGroup::kQuality, false);
    } else if ((value = ValueOf(kContrastItems, command)) >= 0) {
        o.contrast = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kContrast, true);
    } else if ((value = ValueOf(kBlurItems, command)) >= 0) {
        o.blur = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kBlur, true);
    } else if ((value = ValueOf(kRotationItems, command)) >= 0) {
        o.rotation = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kRotation, true);
    } else if (command == IDM_COLOR_MONO) {
        // Mono is selected and marked before the chooser opens. Afterward the marks are refreshed,
        // the swatch is rebuilt and the preview is redrawn. Cancel keeps Mono selected with its
        // previous color.
        o.colorMode = kColorMonoColor;
        RefreshMarkGroup(mainWindow, MarkGroup::kColorMode, true);
        ChooseOptionColor(mainWindow, &o.monoColor);
        RefreshMarkGroup(mainWindow, MarkGroup::kColorMode, true);
        UpdateSwatchBitmaps(mainWindow);
        Redraw(mainWindow, false);
    } else if ((value = ValueOf(kColorModeItems, command)) >= 0) {
        o.colorMode = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kColorMode, true);
    } else if (command == IDM_VIGNETTE_NONE) {
        o.vignetteOn = 0;
        RefreshMarkGroup(mainWindow, MarkGroup::kVignette, true);
    } else if (command == IDM_VIGNETTE_WHITE || command == IDM_VIGNETTE_BLACK) {
        o.vignetteOn = 1;
        // In COLORREF terms 0xFFFFFF is white and 0 is black.
        o.vignetteColor = command == IDM_VIGNETTE_WHITE ? 0xFFFFFF : 0;
        RefreshMarkGroup(mainWindow, MarkGroup::kVignette, true);
    } else if (command == IDM_VIGNETTE_CUSTOM) {
        // Same sequence as Mono: the vignette turns on before the chooser opens and stays on after
        // Cancel, with the old color.
        o.vignetteOn = 1;
        RefreshMarkGroup(mainWindow, MarkGroup::kVignette, true);
        ChooseOptionColor(mainWindow, &o.vignetteColor);
        RefreshMarkGroup(mainWindow, MarkGroup::kVignette, true);
        UpdateSwatchBitmaps(mainWindow);
        Redraw(mainWindow, false);
    } else if ((value = ValueOf(kVignetteShapeItems, command)) >= 0) {
        o.vignetteShape = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kVignette, true);
    } else if ((value = ValueOf(kVignetteThicknessItems, command)) >= 0) {
        o.vignetteThickness = value;
        RefreshMarkGroup(mainWindow, MarkGroup::kVignette, true);
    } else if (command == IDM_EFFECT_NONE) {
        o.specialEffect = kSpecialNone;
        RefreshMarkGroup(mainWindow, MarkGroup::kSpecialEffect, true);
    } else if (command == IDM_EFFECT_OUTLINE_SHADOW) {
        // The effect is set, an erasing redraw is queued and the mark is shown before the modal
        // dialog opens over the main window.
        o.specialEffect = kSpecialOutlineShadow;
        Redraw(mainWindow, true);
        RefreshMarkGroup(mainWindow, MarkGroup::kSpecialEffect, false);
        ShowOutlineShadowDialog(mainWindow);
    } else if (command == IDM_RESET_OPTIONS) {
        // Every group is refreshed after the reset, because any field may have changed. The erase
        // clears the old preview.
        ResetOutputOptions(&o);
        RefreshCheckMarks(mainWindow);
        Redraw(mainWindow, true);
    } else {
        return false;
    }
    return true;
}
