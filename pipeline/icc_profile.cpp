/*
 * Converts ICC profiles between one byte array and the chunked APP2 form. IsIccChunk recognises a
 * chunk by its 12-byte signature. JoinIccChunks checks a set of chunks and concatenates their
 * payloads by sequence number. ProfileColorSpace reads the color space field of the header.
 * SplitIccProfile does the reverse of joining. Every chunk carries a 14-byte header, so a marker
 * has room for kMaxMarkerPayload minus 14 bytes of profile data.
 */
#include "pipeline/icc_profile.h"

#include <cstring>

namespace {

constexpr uint8_t kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kChunkHeader = sizeof kIccSignature + 2;  // + number, count
constexpr size_t kMaxChunkData = kMaxMarkerPayload - kChunkHeader;
// The sequence number and the chunk count are single bytes, so no sequence can have more than 255
// chunks.
constexpr size_t kMaxChunks = 255;
constexpr size_t kProfileHeader = 128;

// ICC header fields are big-endian. The size field at offset 0 is read through this function.
uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

}  // namespace

bool IsIccChunk(const uint8_t* data, size_t size) {
    return size >= kChunkHeader && memcmp(data, kIccSignature, sizeof kIccSignature) == 0;
}

bool JoinIccChunks(const std::vector<const JpegMarker*>& chunks, std::vector<uint8_t>* profile) {
    profile->clear();
    if (chunks.empty() || chunks.size() > kMaxChunks) return false;
    const size_t count = chunks.size();
    // Where each sequence number is, from 1 to count.
    std::vector<const JpegMarker*> inOrder(count + 1, nullptr);
    for (const JpegMarker* chunk : chunks) {
        const std::vector<uint8_t>& d = chunk->data;
        if (!IsIccChunk(d.data(), d.size())) return false;
        size_t number = d[sizeof kIccSignature], declared = d[sizeof kIccSignature + 1];
        // A chunk is refused when its count differs from the number of chunks given, when its
        // number is 0 or above the count, or when its number repeats. Once every chunk passes,
        // each slot from 1 to count holds one chunk, so the joining loop never meets a null.
        if (declared != count || number < 1 || number > count || inOrder[number]) return false;
        inOrder[number] = chunk;
    }
    for (size_t number = 1; number <= count; ++number) {
        const std::vector<uint8_t>& d = inOrder[number]->data;
        profile->insert(profile->end(), d.begin() + kChunkHeader, d.end());
    }
    // A profile shorter than it says it is lost its end somewhere.
    if (profile->size() < kProfileHeader || BigEndian32(profile->data()) > profile->size()) {
        profile->clear();
        return false;
    }
    return true;
}

IccColorSpace ProfileColorSpace(const std::vector<uint8_t>& profile) {
    if (profile.size() < kProfileHeader) return IccColorSpace::kOther;
    // Bytes 16 to 19 of the header; the 128-byte check above keeps them in range.
    const uint8_t* space = profile.data() + 16;
    if (memcmp(space, "RGB ", 4) == 0) return IccColorSpace::kRgb;
    if (memcmp(space, "GRAY", 4) == 0) return IccColorSpace::kGray;
    return IccColorSpace::kOther;
}

bool SplitIccProfile(const std::vector<uint8_t>& profile, std::vector<JpegMarker>* markers) {
    markers->clear();
    // This rounds up: a profile one byte longer than two full chunks needs 3 markers. An empty
    // profile gives 0 and is refused.
    size_t count = (profile.size() + kMaxChunkData - 1) / kMaxChunkData;
    if (count == 0 || count > kMaxChunks) return false;
    markers->resize(count);
    for (size_t i = 0; i < count; ++i) {
        size_t start = i * kMaxChunkData;
        size_t length =
            profile.size() - start < kMaxChunkData ? profile.size() - start : kMaxChunkData;
        JpegMarker& m = (*markers)[i];
        m.code = kApp2;
        m.data.assign(kIccSignature, kIccSignature + sizeof kIccSignature);
        m.data.push_back((uint8_t)(i + 1));
        // The count fits in a byte because the check above caps it at 255.
        m.data.push_back((uint8_t)count);
        m.data.insert(m.data.end(), profile.begin() + start, profile.begin() + start + length);
    }
    return true;
}
