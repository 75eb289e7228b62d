/*
 * Holds the process-wide interface state and live settings behind accessor functions, and routes
 * every shell open through a replaceable function.
 */
#include "ui/app_state_win.h"

#include <shellapi.h>

#include <mutex>

namespace {

UiState g_ui;
EffectSettings g_live{kLoadOutputOptions, kLoadOutlineShadowSettings, {}};

// Batch workers open their output folders through ShellOpen too, so the
// replaceable function is guarded.
std::mutex g_shellMutex;
ShellOpenFunction g_shellOpen;

}  // namespace

UiState& Ui() { return g_ui; }

EffectSettings& LiveSettings() { return g_live; }

INT_PTR ShellOpen(HWND owner, const std::wstring& target) {
    ShellOpenFunction function;
    {
        // The function is copied under the lock and called outside it, so a slow shell call never
        // blocks SetShellOpenFunction or opens on other threads.
        std::lock_guard<std::mutex> lock(g_shellMutex);
        function = g_shellOpen;
    }
    if (function) return function(owner, target);
    return (INT_PTR)ShellExecuteW(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

void SetShellOpenFunction(ShellOpenFunction function) {
    std::lock_guard<std::mutex> lock(g_shellMutex);
    g_shellOpen = std::move(function);
}
