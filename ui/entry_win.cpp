// The program's entry: everything else is in main_window_win.cpp.
#include <windows.h>

#include "ui/main_window_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int showCommand) {
    return RunApplication(instance, arguments ? arguments : L"", showCommand);
}
