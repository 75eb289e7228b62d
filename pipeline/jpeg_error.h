// An error manager that returns control to the caller instead of ending the
// process. Fatal library errors format their message and longjmp back to the
// setjmp of the function that runs the library calls; warnings are counted
// and decoding goes on.
//
// Usage: all library calls live in one function below
//     if (setjmp(errors.jump)) { ...clean up, report errors.message... }
// and no non-volatile local of that function changes after the setjmp.
#pragma once

#include <csetjmp>

#include "pipeline/jpeg_library.h"

struct JpegErrorManager {
    jpeg_error_mgr pub;  // the library's part comes first
    jmp_buf jump;
    int warnings;
    int prematureEnds;                   // how many of them were "Premature end of JPEG file"
    char message[JMSG_LENGTH_MAX];       // the fatal error's text
    char firstWarning[JMSG_LENGTH_MAX];  // the first warning's text, or empty
};

// Fills the library's standard routines and message table, then replaces the
// fatal exit and the message output. Returns the library's part, for the
// err field of a compression or decompression object.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* errors);

// Ends the current library call with a message of the program's own, through
// the same path as a fatal library error.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, const char* text);
