/*
 * Sorts a file's APP1, APP2 and APP13 markers into a PhotoMetadata and builds an output's markers
 * from it. ReadPhotoMetadata keeps the first EXIF and first XMP payload, gathers ICC chunks to
 * join once the scan is done, and keeps every IPTC block. MarkersForOutput writes EXIF, XMP, a
 * matching ICC profile and the IPTC blocks in that order, each orientation reset first. The XMP
 * edit scans bytes for the tiff:Orientation name rather than parsing XML.
 */
#include "pipeline/photo_metadata.h"

#include <cstring>

#include "pipeline/exif.h"
#include "pipeline/icc_profile.h"

namespace {

// sizeof counts the terminating 0, so matches also require the 0 right after the signature text.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // and its 0
constexpr char kIptcSignature[] = "Photoshop 3.0";                // and its 0

bool StartsWith(const std::vector<uint8_t>& data, const char* text, size_t length) {
    return data.size() >= length && memcmp(data.data(), text, length) == 0;
}

bool IsIptcPayload(const std::vector<uint8_t>& data) {
    return StartsWith(data, kIptcSignature, sizeof kIptcSignature);
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first position at or after `from` that holds c, or the size.
size_t Find(const std::vector<uint8_t>& p, size_t from, uint8_t c) {
    while (from < p.size() && p[from] != c) ++from;
    return from;
}

// The value after a tiff:Orientation name that starts at `name` and ends at
// `end`: the quoted text of an attribute (name="6") or the text of an element
// (<tiff:Orientation>6</...>). False for a closing tag or anything else.
bool FindOrientationValue(const std::vector<uint8_t>& p, size_t name, size_t end, size_t* start,
                          size_t* stop) {
    // The byte before the name, or 0 when the name starts the payload.
    uint8_t before = name > 0 ? p[name - 1] : 0;
    // A preceding '/' means a closing tag, which holds no value.
    if (before == '/') return false;
    if (before == '<') {
        // The element name must end at '>' or whitespace; otherwise it is only the start of a
        // longer name.
        if (end < p.size() && p[end] != '>' && !IsSpace(p[end])) return false;
        size_t close = Find(p, end, '>');
        // A self-closing element holds no text. close - 1 stays in range because close is at least
        // end, which is past the name.
        if (close >= p.size() || p[close - 1] == '/') return false;
        *start = close + 1;
        *stop = Find(p, *start, '<');
        // The text runs to the next '<', and there must be one.
        return *stop < p.size();
    }
    // An attribute needs optional spaces, '=', optional spaces and then a quote; its value ends at
    // the next quote of the same kind.
    size_t i = end;
    while (i < p.size() && IsSpace(p[i])) ++i;
    if (i >= p.size() || p[i] != '=') return false;
    ++i;
    while (i < p.size() && IsSpace(p[i])) ++i;
    if (i >= p.size() || (p[i] != '"' && p[i] != '\'')) return false;
    *start = i + 1;
    *stop = Find(p, *start, p[i]);
    return *stop < p.size();
}

}  // namespace

bool IsXmpPayload(const uint8_t* data, size_t size) {
    return size >= sizeof kXmpSignature && memcmp(data, kXmpSignature, sizeof kXmpSignature) == 0;
}

void ResetXmpOrientation(std::vector<uint8_t>* payload) {
    static const char kName[] = "tiff:Orientation";
    const size_t nameLength = sizeof kName - 1;
    std::vector<uint8_t>& p = *payload;
    // The scan starts after the signature and its 0.
    size_t at = sizeof kXmpSignature;
    while (at + nameLength <= p.size()) {
        if (memcmp(p.data() + at, kName, nameLength) != 0) {
            ++at;
            continue;
        }
        size_t start, stop;
        if (!FindOrientationValue(p, at, at + nameLength, &start, &stop)) {
            // A name with no readable value is passed over whole.
            at += nameLength;
            continue;
        }
        // Each value becomes the single byte '1': "6" keeps its length, while " 6 " shrinks by two
        // and "" grows by one.
        p.erase(p.begin() + start, p.begin() + stop);
        p.insert(p.begin() + start, '1');
        // The scan resumes just past the new '1', so the edited value is not scanned again.
        at = start + 1;
    }
}

void ReadPhotoMetadata(const std::vector<JpegMarker>& markers, PhotoMetadata* metadata) {
    *metadata = PhotoMetadata();
    std::vector<const JpegMarker*> iccChunks;
    bool haveExif = false, haveXmp = false;
    for (const JpegMarker& m : markers) {
        const uint8_t* d = m.data.data();
        size_t size = m.data.size();
        // Only the first EXIF payload is read for orientation and kept.
        if (m.code == kApp1 && !haveExif && IsExifPayload(d, size)) {
            haveExif = true;
            metadata->orientation = ReadExifOrientation(d, size);
            metadata->exif = m.data;
        } else if (m.code == kApp1 && !haveXmp && IsXmpPayload(d, size)) {
            haveXmp = true;
            metadata->xmp = m.data;
        } else if (m.code == kApp2 && IsIccChunk(d, size)) {
            iccChunks.push_back(&m);
        } else if (m.code == kApp13 && IsIptcPayload(m.data)) {
            metadata->iptc.push_back(m.data);
        }
    }
    // Chunks are joined once, after every marker has been seen.
    if (!iccChunks.empty()) JoinIccChunks(iccChunks, &metadata->iccProfile);
}

std::vector<JpegMarker> MarkersForOutput(const PhotoMetadata& metadata, bool grayOutput,
                                         bool keepMetadata) {
    std::vector<JpegMarker> out;
    if (keepMetadata && !metadata.exif.empty()) {
        JpegMarker exif{kApp1, metadata.exif};
        // An EXIF block whose first directory cannot be read could still
        // carry an orientation some viewer finds: it is not copied.
        if (PrepareExifForOutput(&exif.data)) out.push_back(std::move(exif));
    }
    if (keepMetadata && !metadata.xmp.empty()) {
        JpegMarker xmp{kApp1, metadata.xmp};
        ResetXmpOrientation(&xmp.data);
        // A packet that the edit left longer than one segment's payload is left out rather than
        // split.
        if (xmp.data.size() <= kMaxMarkerPayload) out.push_back(std::move(xmp));
    }
    // The profile is kept only when its color space matches the output's.
    IccColorSpace wanted = grayOutput ? IccColorSpace::kGray : IccColorSpace::kRgb;
    std::vector<JpegMarker> icc;
    // The profile goes out even without keepMetadata.
    if (!metadata.iccProfile.empty() && ProfileColorSpace(metadata.iccProfile) == wanted &&
        SplitIccProfile(metadata.iccProfile, &icc))
        for (JpegMarker& chunk : icc) out.push_back(std::move(chunk));
    if (keepMetadata)
        for (const std::vector<uint8_t>& block : metadata.iptc) out.push_back({kApp13, block});
    return out;
}
