// Fuzz target: History.txt as found on disk, read for the saved options and
// then given a new entry at its top.
//
// Checked: no sanitizer report; every option read is one the program has
// (they index its name tables); and after the write the old bytes are all
// still there, byte for byte, behind the new entry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/history.h"
#include "options/output_options.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

bool InRange(int32_t value, int32_t count) { return value >= 0 && value < count; }

bool OptionsInRange(const OutputOptions& o) {
    return InRange(o.scaleIndex, kScaleCount) && InRange(o.qualityIndex, kQualityCount) &&
           InRange(o.colorMode, kColorModeCount) && InRange(o.contrast, kContrastCount) &&
           InRange(o.blur, kBlurCount) && InRange(o.rotation, kRotationCount) &&
           (o.vignetteOn == 0 || o.vignetteOn == 1) &&
           InRange(o.vignetteShape, kVignetteShapeCount) &&
           InRange(o.vignetteThickness, kVignetteThicknessCount) &&
           InRange(o.specialEffect, kSpecialEffectCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring app = FuzzScratchFolder() + plat::kPathSeparator + L"app";
    plat::MakeFolder(app);
    const std::wstring path = HistoryPath(app);
    if (!WriteFuzzFile(path, data, size)) FuzzPropertyFailed("cannot write History.txt");

    OutputOptions options;
    ReadSavedOptions(app, &options);
    if (!OptionsInRange(options)) FuzzPropertyFailed("an option read is out of range");

    const plat::LocalTime time = {2026, 12, 6, 9, 5, 7, 0, 0};
    WriteHistoryEntry(app, options, 1, 2, (size & 1) != 0, (size & 2) ? L"/photos/" : nullptr,
                      time);
    const std::string after = ReadFuzzFile(path);
    const std::string before((const char*)data, size);
    if (after.size() <= before.size() ||
        after.compare(after.size() - before.size(), before.size(), before) != 0)
        FuzzPropertyFailed("the old entries were not kept behind the new one");
    if (after.compare(0, 2, "\xFF\xFE") != 0) FuzzPropertyFailed("the new entry has no BOM");
    return 0;
}
