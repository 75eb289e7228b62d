#include "pipeline/jpeg_decode.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "options/output_options.h"
#include "pipeline/handle_source.h"
#include "pipeline/jpeg_error.h"
#include "pipeline/memory_budget.h"
#include "pipeline/memory_estimate.h"

namespace {

// Stops a progressive file with an absurd number of scans.
void LimitScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    j_decompress_ptr dinfo = (j_decompress_ptr)cinfo;
    if (dinfo->input_scan_number > kMaxProgressiveScans) {
        char text[80];
        snprintf(text, sizeof text, "Too many progressive scans (more than %d)",
                 kMaxProgressiveScans);
        FailJpeg(cinfo, text);
    }
}

inline uint8_t Scale255(unsigned a, unsigned b) { return (uint8_t)((a * b + 127) / 255); }

// CMYK to RGB. Adobe's files store the inks inverted (0 = full ink); plain
// CMYK stores them as they are.
void ConvertCmykRow(const JSAMPLE* cmyk, uint8_t* rgb, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x) {
        unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[3 * x] = Scale255(c, k);
        rgb[3 * x + 1] = Scale255(m, k);
        rgb[3 * x + 2] = Scale255(y, k);
    }
}

// The library's own gray weights (0.299, 0.587, 0.114 in 16-bit fixed point),
// for the CMYK files it cannot turn gray itself.
void GrayFromRgbRow(const uint8_t* rgb, uint8_t* gray, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x)
        gray[x] = (uint8_t)((19595u * rgb[3 * x] + 38470u * rgb[3 * x + 1] +
                             7471u * rgb[3 * x + 2] + 32768u) >>
                            16);
}

// Markers beyond this many payload bytes in all are not looked at: a camera
// writes a few dozen kilobytes, a color profile at most 255 chunks.
constexpr size_t kMaxMarkerBytes = 32u << 20;

// Copies the saved markers out of the library's pool (freed when the
// decompression finishes) and reads them. Makes no library call, so no
// error can jump over its locals. False when memory runs out.
bool ReadSavedMarkers(j_decompress_ptr cinfo, PhotoMetadata* metadata) {
    try {
        std::vector<JpegMarker> markers;
        size_t total = 0;
        for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
            total += m->data_length;
            if (total > kMaxMarkerBytes) break;
            markers.push_back({m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length)});
        }
        ReadPhotoMetadata(markers, metadata);
        return true;
    } catch (const std::bad_alloc&) {
        *metadata = PhotoMetadata();
        return false;
    }
}

uint64_t DivideUp(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The library's part of a decode (see DecodeNeeds), once the output size is
// known. A file whose first scan does not hold every component, or a
// progressive one, keeps the coefficients of every component at full size,
// whatever the scale: blocks of 64 two-byte values, rows and columns of
// blocks padded to whole sampling units as the library pads them.
uint64_t LibraryBytes(j_decompress_ptr cinfo) {
    const bool wholeImage = cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components;
    const uint64_t maxH = (uint64_t)cinfo->max_h_samp_factor;
    const uint64_t maxV = (uint64_t)cinfo->max_v_samp_factor;
    uint64_t total = kMegabyte;  // tables and small buffers
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) total += m->data_length + 64;
    for (int i = 0; i < cinfo->num_components && wholeImage; ++i) {
        const jpeg_component_info& c = cinfo->comp_info[i];
        const uint64_t h = (uint64_t)c.h_samp_factor, v = (uint64_t)c.v_samp_factor;
        const uint64_t wide = DivideUp((uint64_t)cinfo->image_width * h, maxH * DCTSIZE);
        const uint64_t high = DivideUp((uint64_t)cinfo->image_height * v, maxV * DCTSIZE);
        total += DivideUp(wide, h) * h * DivideUp(high, v) * v * sizeof(JBLOCK);
    }
    // Working rows: a few sampling units of rows of every component, and the
    // converted rows, at the output width.
    total +=
        (uint64_t)cinfo->output_width * (uint64_t)(cinfo->num_components + 4) * maxV * DCTSIZE * 4;
    return total;
}

// All library calls of one decode, below the setjmp. Only memory reached
// through result and cinfo changes after it.
DecodeStatus RunDecoder(j_decompress_ptr cinfo, JpegErrorManager* errors, plat::File* file,
                        const ScaleChooser& chooseScale, bool grayOutput,
                        DecodeAdmission* admission, DecodedJpeg* result) {
    jpeg_progress_mgr progress;
    progress.progress_monitor = LimitScans;
    if (setjmp(errors->jump)) {
        FreeImageRows(&result->image);
        result->message = errors->message;
        // The library's whole-image buffers outgrew its limit.
        if (errors->pub.msg_code == JERR_NO_BACKING_STORE) return DecodeStatus::kOverBudget;
        return DecodeStatus::kLibraryError;
    }

    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = (long)std::min<uint64_t>(admission->LibraryLimit(), LONG_MAX);
    cinfo->progress = &progress;
    UseHandleSource(cinfo, file);
    for (int code : {kApp1, kApp2, kApp13}) jpeg_save_markers(cinfo, code, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    if (!ReadSavedMarkers(cinfo, &result->metadata)) return DecodeStatus::kTableFailed;
    result->sourceWidth = cinfo->image_width;
    result->sourceHeight = cinfo->image_height;

    const DctScale scale = chooseScale(*result);
#if JPEG_LIB_VERSION >= 70
    cinfo->scale_num = scale.num * cinfo->block_size;
    cinfo->scale_denom = scale.denom * cinfo->block_size;
#else
    cinfo->scale_num = scale.num;
    cinfo->scale_denom = scale.denom;
#endif
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (cmyk)
        cinfo->out_color_space = JCS_CMYK;
    else if (grayOutput)
        cinfo->out_color_space = JCS_GRAYSCALE;
    // The effects and the turn know one gray byte or three color bytes per
    // pixel; a file of no known color space (two components, say) gets as
    // many bytes per pixel as it has components.
    result->components = cinfo->num_components;
    jpeg_calc_output_dimensions(cinfo);
    if (!cmyk && cinfo->output_components != 1 && cinfo->output_components != 3)
        return DecodeStatus::kComponents;

    DecodeNeeds needs;
    needs.width = cinfo->output_width;
    needs.height = cinfo->output_height;
    needs.bytesPerPixel = cmyk ? (grayOutput ? 1 : 3) : cinfo->output_components;
    needs.libraryBytes = LibraryBytes(cinfo);
    needs.rowBytes = RowsBytes(needs.width, needs.height, needs.bytesPerPixel);
    if (!admission->Admit(needs)) return DecodeStatus::kOverBudget;

    jpeg_start_decompress(cinfo);
    const int bytesPerPixel = needs.bytesPerPixel;
    RowsAllocation made =
        AllocateImageRows(&result->image, cinfo->output_width, cinfo->output_height, bytesPerPixel);
    if (made == RowsAllocation::kTableFailed) return DecodeStatus::kTableFailed;
    if (made == RowsAllocation::kRowFailed) return DecodeStatus::kRowFailed;

    if (cmyk) {
        uint32_t width = cinfo->output_width;
        JSAMPARRAY line =
            (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, width * 4, 1);
        JSAMPARRAY rgb =
            grayOutput ? (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, width * 3, 1)
                       : nullptr;
        bool inverted = cinfo->saw_Adobe_marker;
        while (cinfo->output_scanline < cinfo->output_height) {
            uint8_t* row = result->image.rows[cinfo->output_scanline];
            if (jpeg_read_scanlines(cinfo, line, 1) != 1) break;
            if (grayOutput) {
                ConvertCmykRow(line[0], rgb[0], width, inverted);
                GrayFromRgbRow(rgb[0], row, width);
            } else {
                ConvertCmykRow(line[0], row, width, inverted);
            }
        }
    } else {
        while (cinfo->output_scanline < cinfo->output_height) {
            JDIMENSION at = cinfo->output_scanline;
            if (jpeg_read_scanlines(cinfo, result->image.rows + at, cinfo->output_height - at) == 0)
                break;
        }
    }
    jpeg_finish_decompress(cinfo);
    return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeJpeg(plat::File* file, int scaleIndex, bool grayOutput, DecodedJpeg* result,
                        DecodeAdmission* admission) {
    const unsigned divisor = (unsigned)ScaleDivisors[scaleIndex];
    return DecodeJpeg(
        file,
        [divisor](const DecodedJpeg&) {
            return DctScale{1, divisor};
        },
        grayOutput, result, admission);
}

DecodeStatus DecodeJpeg(plat::File* file, const ScaleChooser& chooseScale, bool grayOutput,
                        DecodedJpeg* result, DecodeAdmission* admission) {
    *result = DecodedJpeg();
    FixedAdmission defaultAdmission(DefaultMemoryLimit());
    if (!admission) admission = &defaultAdmission;
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = InitJpegErrorManager(&errors);
    DecodeStatus status =
        RunDecoder(&cinfo, &errors, file, chooseScale, grayOutput, admission, result);
    cinfo.progress = nullptr;  // it lived in RunDecoder's frame
    jpeg_destroy_decompress(&cinfo);
    if (status != DecodeStatus::kOk) FreeImageRows(&result->image);
    result->warnings = errors.warnings;
    result->prematureEnds = errors.prematureEnds;
    result->firstWarning = errors.firstWarning;
    return status;
}
