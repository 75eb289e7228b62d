// One dropped file in, one output file out: the extension check, the decode
// at the chosen scale, the effect chain, and the turned or mirrored encode at
// the chosen quality into the run's output folder under the source's name.
#pragma once

#include <string>

#include "options/output_options.h"
#include "options/run_options.h"
#include "pipeline/effect_workspace.h"
#include "pipeline/memory_budget.h"
#include "pipeline/output_file.h"

// Characters in the message buffer, terminator included.
constexpr int kMessageLength = 1000;

// The message of a file whose extension is not one of a JPEG file.
inline constexpr const wchar_t* kUnsupportedMessage = L"UNSUPPORTED FILE";

// What the decoder noticed in a file that it could still read, such as a
// file cut short: the library's warnings.
struct FileWarnings {
    int count = 0;
    std::wstring first;  // the first warning's text
};

// Where the output file goes within the output folder.
struct OutputTarget {
    std::wstring name;                        // empty: the source's own name
    const ReservedNames* reserved = nullptr;  // skipped when the name is taken
    std::wstring savedName;                   // set to the name the file got
};

// Returns true when the output file was written. Either way `message` (a
// buffer of kMessageLength characters) receives the one-line result that the
// report shows. `workspace` is the calling thread's own, kept from file to
// file (its outline planes are freed once the effects have run); it may be
// null, and then one is made for this file alone. The random
// colors come from the tick count when the file is processed. Nothing is
// left in the output folder for a file that fails. When `warnings` is given it
// receives the decoder's warnings, written file or not. Before decoding,
// the file takes what it will need from `memory`, the run's budget, waiting
// while other files hold too much of it; a file that needs more than the
// whole budget fails. Without a budget the file has the default one to
// itself. The file appears under its name only once it is complete
// (output_file.h); `target` names it (null: the source's own name).
bool ProcessImage(wchar_t* message, const std::wstring& sourcePath,
                  const std::wstring& outputFolder, EffectSettings settings,
                  EffectWorkspace* workspace, const RunOptions& run = RunOptions(),
                  FileWarnings* warnings = nullptr, MemoryBudget* memory = nullptr,
                  OutputTarget* target = nullptr);

// The position of the first character after the last separator of a path
// (plat::IsPathSeparator); 0 when there is none.
size_t FileNameOffset(const std::wstring& path);

// True for the names that the program decodes: the extension (after the
// last '.', or the whole name when it has none) is jpg, jpeg, jpe, jif, jfif
// or jfi in any case.
bool HasJpegExtension(const std::wstring& name);
