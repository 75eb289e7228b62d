#include "ui/color_swatch_win.h"

#include <windowsx.h>

#include "ui/app_state_win.h"
#include "ui/win_handles_win.h"

namespace {

// The edge of a swatch, a light blue-gray (red 0xAC, green 0xA8, blue 0x99).
constexpr COLORREF kSwatchEdge = 0x99A8AC;

}  // namespace

void DrawSwatch(HWND dialog, HDC dc, int control, PackedColor color) {
    HWND frame = GetDlgItem(dialog, control);
    if (!frame || !dc) return;
    RECT client, window;
    GetClientRect(frame, &client);
    GetWindowRect(frame, &window);
    POINT origin{window.left, window.top};
    ScreenToClient(dialog, &origin);

    ScopedGdiObject<HPEN> pen(CreatePen(PS_INSIDEFRAME, 1, kSwatchEdge));
    ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(color & 0xFFFFFF));
    if (!pen || !brush) return;
    ScopedSelect usePen(dc, pen.Get());
    ScopedSelect useBrush(dc, brush.Get());
    Rectangle(dc, origin.x, origin.y, origin.x + client.right, origin.y + client.bottom);
}

bool ClickOnControl(HWND dialog, int control, LPARAM clientPosition) {
    HWND frame = GetDlgItem(dialog, control);
    if (!frame) return false;
    // The position the click happened at, not where the cursor is by the
    // time the message is handled.
    POINT point{GET_X_LPARAM(clientPosition), GET_Y_LPARAM(clientPosition)};
    ClientToScreen(dialog, &point);
    RECT area;
    GetWindowRect(frame, &area);
    return point.x >= area.left && point.x <= area.right && point.y >= area.top &&
           point.y <= area.bottom;
}

void RedrawPreview() {
    // InvalidateRect with no window would repaint every window on the screen.
    if (Ui().mainWindow) InvalidateRect(Ui().mainWindow, nullptr, TRUE);
}
