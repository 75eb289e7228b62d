// Column widths from the generated table: two sorted lists of ranges,
// searched by halves.
#include "cli/text_columns.h"

#include <algorithm>
#include <vector>

namespace {

// An inclusive range of code points, first..last; the searches rely on each table being sorted by
// first.
struct CharRange {
    uint32_t first, last;
};

#include "char_width_table.h"

// upper_bound gives the first range starting above cp, so only the range before it can hold cp; cp
// below every first yields found == ranges and false.
template <size_t N>
bool InRanges(const CharRange (&ranges)[N], uint32_t cp) {
    const CharRange* end = ranges + N;
    const CharRange* found = std::upper_bound(
        ranges, end, cp, [](uint32_t c, const CharRange& r) { return c < r.first; });
    return found != ranges && cp <= (found - 1)->last;
}

bool IsHigh(uint32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(uint32_t c) { return c >= 0xDC00 && c < 0xE000; }

// The characters of text as [start, end) positions with their code points.
struct Char {
    size_t start, end;
    uint32_t cp;
};

std::vector<Char> SplitChars(const std::wstring& text) {
    std::vector<Char> chars;
    for (size_t i = 0; i < text.size();) {
        uint32_t c = (uint32_t)text[i];
        // A pair joins only with 16-bit wchar_t and a high half followed by a low half; 0xD83D
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and a lone half stays a character
        // of its own value.
        if (sizeof(wchar_t) == 2 && IsHigh(c) && i + 1 < text.size() &&
            IsLow((uint32_t)text[i + 1])) {
            chars.push_back(
                {i, i + 2, 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)text[i + 1] - 0xDC00)});
            i += 2;
        } else {
            chars.push_back({i, i + 1, c});
            ++i;
        }
    }
    return chars;
}

}  // namespace

// NUL takes no column; the zero-width table is checked before the wide one.
int CharColumns(uint32_t cp) {
    if (cp == 0) return 0;
    if (InRanges(kZeroWidthRanges, cp)) return 0;
    return InRanges(kWideRanges, cp) ? 2 : 1;
}

size_t TextColumns(const std::wstring& text) {
    size_t columns = 0;
    for (const Char& c : SplitChars(text)) columns += (size_t)CharColumns(c.cp);
    return columns;
}

std::wstring LastColumns(const std::wstring& text, size_t columns) {
    const std::vector<Char> chars = SplitChars(text);
    size_t used = 0, start = chars.size();
    while (start > 0) {
        // A base character goes together with the marks that follow it.
        size_t base = start - 1;
        size_t width = (size_t)CharColumns(chars[base].cp);
        // Zero-width characters are grouped with the character before them, and the whole group is
        // taken or none of it; the first group that does not fit ends the walk, so "ab" in one
        // column gives "b".
        while (base > 0 && CharColumns(chars[base].cp) == 0) {
            --base;
            width += (size_t)CharColumns(chars[base].cp);
        }
        if (used + width > columns) break;
        used += width;
        start = base;
    }
    // When not even the last group fits, the result is empty.
    return start == chars.size() ? std::wstring() : text.substr(chars[start].start);
}

std::wstring PrintableText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (const Char& c : SplitChars(text)) {
        // C0 controls, DEL and C1 controls; values above 0x10FFFF can occur only where wchar_t is
        // 32 bits.
        bool control = c.cp < 0x20 || (c.cp >= 0x7F && c.cp < 0xA0);
        bool loneSurrogate = c.cp >= 0xD800 && c.cp < 0xE000;
        if (control || loneSurrogate || c.cp > 0x10FFFF)
            out += L'\uFFFD';
        else
            out.append(text, c.start, c.end - c.start);
    }
    return out;
}
