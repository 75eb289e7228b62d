/*
 * Compresses ImageRows into an open file. EncodeJpeg owns the compression object and the error
 * manager. RunEncoder makes every library call after setting the jump point, so a fatal library
 * error comes back there as kLibraryError. The input description precedes jpeg_set_defaults, which
 * reads the color space, and the quality setting follows the defaults it would override.
 * WriteRotatedJpeg does the writing, possibly using turned, and adds the extra markers.
 */
#include "pipeline/jpeg_encode.h"

#include "pipeline/handle_destination.h"
#include "pipeline/jpeg_error.h"
#include "pipeline/rotate.h"

namespace {

// All library calls of one encode, below the setjmp.
EncodeStatus RunEncoder(j_compress_ptr cinfo, JpegErrorManager* errors, plat::File* file,
                        const ImageRows& image, int quality, int rotation, ImageRows* turned,
                        const std::vector<JpegMarker>* markers) {
    // setjmp returns nonzero when ExitWithMessage or FailJpeg jumps back here.
    if (setjmp(errors->jump)) return EncodeStatus::kLibraryError;

    jpeg_create_compress(cinfo);
    UseHandleDestination(cinfo, file);
    cinfo->image_width = image.width;
    cinfo->image_height = image.height;
    cinfo->input_components = image.bytesPerPixel;
    cinfo->in_color_space = image.bytesPerPixel == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    if (!WriteRotatedJpeg(cinfo, image, rotation, turned, markers))
        return EncodeStatus::kTurnFailed;
    jpeg_finish_compress(cinfo);
    return EncodeStatus::kOk;
}

}  // namespace

EncodeStatus EncodeJpeg(plat::File* file, const ImageRows& image, int quality, int rotation,
                        std::string* message, const std::vector<JpegMarker>* markers) {
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = InitJpegErrorManager(&errors);
    ImageRows turned;
    EncodeStatus status =
        RunEncoder(&cinfo, &errors, file, image, quality, rotation, &turned, markers);
    // These clean-up steps run whatever the status. Destroying frees the library's pools, and
    // turned is freed here because a jump out of RunEncoder skips any cleanup inside it.
    jpeg_destroy_compress(&cinfo);
    FreeImageRows(&turned);
    if (status == EncodeStatus::kLibraryError && message) *message = errors.message;
    return status;
}
