// The Output Options dialog: for now the frame of it, which keeps an opening
// copy of the settings, leaves the edits on OK and restores the copy on
// Cancel.
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/dialogs_win.h"

namespace {

EffectSettings g_openingCopy;

INT_PTR CALLBACK OutputOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        g_openingCopy = LiveSettings();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            LiveSettings() = g_openingCopy;
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

INT_PTR ShowOutputOptionsDialog(HWND owner) {
    return DialogBoxParamW(Ui().instance, MAKEINTRESOURCEW(IDD_OUTPUT_OPTIONS), owner,
                           OutputOptionsProc, 0);
}
