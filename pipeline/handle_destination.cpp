/*
 * Connects the compressor to an open plat::File. UseHandleDestination installs three callbacks in
 * a HandleDestination whose library struct comes first, so cinfo->dest can be cast back to the
 * whole struct. At the start of compression the library calls InitHandleDestination, which takes
 * the buffer. EmptyHandleDestination flushes the full buffer each time it fills, and
 * TermHandleDestination writes the remainder at the end. A failed write leaves through the
 * library's error exit.
 */
#include "pipeline/handle_destination.h"

#include "pipeline/handle_source.h"

namespace {

struct HandleDestination {
    jpeg_destination_mgr pub;  // the library's part comes first
    plat::File* file;
    JOCTET* buffer;
};

void InitHandleDestination(j_compress_ptr cinfo) {
    HandleDestination* dest = (HandleDestination*)cinfo->dest;
    // The buffer comes from JPOOL_IMAGE, so each picture gets a fresh one. The library frees it
    // with that picture's memory.
    dest->buffer =
        (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_IMAGE, kHandleBufferSize);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kHandleBufferSize;
}

// A short write (a full disk) is fatal.
boolean EmptyHandleDestination(j_compress_ptr cinfo) {
    HandleDestination* dest = (HandleDestination*)cinfo->dest;
    if (dest->file->Write(dest->buffer, kHandleBufferSize) != kHandleBufferSize)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    // A refill always hands back the whole buffer, so the next flush can again write exactly
    // kHandleBufferSize bytes.
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kHandleBufferSize;
    return TRUE;
}

// Writes what is left in the buffer; nothing when the picture ended exactly
// on a buffer boundary.
void TermHandleDestination(j_compress_ptr cinfo) {
    HandleDestination* dest = (HandleDestination*)cinfo->dest;
    // For example, 1000 bytes still free leaves 4096 - 1000 = 3096 bytes to write.
    size_t count = kHandleBufferSize - dest->pub.free_in_buffer;
    if (count == 0) return;
    if (dest->file->Write(dest->buffer, count) != count) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

void UseHandleDestination(j_compress_ptr cinfo, plat::File* file) {
    if (!cinfo->dest) {
        cinfo->dest = (jpeg_destination_mgr*)(*cinfo->mem->alloc_small)(
            (j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(HandleDestination));
    }
    HandleDestination* dest = (HandleDestination*)cinfo->dest;
    dest->pub.init_destination = InitHandleDestination;
    dest->pub.empty_output_buffer = EmptyHandleDestination;
    dest->pub.term_destination = TermHandleDestination;
    dest->file = file;
}
