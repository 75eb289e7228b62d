#include "pipeline/exif.h"

#include <cstring>

namespace {

constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr uint64_t kEntrySize = 12;

// The TIFF structure after the signature, read in its own byte order.
class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Checks the "II*\0" or "MM\0*" header and finds IFD0.
    bool ReadHeader(uint64_t* ifd0) {
        if (size_ < 8) return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            bigEndian_ = false;
        else if (data_[0] == 'M' && data_[1] == 'M')
            bigEndian_ = true;
        else
            return false;
        uint32_t offset;
        if (Get16(2) != 42 || !Read32(4, &offset)) return false;
        *ifd0 = offset;
        return true;
    }

    // The position of the first entry and the entry count of the IFD at
    // offset; false unless the whole entry table lies inside the block.
    bool ReadIfd(uint64_t offset, uint64_t* firstEntry, uint16_t* count) {
        if (!Fits(offset, 2)) return false;
        *count = Get16(offset);
        *firstEntry = offset + 2;
        return Fits(*firstEntry, kEntrySize * *count);
    }

    // The first entry with this tag in an IFD's table, or false.
    bool FindEntry(uint64_t firstEntry, uint16_t count, uint16_t tag, uint64_t* entry) {
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t at = firstEntry + kEntrySize * i;
            if (Get16(at) == tag) {
                *entry = at;
                return true;
            }
        }
        return false;
    }

    bool Fits(uint64_t offset, uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    // Only for positions checked with Fits.
    uint16_t Get16(uint64_t at) const {
        const uint8_t* p = data_ + at;
        return bigEndian_ ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[1] << 8 | p[0]);
    }
    uint32_t Get32Unchecked(uint64_t at) const {
        const uint8_t* p = data_ + at;
        return bigEndian_
                   ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]
                   : (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
    bool Read32(uint64_t at, uint32_t* value) const {
        if (!Fits(at, 4)) return false;
        *value = Get32Unchecked(at);
        return true;
    }
    bool BigEndian() const { return bigEndian_; }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_ = false;
};

// Writes into a TIFF structure at a position checked with Fits.
void Put16(uint8_t* tiff, bool bigEndian, uint64_t at, uint16_t value) {
    tiff[at + (bigEndian ? 0 : 1)] = (uint8_t)(value >> 8);
    tiff[at + (bigEndian ? 1 : 0)] = (uint8_t)value;
}
void Put32(uint8_t* tiff, bool bigEndian, uint64_t at, uint32_t value) {
    Put16(tiff, bigEndian, at + (bigEndian ? 2 : 0), (uint16_t)value);
    Put16(tiff, bigEndian, at + (bigEndian ? 0 : 2), (uint16_t)(value >> 16));
}

}  // namespace

bool IsExifPayload(const uint8_t* data, size_t size) {
    return size >= sizeof kExifSignature &&
           memcmp(data, kExifSignature, sizeof kExifSignature) == 0;
}

int ReadExifOrientation(const uint8_t* data, size_t size) {
    if (!IsExifPayload(data, size)) return 1;
    TiffBytes bytes(data + sizeof kExifSignature, size - sizeof kExifSignature);
    uint64_t ifd0, firstEntry, entry;
    uint16_t count;
    if (!bytes.ReadHeader(&ifd0) || !bytes.ReadIfd(ifd0, &firstEntry, &count) ||
        !bytes.FindEntry(firstEntry, count, kOrientationTag, &entry))
        return 1;
    uint32_t valueCount = bytes.Get32Unchecked(entry + 4);
    if (bytes.Get16(entry + 2) != kTypeShort || valueCount != 1) return 1;
    uint16_t value = bytes.Get16(entry + 8);  // a short value sits in the entry
    return value >= 1 && value <= 8 ? value : 1;
}

bool PrepareExifForOutput(std::vector<uint8_t>* payload) {
    if (!IsExifPayload(payload->data(), payload->size())) return false;
    uint8_t* tiff = payload->data() + sizeof kExifSignature;
    TiffBytes bytes(tiff, payload->size() - sizeof kExifSignature);
    uint64_t ifd0, firstEntry, entry;
    uint16_t count;
    if (!bytes.ReadHeader(&ifd0) || !bytes.ReadIfd(ifd0, &firstEntry, &count)) return false;

    // Whatever the stored Orientation was (a value this program could not
    // use included), the output is shown as stored: one SHORT of 1.
    if (bytes.FindEntry(firstEntry, count, kOrientationTag, &entry)) {
        bool big = bytes.BigEndian();
        Put16(tiff, big, entry + 2, kTypeShort);
        Put32(tiff, big, entry + 4, 1);
        Put16(tiff, big, entry + 8, 1);
        Put16(tiff, big, entry + 10, 0);
    }

    // The thumbnail lives in IFD1, linked from the end of IFD0. It is
    // unlinked rather than kept: it shows the photo as the camera stored it,
    // before the effects and unturned, so with Orientation 1 a viewer that
    // shows thumbnails would show it lying on its side (and in the wrong
    // colors). Unlinking keeps every other offset in the block valid; the
    // thumbnail's bytes stay in the block, unreferenced.
    uint64_t next = firstEntry + kEntrySize * count;
    if (bytes.Fits(next, 4)) Put32(tiff, bytes.BigEndian(), next, 0);
    return true;
}
