// A JPEG data source that reads from an open file through 4096-byte buffers.
// The caller must have opened the file and is responsible for closing it
// after the decompression object is done with it.
#pragma once

#include "pipeline/jpeg_library.h"
#include "platform/platform.h"

constexpr size_t kHandleBufferSize = 4096;

// Installs the source on a decompression object (made once from the
// library's permanent pool and reused on later calls).
void UseHandleSource(j_decompress_ptr cinfo, plat::File* file);
