// Fuzz target: one file through the whole per-file processing, as a batch
// worker runs it. The first bytes choose the settings, the rest is the
// file. With the top bit of the flags byte set the rest is read instead as
// a list of APP markers (code, 16-bit length, payload) for the photo
// metadata reader and the writer of the output's markers, so the EXIF, XMP,
// IPTC and ICC code gets inputs that need no valid picture around them.
//
// Checked: no sanitizer report, a message always, and the output folder
// holding the output alone when success is reported, nothing otherwise (no
// partial or temporary file either).
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <new>
#include <vector>

#include "options/output_options.h"
#include "options/run_options.h"
#include "pipeline/effect_workspace.h"
#include "pipeline/memory_budget.h"
#include "pipeline/photo_metadata.h"
#include "pipeline/process_image.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

constexpr size_t kSettingsBytes = 6;

struct Choice {
    EffectSettings settings;
    RunOptions run;
    bool markersOnly = false;
};

Choice ChooseSettings(const uint8_t* b) {
    Choice c;
    OutputOptions& o = c.settings.output;
    ResetOutputOptions(&o);
    ResetOutlineShadowSettings(&c.settings.outlineShadow);
    o.scaleIndex = b[0] & 3;
    o.qualityIndex = (b[0] >> 2) % kQualityCount;
    o.colorMode = b[1] % kColorModeCount;
    o.monoColor = MakePackedColor(b[1], b[2], b[3]);
    o.contrast = b[2] & 7;
    o.blur = (b[2] >> 3) % kBlurCount;
    o.rotation = b[3] % kRotationCount;
    SetVignetteColor(&o, (VignetteColor)((b[3] >> 3) & 3), MakePackedColor(b[3], b[2], b[1]));
    o.vignetteShape = (b[3] >> 5) % kVignetteShapeCount;
    o.vignetteThickness = (b[0] >> 6) % kVignetteThicknessCount;
    o.specialEffect = b[4] & 1;
    c.run.applyOrientation = (b[4] & 2) != 0;
    c.run.keepMetadata = (b[4] & 4) != 0;
    OutlineShadowSettings& os = c.settings.outlineShadow;
    os.outlineGrouping = b[5] & 1;
    os.outlineSmoothing = (b[5] >> 1) & 1;
    os.outlineBeforeBlur = (b[5] >> 2) & 1;
    os.shadowGrouping = (b[5] >> 3) & 1;
    os.shadowSmoothing = (b[5] >> 4) & 1;
    os.shadowBeforeBlur = (b[5] >> 5) & 1;
    // A pixel size in place of the scale, now and then: a box of up to
    // 64 x 64, or a long edge.
    const int sizeKind = (b[4] >> 3) & 7;
    if (sizeKind >= kSizeFit && sizeKind <= kSizeHeight) {
        c.settings.size.kind = sizeKind;
        c.settings.size.width = 1 + (b[5] & 63);
        c.settings.size.height = 1 + (b[2] & 63);
        c.settings.size.enlarge = (b[4] & 0x40) != 0;
    }
    c.markersOnly = (b[4] & 0x80) != 0;
    return c;
}

void ReadMarkerList(const uint8_t* data, size_t size, const Choice& c) {
    std::vector<JpegMarker> markers;
    while (size >= 3) {
        JpegMarker m;
        m.code = 0xE0 | (data[0] & 0x0F);
        size_t length = (size_t)data[1] << 8 | data[2];
        data += 3, size -= 3;
        if (length > size) length = size;
        m.data.assign(data, data + length);
        markers.push_back(std::move(m));
        data += length, size -= length;
    }
    try {
        PhotoMetadata metadata;
        ReadPhotoMetadata(markers, &metadata);
        if (metadata.orientation < 1 || metadata.orientation > 8)
            FuzzPropertyFailed("orientation outside 1..8");
        for (bool gray : {false, true}) MarkersForOutput(metadata, gray, c.run.keepMetadata);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) return 0;
    const Choice c = ChooseSettings(data);
    data += kSettingsBytes, size -= kSettingsBytes;
    if (c.markersOnly) {
        ReadMarkerList(data, size, c);
        return 0;
    }

    const std::wstring& folder = FuzzScratchFolder();
    const std::wstring source = folder + plat::kPathSeparator + L"in.jpg";
    const std::wstring output = folder + plat::kPathSeparator + L"out";
    const std::wstring written = output + plat::kPathSeparator + L"in.jpg";
    plat::MakeFolder(output);
    if (!WriteFuzzFile(source, data, size)) FuzzPropertyFailed("cannot write the input");

    // A small budget keeps every run quick: large pictures are refused.
    static MemoryBudget budget(24 * kMegabyte);
    static EffectWorkspace workspace;
    wchar_t message[kMessageLength];
    wmemset(message, L'#', kMessageLength);
    FileWarnings warnings;
    const bool ok =
        ProcessImage(message, source, output, c.settings, &workspace, c.run, &warnings, &budget);
    if (wmemchr(message, 0, kMessageLength) == nullptr || message[0] == 0)
        FuzzPropertyFailed("no message");
    const bool exists = plat::GetPathAttributes(written) != plat::kAttrInvalid;
    if (ok != exists)
        FuzzPropertyFailed(ok ? "success reported without an output"
                              : "an output left behind by a failure");
    if (exists) plat::RemoveFile(written);
    if (!FolderIsEmpty(output)) FuzzPropertyFailed("another file left in the output folder");
    return 0;
}
