#include "pipeline/process_image.h"

#include <cstdarg>
#include <cwchar>
#include <functional>
#include <new>
#include <vector>

#include "pipeline/effect_chain.h"
#include "pipeline/jpeg_decode.h"
#include "pipeline/jpeg_encode.h"
#include "pipeline/memory_estimate.h"
#include "pipeline/resample.h"
#include "pipeline/rotate.h"
#include "pipeline/size_plan.h"
#include "platform/platform.h"

namespace {

// Formats into the caller's message buffer; a message that does not fit is
// cut (never split inside a surrogate pair).
void SetMessage(wchar_t* message, const wchar_t* format, ...) {
    std::vector<wchar_t> text;
    for (size_t size = 1024; size <= (1u << 20); size *= 4) {
        text.assign(size, 0);
        va_list args;
        va_start(args, format);
        int n = vswprintf(text.data(), size, format, args);
        va_end(args);
        if (n >= 0) break;
        text.clear();
    }
    if (text.empty()) text.assign(1, 0);
    size_t length = wcslen(text.data());
    if (length > kMessageLength - 1) {
        length = kMessageLength - 1;
        if (text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
    }
    wmemcpy(message, text.data(), length);
    message[length] = 0;
}

std::wstring Wide(const std::string& text) { return plat::DecodeUtf8(text); }

// A turn that swaps the sides: the shown width is the decoded height.
bool SwapsSides(int turn) {
    uint32_t width, height;
    RotatedSize(turn, 1, 2, &width, &height);
    return width == 2;
}

// Replaces *image by its resampling to width x height; false (image kept)
// when the memory for it cannot be had.
bool ResizeImage(ImageRows* image, uint32_t width, uint32_t height) {
    ImageRows resized;
    if (AllocateImageRows(&resized, width, height, image->bytesPerPixel) != RowsAllocation::kOk)
        return false;
    if (!ResampleRows(*image, &resized)) {
        FreeImageRows(&resized);
        return false;
    }
    FreeImageRows(image);
    *image = resized;
    return true;
}

// The planes a worker keeps from its last picture count in this file's
// estimate only when they are of its size (and are reused); others go
// before the file takes its memory.
void ReleaseOtherSizes(EffectWorkspace* workspace, uint32_t width, uint32_t height) {
    if (!workspace) return;
    const OutlineShadowScratch& planes = workspace->outlineShadow;
    const VignetteMask& mask = workspace->vignetteMask;
    if ((uint32_t)planes.width != width || (uint32_t)planes.height != height ||
        (!mask.Empty() && ((uint32_t)mask.Width() != width || (uint32_t)mask.Height() != height)))
        workspace->Release();
}

// Lets a file be decoded when all it will need fits in the run's budget,
// and holds that memory for it until the object goes.
class FileAdmission : public DecodeAdmission {
public:
    // extraBytes: what the file needs beside the decoder's part, given the
    // decoded size.
    FileAdmission(MemoryBudget* budget, std::function<uint64_t(const DecodeNeeds&)> extraBytes)
        : budget_(budget), extraBytes_(std::move(extraBytes)) {}
    uint64_t LibraryLimit() const override { return budget_->Limit(); }
    bool Admit(const DecodeNeeds& needs) override {
        needed_ = needs.libraryBytes + needs.rowBytes + extraBytes_(needs);
        return reservation_.Take(budget_, needed_);
    }
    // The estimate of the file, 0 before Admit.
    uint64_t Needed() const { return needed_; }

private:
    MemoryBudget* budget_;
    std::function<uint64_t(const DecodeNeeds&)> extraBytes_;
    uint64_t needed_ = 0;
    MemoryReservation reservation_;
};

}  // namespace

size_t FileNameOffset(const std::wstring& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (plat::IsPathSeparator(path[i - 1])) return i;
    return 0;
}

bool HasJpegExtension(const std::wstring& name) {
    size_t dot = name.rfind(L'.');
    std::wstring extension = dot == std::wstring::npos ? name : name.substr(dot + 1);
    static const wchar_t* const kExtensions[] = {L"jpg", L"jpeg", L"jpe", L"jif", L"jfif", L"jfi"};
    for (const wchar_t* accepted : kExtensions)
        if (plat::CompareNoCase(extension.c_str(), accepted) == 0) return true;
    return false;
}

bool ProcessImage(wchar_t* message, const std::wstring& sourcePath,
                  const std::wstring& outputFolder, EffectSettings settings,
                  EffectWorkspace* workspace, const RunOptions& run, FileWarnings* warnings,
                  MemoryBudget* memory, OutputTarget* target) {
    SetMessage(message, L"Error occurred during image process.");
    const std::wstring name = sourcePath.substr(FileNameOffset(sourcePath));
    if (!HasJpegExtension(name)) {
        SetMessage(message, L"%ls", kUnsupportedMessage);
        return false;
    }

    const OutputOptions& o = settings.output;
    plat::File source = plat::OpenForSharedReading(sourcePath);
    if (!source.IsOpen()) {
        SetMessage(message, L"Failed to open source file \"%ls\". (ProcessImage())", name.c_str());
        return false;
    }

    // The stored orientation turns the picture upright first; the user's
    // rotation applies to it as shown. Both go into the one turned copy.
    auto outputTurn = [&](const PhotoMetadata& metadata) {
        return run.applyOrientation ? OutputTurn(metadata.orientation, o.rotation) : o.rotation;
    };
    // A pixel size is planned from the header, for the picture as shown: a
    // DCT-scaled decode to at least the final size, then a resample the
    // rest of the way.
    const bool sized = settings.size.kind != kSizeScale;
    SizePlan plan;
    ScaleChooser chooseScale = [&](const DecodedJpeg& header) {
        if (!sized) return DctScale{1, (unsigned)ScaleDivisors[o.scaleIndex]};
        plan = PlanSize(header.sourceWidth, header.sourceHeight,
                        SwapsSides(outputTurn(header.metadata)), settings.size);
        return DctScale{(unsigned)plan.scaleEighths, 8};
    };
    DecodedJpeg decoded;
    // The final picture is the plan's size, or the decoded one; the header's
    // metadata is read by then.
    auto extraBytes = [&](const DecodeNeeds& needs) {
        const bool resampled = sized && plan.Resamples();
        const uint32_t width = resampled ? plan.width : needs.width;
        const uint32_t height = resampled ? plan.height : needs.height;
        ReleaseOtherSizes(workspace, width, height);
        return ProcessingBytes(width, height, needs.bytesPerPixel, resampled, o,
                               outputTurn(decoded.metadata));
    };
    MemoryBudget ownBudget(memory ? 0 : DefaultMemoryLimit());
    FileAdmission admission(memory ? memory : &ownBudget, extraBytes);
    DecodeStatus status =
        DecodeJpeg(&source, chooseScale, o.colorMode == kColorGrayscale, &decoded, &admission);
    if (warnings) {
        warnings->count = decoded.warnings;
        warnings->first = Wide(decoded.firstWarning);
    }
    switch (status) {
    case DecodeStatus::kOk:
        break;
    case DecodeStatus::kTableFailed:
        SetMessage(message, L"Failed to allocate memory. (ProcessImage() #1)");
        return false;
    case DecodeStatus::kRowFailed:
        SetMessage(message, L"Failed to allocate memory. (ProcessImage() #2)");
        return false;
    case DecodeStatus::kOverBudget: {
        // Over the estimate the library itself stopped: the estimate
        // fitted, so only the limit is known.
        const unsigned long long limit = MegabytesUp(admission.LibraryLimit());
        if (admission.Needed() > admission.LibraryLimit())
            SetMessage(message,
                       L"Failed to read source file \"%ls\". (needs %llu MB, more than the "
                       L"limit of %llu MB)",
                       name.c_str(), (unsigned long long)MegabytesUp(admission.Needed()), limit);
        else
            SetMessage(message,
                       L"Failed to read source file \"%ls\". (needs more than the limit of "
                       L"%llu MB)",
                       name.c_str(), limit);
        return false;
    }
    case DecodeStatus::kComponents:
        SetMessage(message,
                   L"Failed to read source file \"%ls\". (%d color components are not "
                   L"supported)",
                   name.c_str(), decoded.components);
        return false;
    case DecodeStatus::kLibraryError:
        SetMessage(message, L"Failed to read source file \"%ls\". (%ls)", name.c_str(),
                   Wide(decoded.message).c_str());
        return false;
    }
    ImageRows& image = decoded.image;
    ImageRowsHolder holdImage(&image);
    if (sized && (image.width != plan.width || image.height != plan.height) &&
        !ResizeImage(&image, plan.width, plan.height)) {
        SetMessage(message, L"Failed to allocate memory. (ProcessImage() #5)");
        return false;
    }

    EffectWorkspace ownWorkspace;
    if (!workspace) workspace = &ownWorkspace;
    ApplyEffectChain(image.rows, (int)image.width, (int)image.height, image.bytesPerPixel == 1,
                     &settings, workspace, plat::GetTicks());
    // The outline planes were counted in this file's share of the memory
    // budget, which ends with the file: they go now, before the encode,
    // instead of staying with the worker while the next file decodes.
    ReleaseOutlineShadowScratch(&workspace->outlineShadow);

    const PhotoMetadata& metadata = decoded.metadata;
    const int turn = outputTurn(metadata);

    std::wstring temporaryPath;
    std::vector<JpegMarker> markers;
    try {
        markers = MarkersForOutput(metadata, image.bytesPerPixel == 1, run.keepMetadata);
    } catch (const std::bad_alloc&) {
        SetMessage(message, L"Failed to allocate memory. (ProcessImage() #3)");
        return false;
    }
    plat::File output = CreateTemporaryOutput(outputFolder, &temporaryPath);
    if (!output.IsOpen()) {
        SetMessage(message, L"Failed to save a new file \"%ls\". (ProcessImage())", name.c_str());
        return false;
    }

    std::string libraryMessage;
    EncodeStatus written =
        EncodeJpeg(&output, image, QualityValues[o.qualityIndex], turn, &libraryMessage, &markers);
    output.Close();
    source.Close();
    if (written != EncodeStatus::kOk) {
        // A half-written file must not pass for a result.
        plat::RemoveFile(temporaryPath);
        if (written == EncodeStatus::kTurnFailed)
            SetMessage(message, L"Failed to allocate memory. (ProcessImage() #4)");
        else
            SetMessage(message, L"Failed to write a new file \"%ls\". (%ls)", name.c_str(),
                       Wide(libraryMessage).c_str());
        return false;
    }
    const std::wstring& wanted = target && !target->name.empty() ? target->name : name;
    std::wstring saved, reason;
    if (!MoveIntoPlace(temporaryPath, outputFolder, wanted, name,
                       target ? target->reserved : nullptr, &saved, &reason)) {
        SetMessage(message, L"Failed to save a new file \"%ls\". (%ls)", wanted.c_str(),
                   reason.c_str());
        return false;
    }
    if (target) target->savedName = std::move(saved);
    SetMessage(message, L"%d x %d -> %d x %d", (int)decoded.sourceWidth, (int)decoded.sourceHeight,
               (int)image.width, (int)image.height);
    return true;
}
