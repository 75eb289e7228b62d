/*
 * Feeds the decompressor from an open plat::File. UseHandleSource installs callbacks in a
 * HandleSource whose library struct comes first, so cinfo->src can be cast back to the whole
 * struct. The buffer and the struct come from the permanent pool, so both survive from one picture
 * to the next on the same object. Each refill reads up to 4096 bytes, and skips move through the
 * data by refilling as needed.
 */
#include "pipeline/handle_source.h"

namespace {

struct HandleSource {
    jpeg_source_mgr pub;  // the library's part comes first
    plat::File* file;
    JOCTET* buffer;
    boolean startOfFile;  // no byte has been read from the file yet
};

void InitHandleSource(j_decompress_ptr cinfo) {
    HandleSource* src = (HandleSource*)cinfo->src;
    // This is reset for each picture, so an empty file is caught for every file read through a
    // reused object.
    src->startOfFile = TRUE;
}

// An empty file is fatal; any later end of file is a warning, and a fake
// end-of-image marker lets the decoder finish the picture.
boolean FillHandleSource(j_decompress_ptr cinfo) {
    HandleSource* src = (HandleSource*)cinfo->src;
    size_t count = src->file->Read(src->buffer, kHandleBufferSize);
    if (count == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // At a later end of file, a two-byte EOI marker stands in for the missing data.
        src->buffer[0] = (JOCTET)0xFF;
        src->buffer[1] = (JOCTET)JPEG_EOI;
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipHandleSource(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    HandleSource* src = (HandleSource*)cinfo->src;
    // Whole buffers are dropped until the skip ends inside one. At end of file each refill yields
    // two bytes, so the loop still ends.
    while (count > (long)src->pub.bytes_in_buffer) {
        count -= (long)src->pub.bytes_in_buffer;
        FillHandleSource(cinfo);
    }
    src->pub.next_input_byte += (size_t)count;
    src->pub.bytes_in_buffer -= (size_t)count;
}

void TermHandleSource(j_decompress_ptr) {}

}  // namespace

void UseHandleSource(j_decompress_ptr cinfo, plat::File* file) {
    if (!cinfo->src) {
        cinfo->src = (jpeg_source_mgr*)(*cinfo->mem->alloc_small)(
            (j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(HandleSource));
        HandleSource* src = (HandleSource*)cinfo->src;
        src->buffer = (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                                          kHandleBufferSize);
    }
    HandleSource* src = (HandleSource*)cinfo->src;
    src->pub.init_source = InitHandleSource;
    src->pub.fill_input_buffer = FillHandleSource;
    src->pub.skip_input_data = SkipHandleSource;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermHandleSource;
    src->file = file;
    // Zero makes the library's first byte request call FillHandleSource, so a reused object drops
    // any bytes left over from its previous file.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}
