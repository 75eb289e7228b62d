// The JSON Lines report. The library does the escaping; it is only ever
// handed well-formed UTF-8 (its dump() throws on anything else), which is
// why every text goes through plat::EncodeUtf8 first.
#include "cli/json_report.h"

#include <cwchar>

#include <nlohmann/json.hpp>

#include "batch/app_folder.h"
#include "batch/history.h"
#include "pipeline/process_image.h"

namespace {

// Keys in the order written, "type" first.
using json = nlohmann::ordered_json;

std::string Text(const std::wstring& text) { return plat::EncodeUtf8(text); }

// Each byte becomes two lowercase hex digits, high half first, so the byte 0xE9 gives "e9" and an
// empty string gives an empty string.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// key: the path as text; key_bytes: its exact bytes, when the text lost some.
void PutPath(json* object, const char* key, const std::wstring& path) {
    (*object)[key] = Text(path);
    if (plat::PathShownWithLoss(path))
        (*object)[std::string(key) + "_bytes"] = Hex(plat::PathBytes(path));
}

// When the file cannot be opened or reports a negative size, the key is left out rather than
// written as -1, so a missing size field means the size is unknown.
void PutFileSize(json* object, const char* key, const std::wstring& path) {
    plat::File file = plat::OpenForReading(path);
    int64_t size = file.IsOpen() ? file.Size() : -1;
    if (size >= 0) (*object)[key] = size;
}

// Uppercase "#RRGGBB": seven characters plus the terminator fill the buffer; red 255, green 128,
// blue 0 gives "#FF8000".
std::string WebColor(PackedColor color) {
    char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", PackedRed(color), PackedGreen(color),
             PackedBlue(color));
    return text;
}

}  // namespace

// The checks run in order, so a folder outcome is "folder" whatever else it holds, and only
// outcomes that are neither folder nor written are split into unsupported and failed; "canceled"
// comes from WriteCanceled, never from here.
const char* ItemStatus(const ItemOutcome& outcome) {
    if (outcome.folder) return "folder";
    if (outcome.written) return "written";
    return IsUnsupported(outcome) ? "unsupported" : "failed";
}

// "-" opens nothing and sends lines to standard output; otherwise a failed create fills error and
// returns false, IsOpen stays false, and every Write method then returns at once.
bool JsonReport::Open(const std::wstring& target, std::wstring* error) {
    if (target == L"-") {
        toStdout_ = true;
        return true;
    }
    file_ = plat::CreateForWriting(target);
    if (!file_.IsOpen()) *error = L"--report-json: cannot create " + target;
    return file_.IsOpen();
}

void JsonReport::WriteLine(const std::string& utf8) {
    if (toStdout_) {
        // Well-formed UTF-8, so the round trip gives the same bytes (and a
        // Windows console shows the characters).
        plat::WriteToStream(plat::Stream::kOut, plat::DecodeUtf8(utf8 + "\n"));
    } else if (file_.IsOpen()) {
        std::string line = utf8 + "\n";
        file_.Write(line.data(), line.size());
    }
}

void JsonReport::WriteItem(const InputItem& input, const ItemOutcome& outcome,
                           const std::wstring& outputFolder) {
    if (!IsOpen()) return;
    // ordered_json keeps insertion order, so "type" and "position" lead every item line, and the
    // later keys follow in the order they are set here.
    json item = {{"type", "item"}, {"position", outcome.position}};
    PutPath(&item, "source", input.path);
    item["status"] = ItemStatus(outcome);
    if (outcome.written) {
        // The saved name, when the run gave one, wins over the item's name; either is joined to
        // the output folder the run reported.
        const std::wstring output =
            JoinFolder(outputFolder, outcome.savedAs.empty() ? outcome.name : outcome.savedAs);
        PutPath(&item, "output", output);
        PutFileSize(&item, "source_size", input.path);
        PutFileSize(&item, "output_size", output);
        int sw, sh, ow, oh;
        // The dimensions are read back from the message text; when it does not match all four
        // numbers, such as "600 x 400 -> 300 x 200" giving 600, 400, 300 and 200, no width or
        // height field is written.
        if (swscanf(outcome.message.c_str(), L"%d x %d -> %d x %d", &sw, &sh, &ow, &oh) == 4) {
            item["source_width"] = sw;
            item["source_height"] = sh;
            item["output_width"] = ow;
            item["output_height"] = oh;
        }
    } else if (!outcome.folder) {
        PutFileSize(&item, "source_size", input.path);
    }
    item["message"] = Text(DescribeResult(outcome));
    if (outcome.warningCount > 0) {
        item["warning"] = Text(outcome.warning);
        item["warning_count"] = outcome.warningCount;
    }
    WriteLine(item.dump());
}

void JsonReport::WriteCanceled(uint32_t position, const InputItem& input) {
    if (!IsOpen()) return;
    json item = {{"type", "item"}, {"position", position}};
    PutPath(&item, "source", input.path);
    item["status"] = "canceled";
    WriteLine(item.dump());
}

// The options object holds the run's settings as words looked up from the name tables; a custom
// vignette shows its "#RRGGBB" color, and ignore_orientation is the inverse of applyOrientation.
void JsonReport::WriteSummary(const Summary& s, const EffectSettings& settings,
                              const RunOptions& run, int jobs) {
    if (!IsOpen()) return;
    const OutputOptions& o = settings.output;
    const VignetteColor vignette = GetVignetteColor(o);
    json options = {
        {"scale", Text(FormatScale(o, settings.size))},
        {"quality", QualityValues[o.qualityIndex]},
        {"color", Text(ColorModeNames[o.colorMode])},
        {"mono_color", WebColor(o.monoColor)},
        {"contrast", Text(ContrastNames[o.contrast])},
        {"blur", Text(BlurNames[o.blur])},
        {"rotation", Text(RotationNames[o.rotation])},
        {"vignette", vignette == kVignetteCustom ? WebColor(o.vignetteColor)
                                                 : Text(VignetteColorNames[vignette])},
        {"vignette_shape", Text(VignetteShapeNames[o.vignetteShape])},
        {"vignette_thickness", Text(VignetteThicknessNames[o.vignetteThickness])},
        {"effect", Text(SpecialEffectNames[o.specialEffect])},
        {"enlarge", settings.size.enlarge},
        {"ignore_orientation", !run.applyOrientation},
        {"keep_metadata", run.keepMetadata},
        {"jobs", jobs},
    };
    json summary = {
        {"type", "summary"},
        {"items", s.items},
        {"written", s.written},
        {"failed", s.failed},
        {"unsupported", s.unsupported},
        {"folders", s.folders},
        {"canceled", s.canceled},
        {"skipped", s.skipped},
    };
    PutPath(&summary, "output_folder", s.outputFolder);
    summary["options"] = options;
    summary["wall_seconds"] = s.wallSeconds;
    WriteLine(summary.dump());
}
