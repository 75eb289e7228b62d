// A JPEG data destination that writes to an open file through a 4096-byte
// buffer. The caller must have created the file and is responsible for
// closing it after the compression object is done with it.
#pragma once

#include "pipeline/jpeg_library.h"
#include "platform/platform.h"

// Installs the destination on a compression object (made once from the
// library's permanent pool and reused on later calls).
void UseHandleDestination(j_compress_ptr cinfo, plat::File* file);
