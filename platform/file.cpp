// The parts of File that are the same on every system; closing the handle
// itself is in platform/win32 and platform/posix.
#include "platform/platform.h"

namespace plat {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kInvalid;
    }
    return *this;
}

void File::Close() {
    if (handle_ != kInvalid) {
        ReleaseHandle(handle_);
        handle_ = kInvalid;
    }
}

}  // namespace plat
