/*
 * Routes libjpeg errors and warnings into a JpegErrorManager. Fatal errors format their text into
 * message and longjmp to the caller's jump buffer. Warnings are counted, and the first one's text
 * is kept. All printed output is dropped. FailJpeg gives code outside the library the same exit
 * with its own text.
 */
#include "pipeline/jpeg_error.h"

#include <cstring>

namespace {

void ExitWithMessage(j_common_ptr cinfo) {
    JpegErrorManager* errors = (JpegErrorManager*)cinfo->err;
    (*cinfo->err->format_message)(cinfo, errors->message);
    // This never returns, so the frame that called setjmp must still be live when any library call
    // fails.
    longjmp(errors->jump, 1);
}

// Level -1 is a warning; higher levels are trace messages, which stay off.
void CountMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    JpegErrorManager* errors = (JpegErrorManager*)cinfo->err;
    if (errors->warnings == 0) (*cinfo->err->format_message)(cinfo, errors->firstWarning);
    errors->warnings++;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) errors->prematureEnds++;
    // This keeps the library's own warning count in step with the count kept here.
    cinfo->err->num_warnings++;
}

void IgnoreOutput(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* errors) {
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = ExitWithMessage;
    errors->pub.emit_message = CountMessage;
    errors->pub.output_message = IgnoreOutput;
    errors->warnings = 0;
    errors->prematureEnds = 0;
    errors->message[0] = 0;
    errors->firstWarning[0] = 0;
    return &errors->pub;
}

void FailJpeg(j_common_ptr cinfo, const char* text) {
    JpegErrorManager* errors = (JpegErrorManager*)cinfo->err;
    strncpy(errors->message, text, sizeof errors->message - 1);
    errors->message[sizeof errors->message - 1] = 0;
    // Zero keeps the decoder from reading this failure as JERR_NO_BACKING_STORE.
    cinfo->err->msg_code = 0;  // not the library's own error
    longjmp(errors->jump, 1);
}
