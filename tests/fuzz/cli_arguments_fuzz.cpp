// Fuzz target: a command line as the program receives it on Linux, the
// input split at NUL bytes into arguments of any bytes.
//
// Checked: no sanitizer report; each argument's bytes come back exactly from
// the name decoded losslessly, and its text form is well-formed; a command
// line that parses gives options that index the name tables; the progress
// line of each argument as a file name fits in the terminal width taken
// from the first byte; and the natural name order is antisymmetric.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/console_progress.h"
#include "cli/input_items.h"
#include "cli/text_columns.h"
#include "platform/platform.h"

namespace {

void Check(bool condition) {
    if (!condition) abort();
}

bool InRange(int32_t value, int32_t count) { return value >= 0 && value < count; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t columns = data[0];
    std::vector<std::wstring> args;
    std::string current;
    for (size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            const std::wstring arg = plat::DecodeOsPath(current);
            Check(plat::EncodeOsPath(arg) == current);
            const std::string shown = plat::EncodeUtf8(arg);
            Check(plat::EncodeUtf8(plat::DecodeUtf8(shown)) == shown);
            args.push_back(arg);
            current.clear();
        } else {
            current.push_back((char)data[i]);
        }
    }

    CliRequest request;
    std::wstring error;
    if (ParseCliArguments(args, &request, &error)) {
        EffectSettings settings = {kLoadOutputOptions, kLoadOutlineShadowSettings, {}};
        ResetOutputOptions(&settings.output);
        ApplyCliOptions(request, &settings);
        const OutputOptions& o = settings.output;
        Check(InRange(o.scaleIndex, kScaleCount) && InRange(o.qualityIndex, kQualityCount) &&
              InRange(o.colorMode, kColorModeCount) && InRange(o.contrast, kContrastCount) &&
              InRange(o.blur, kBlurCount) && InRange(o.rotation, kRotationCount) &&
              InRange(o.vignetteShape, kVignetteShapeCount) &&
              InRange(o.vignetteThickness, kVignetteThicknessCount) &&
              InRange(o.specialEffect, kSpecialEffectCount));
    } else {
        Check(!error.empty());
    }

    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring line = FormatBarLine(3, 7, args[i], columns);
        Check(TextColumns(line) <= (columns ? columns - 1 : 79) || columns <= 4);
        Check(!plat::PathShownWithLoss(line));
        if (i > 0) {
            const int order = CompareNatural(args[i - 1], args[i]);
            Check(order == -CompareNatural(args[i], args[i - 1]));
            Check((order == 0) == (args[i - 1] == args[i]));
        }
    }
    return 0;
}
