// The command line of vantor-resize: what it asks for, parsed from the
// arguments without touching any file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/output_options.h"
#include "options/run_options.h"

struct CliRequest {
    bool help = false;
    bool version = false;
    bool saveOptions = false;
    bool quiet = false;      // only errors, warnings and the final line
    bool defaults = false;   // start from the default options, not the saved ones
    bool recursive = false;  // folders: their subfolders too
    int jobs = 0;            // 0: the number of processors
    RunOptions run;          // --ignore-orientation, --keep-metadata, --max-memory
    std::optional<std::wstring> appFolder;
    std::optional<std::wstring> reportJson;  // a file, or "-" for standard output
    std::vector<std::wstring> paths;

    // Each option given overrides the saved value of its field.
    std::optional<int32_t> scaleIndex, qualityIndex, colorMode, contrast, blur, rotation;
    std::optional<PackedColor> monoColor;
    std::optional<VignetteColor> vignette;
    PackedColor vignetteCustom = 0;
    std::optional<int32_t> vignetteShape, vignetteThickness, specialEffect;

    // A pixel size for this run (--fit, --long-edge, --width, --height, with
    // --enlarge); never saved.
    SizeTarget size;
};

// Parses argv[1..]. On a usage error returns false with a message that names
// the option and lists what it accepts.
bool ParseCliArguments(const std::vector<std::wstring>& args, CliRequest* request,
                       std::wstring* error);

// Applies the options that were given to options.
void ApplyCliOptions(const CliRequest& request, OutputOptions* options);
// The same for the whole settings: the options above and the pixel size.
void ApplyCliOptions(const CliRequest& request, EffectSettings* settings);

// The --help text.
std::wstring CliUsage();
