// The Outline & Shadow dialog: for now the frame of it, which keeps an
// opening copy of the outline-and-shadow settings, leaves the edits on OK and
// restores the copy (redrawing the preview) on Cancel.
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/dialogs_win.h"

namespace {

OutlineShadowSettings g_openingCopy = kLoadOutlineShadowSettings;

INT_PTR CALLBACK OutlineShadowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        g_openingCopy = LiveSettings().outlineShadow;
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            if (!(LiveSettings().outlineShadow == g_openingCopy)) {
                LiveSettings().outlineShadow = g_openingCopy;
                InvalidateRect(Ui().mainWindow, nullptr, TRUE);
            }
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

INT_PTR ShowOutlineShadowDialog(HWND owner) {
    return DialogBoxParamW(Ui().instance, MAKEINTRESOURCEW(IDD_OUTLINE_SHADOW), owner,
                           OutlineShadowProc, 0);
}
