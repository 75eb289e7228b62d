// History.txt: the run log, newest entry first, and the only store of the
// saved options, which the program reads back from the newest entry.
//
// The file is UTF-16LE with CR LF line ends; every entry starts with its own
// byte-order mark and the older content behind a new entry is kept byte for
// byte. The reader keeps the defaults when it finds nothing; the writer tells
// whether its entry was written. A file larger than kHistoryMaxBytes is
// renamed aside to History-YYYYMMDD-HHMMSS.txt and a new one started.
#pragma once

#include <cstdint>
#include <string>

#include "options/output_options.h"
#include "platform/platform.h"

constexpr int64_t kHistoryMaxBytes = 64 * 1024 * 1024;
// How much of the file's start the reader takes: the newest entry, even
// with the longest source folder, is far shorter.
constexpr size_t kHistoryHeadBytes = 1024 * 1024;

// How long a writer or reader waits for another program that holds the
// file (nothing else is waited for).
constexpr unsigned kHistoryWaitMilliseconds = 2000;

// appFolder + "History.txt".
std::wstring HistoryPath(const std::wstring& appFolder);

// Puts one entry at the top of History.txt in appFolder: the time, the
// source folder (null: "Just options saved."), "%d/%d images", the settings
// line and the vignette line of options, and the canceled line when asked.
// Control characters of the source folder are written as U+FFFD. The file is
// replaced whole, never rewritten in place. Returns false, with the reason
// when one is asked for, when the entry was not written.
bool WriteHistoryEntry(const std::wstring& appFolder, const OutputOptions& options,
                       int successCount, int totalCount, bool canceled, const wchar_t* sourceFolder,
                       const plat::LocalTime& time, std::wstring* reason = nullptr);

// Applies ResetOutputOptions to options, then overwrites every field that the
// newest entry's settings and vignette lines name in a form it recognises.
void ReadSavedOptions(const std::wstring& appFolder, OutputOptions* options);

// Creates History.txt with the welcome header (stamped with now) when it does
// not exist; an existing file is never touched.
void EnsureHistoryFile(const std::wstring& appFolder, const plat::LocalTime& now);

// Pieces shared with Result.txt.
// text with every control character (U+0000 to U+001F, CR and LF among
// them) replaced by U+FFFD, so a path keeps the lines of a file intact.
std::wstring WithoutControlCharacters(const std::wstring& text);
// The line that closes the entry of a canceled run.
inline constexpr wchar_t kCanceledLine[] = L"---------- Process canceled by user -----------\r\n";
// "%04d/%02d/%02d %02d:%02d:%02d"
std::wstring FormatTimeStamp(const plat::LocalTime& time);
// The scale as the settings show it: "1/%d", or the pixel size asked for
// ("fit 1920x1920", "long edge 1920", "width 800", "height 600").
std::wstring FormatScale(const OutputOptions& options, const SizeTarget& size = {});
// "Scale=1/%d, Color=%s, %06X, Contrast=%s, Blur=%s, Rotation=%s, Quality=%d";
// with a pixel size the scale reads as the target ("Scale=fit 1920x1920").
std::wstring FormatSettingsLine(const OutputOptions& options, const SizeTarget& size = {});
// "%s, %s, %s": color, shape and thickness, or "None, -, -" when off.
std::wstring FormatVignetteFields(const OutputOptions& options);
