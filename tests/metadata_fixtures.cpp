/*
 * Builds the byte fixtures for metadata tests by hand. Put16 and Put32 write integers in either
 * byte order. MakeIfd lays out one TIFF directory with a trailing block for values longer than
 * four bytes, and MakeExifPayload chains IFD0 and an optional thumbnail IFD1 behind an eight-byte
 * TIFF header. WithMarkers splices segments right after the start-of-image marker. ReadMarkers
 * walks segments up to the first frame or scan header, and ExtractIccProfile joins APP2 profile
 * chunks by their chunk numbers.
 */
#include "tests/metadata_fixtures.h"

#include <map>

namespace {

void Put16(std::string* out, bool big, uint32_t v) {
    if (big) {
        out->push_back((char)(v >> 8));
        out->push_back((char)v);
    } else {
        out->push_back((char)v);
        out->push_back((char)(v >> 8));
    }
}

void Put32(std::string* out, bool big, uint32_t v) {
    // Big-endian writes the high half first, little-endian the low half, so the four bytes come
    // out in order for either choice.
    Put16(out, big, big ? v >> 16 : v & 0xFFFF);
    Put16(out, big, big ? v & 0xFFFF : v >> 16);
}

// An IFD at `offset` with its entries, the next-IFD link, then the long
// values.
std::string MakeIfd(bool big, uint32_t offset, const std::vector<ExifEntry>& entries,
                    uint32_t next) {
    std::string table, values;
    // Long values start after the count (2 bytes), 12 bytes per entry and the 4-byte next link.
    // For one entry at offset 8 that is 8 + 2 + 12 + 4 = 26, measured from the start of the TIFF
    // header.
    uint32_t valuesAt = offset + 2 + 12 * (uint32_t)entries.size() + 4;
    Put16(&table, big, (uint32_t)entries.size());
    for (const ExifEntry& e : entries) {
        Put16(&table, big, e.tag);
        Put16(&table, big, e.type);
        Put32(&table, big, e.count);
        if (e.value.size() <= 4) {
            // Values of four bytes or fewer are padded with zeros to fill the entry's value field.
            table += e.value + std::string(4 - e.value.size(), '\0');
        } else {
            Put32(&table, big, valuesAt + (uint32_t)values.size());
            values += e.value;
        }
    }
    Put32(&table, big, next);
    return table + values;
}

}  // namespace

std::string ExifShort(bool bigEndian, uint16_t value) {
    std::string s;
    Put16(&s, bigEndian, value);
    return s;
}

std::string ExifAscii(const std::string& text) { return text + std::string(1, '\0'); }

std::string MakeExifPayload(bool big, const std::vector<ExifEntry>& ifd0,
                            const std::string& thumbnail) {
    std::string tiff = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    Put32(&tiff, big, 8);
    std::string first = MakeIfd(big, 8, ifd0, 0);
    if (!thumbnail.empty()) {
        uint32_t ifd1 = 8 + (uint32_t)first.size();
        // IFD0 is rebuilt with the IFD1 link. The link field is always four bytes, so the size
        // used to place IFD1 stays correct.
        first = MakeIfd(big, 8, ifd0, ifd1);
        // The probe has IFD1's exact layout with placeholder values, which gives IFD1's size so
        // the thumbnail bytes can be placed right after it.
        std::string probe = MakeIfd(big, ifd1, {{0x0201, 4, 1, "...."}, {0x0202, 4, 1, "...."}}, 0);
        uint32_t thumbAt = ifd1 + (uint32_t)probe.size();
        std::string offset, length;
        Put32(&offset, big, thumbAt);
        Put32(&length, big, (uint32_t)thumbnail.size());
        first += MakeIfd(big, ifd1, {{0x0201, 4, 1, offset}, {0x0202, 4, 1, length}}, 0);
        first += thumbnail;
    }
    return std::string("Exif\0\0", 6) + tiff + first;
}

std::string MakeOrientationExif(bool bigEndian, int orientation) {
    return MakeExifPayload(bigEndian,
                           {{0x0112, 3, 1, ExifShort(bigEndian, (uint16_t)orientation)}});
}

std::string MakeIccProfile(size_t size, const char* colorSpace) {
    std::string p(size, '\0');
    for (size_t i = 0; i < size; ++i) p[i] = (char)((i * 131 + 7) >> 3);
    // The first four bytes hold the size, high byte first. The color space text overwrites bytes
    // 16 to 19, so size must be at least 20.
    for (int k = 0; k < 4; ++k) p[k] = (char)(size >> (24 - 8 * k));
    p.replace(16, 4, colorSpace, 4);
    return p;
}

std::string IccChunk(int number, int count, const std::string& bytes) {
    // Number and count are each stored as one byte.
    return std::string("ICC_PROFILE\0", 12) + (char)number + (char)count + bytes;
}

std::string WithMarkers(const std::string& jpeg, const std::vector<Marker>& markers) {
    std::string inserted;
    for (const Marker& m : markers) {
        inserted += (char)0xFF;
        inserted += (char)m.code;
        // The segment length counts its own two bytes, so a payload longer than 65533 bytes would
        // not fit the field.
        Put16(&inserted, true, (uint32_t)m.payload.size() + 2);
        inserted += m.payload;
    }
    return jpeg.substr(0, 2) + inserted + jpeg.substr(2);
}

std::vector<Marker> ReadMarkers(const std::string& jpeg) {
    std::vector<Marker> markers;
    size_t at = 2;
    // Walking stops at a byte other than 0xFF, at SOF0, SOF2 or SOS, or at a length that is below
    // 2 or runs past the end. Only APP0 to APP15 and comment segments are kept.
    while (at + 4 <= jpeg.size() && (uint8_t)jpeg[at] == 0xFF) {
        int code = (uint8_t)jpeg[at + 1];
        if (code == 0xC0 || code == 0xC2 || code == 0xDA) break;
        size_t length = (uint8_t)jpeg[at + 2] << 8 | (uint8_t)jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE)
            markers.push_back({code, jpeg.substr(at + 4, length - 2)});
        at += 2 + length;
    }
    return markers;
}

std::string ExtractIccProfile(const std::string& jpeg) {
    std::map<int, std::string> chunks;
    for (const Marker& m : ReadMarkers(jpeg))
        if (m.code == 0xE2 && m.payload.compare(0, 12, std::string("ICC_PROFILE\0", 12)) == 0)
            chunks[(uint8_t)m.payload[12]] = m.payload.substr(14);
    std::string profile;
    for (const auto& [number, bytes] : chunks) profile += bytes;
    return profile;
}
