/*
 * Shows the modal About box from the program's resources and closes it on OK or Cancel, returning
 * that button's ID to the caller.
 */
#include "resources/resource_ids.h"
#include "ui/app_state_win.h"
#include "ui/dialogs_win.h"

namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    // Returning TRUE lets the system give focus to the dialog's first control.
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

INT_PTR ShowAboutDialog(HWND owner) {
    return DialogBoxParamW(Ui().instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc, 0);
}
