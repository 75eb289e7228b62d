// Output files that appear whole or not at all. Each is written to a
// temporary file in the output folder and moved to its name only when it is
// complete and closed, and that move never replaces a file already there. A
// process killed in the middle leaves at most a "~N.part" file behind,
// never a cut picture under a picture's name.
#pragma once

#include <string>

#include "platform/platform.h"

// Names a move must not take when the wanted name is already in the folder:
// the names the other items of the run own or were given.
class ReservedNames {
public:
    virtual ~ReservedNames() = default;
    virtual bool IsReserved(const std::wstring& name) const = 0;
};

// name with " (number)" before its extension (the text from its last '.'),
// or at its end when it has none: "p.jpg", 2 gives "p (2).jpg".
std::wstring NumberedName(const std::wstring& name, int number);

// Creates a new temporary file "~N.part" in folder (prefix + "N.part");
// *path receives its path. The leading '~' and the ".part" extension make a
// name that no output, which always has a JPEG extension, can have.
plat::File CreateTemporaryOutput(const std::wstring& folder, std::wstring* path,
                                 const std::wstring& prefix = L"~");

// Moves the complete temporary file to folder + name. When that name is
// taken it moves on to the next NumberedName of ownName (2, 3, ...) that is
// neither in the folder nor reserved. On success *saved is the name taken;
// on failure the temporary file is removed and *reason holds the system's
// reason.
bool MoveIntoPlace(const std::wstring& temporaryPath, const std::wstring& folder,
                   const std::wstring& name, const std::wstring& ownName,
                   const ReservedNames* reserved, std::wstring* saved, std::wstring* reason);
