// Conversions between wchar_t text and UTF-16LE or UTF-8 bytes. wchar_t is
// UTF-16 on Windows and UTF-32 elsewhere; both are handled here.
#include "platform/platform.h"

namespace plat {

namespace {

void AppendUtf16Unit(std::string* out, uint32_t unit) {
    out->push_back((char)(unit & 0xFF));
    out->push_back((char)((unit >> 8) & 0xFF));
}

void AppendCodePoint(std::wstring* out, uint32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out->push_back((wchar_t)(0xD800 + (cp >> 10)));
            out->push_back((wchar_t)(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out->push_back((wchar_t)cp);
}

// Reads one code point from wchar_t text at *i, joining surrogate pairs.
uint32_t NextCodePoint(const std::wstring& text, size_t* i) {
    uint32_t c = (uint32_t)text[(*i)++];
    if (c >= 0xD800 && c < 0xDC00 && *i < text.size()) {
        uint32_t low = (uint32_t)text[*i];
        if (low >= 0xDC00 && low < 0xE000) {
            ++*i;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    if (c >= 0xD800 && c < 0xE000) return 0xFFFD;
    if (c > 0x10FFFF) return 0xFFFD;
    return c;
}

}  // namespace

std::string EncodeUtf16LE(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, &i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUtf16Unit(&out, 0xD800 + (cp >> 10));
            AppendUtf16Unit(&out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUtf16Unit(&out, cp);
        }
    }
    return out;
}

std::wstring DecodeUtf16LE(const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    size_t count = size / 2;
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t unit = bytes[2 * i] | ((uint32_t)bytes[2 * i + 1] << 8);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            uint32_t low = bytes[2 * i + 2] | ((uint32_t)bytes[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendCodePoint(&out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        out.push_back((wchar_t)unit);
    }
    return out;
}

namespace {

void AppendUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back((char)cp);
    } else if (cp < 0x800) {
        out->push_back((char)(0xC0 | (cp >> 6)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back((char)(0xE0 | (cp >> 12)));
        out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | (cp >> 18)));
        out->push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence at s (n bytes left), or 0
// when there is none: no overlong forms, no surrogates, nothing past
// U+10FFFF. Its code point goes to *cp.
size_t ReadUtf8Sequence(const unsigned char* s, size_t n, uint32_t* cp) {
    const unsigned char c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // overlong below U+0800
        if (c == 0xED) high = 0x9F;  // U+D800..U+DFFF
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;   // overlong below U+10000
        if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    if (n < length || s[1] < low || s[1] > high) return 0;
    uint32_t value = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (s[k] & 0x3F);
    }
    *cp = value;
    return length;
}

// Decodes UTF-8; a byte that starts no well-formed sequence becomes
// U+FFFD, or with escapeBytes the lone surrogate U+DC00 + byte.
std::wstring DecodeUtf8Bytes(const std::string& text, bool escapeBytes) {
    std::wstring out;
    out.reserve(text.size());
    const unsigned char* s = (const unsigned char*)text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        size_t length = ReadUtf8Sequence(s + i, n - i, &cp);
        if (length == 0) {
            out.push_back((wchar_t)(escapeBytes ? 0xDC00 + s[i] : 0xFFFD));
            ++i;
            continue;
        }
        AppendCodePoint(&out, cp);
        i += length;
    }
    return out;
}

bool IsEscapedByte(uint32_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
bool IsHighSurrogate(wchar_t c) { return (uint32_t)c >= 0xD800 && (uint32_t)c < 0xDC00; }
bool IsLowSurrogate(wchar_t c) { return (uint32_t)c >= 0xDC00 && (uint32_t)c < 0xE000; }

}  // namespace

std::string EncodeUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) AppendUtf8(&out, NextCodePoint(text, &i));
    return out;
}

std::wstring DecodeUtf8(const std::string& text) { return DecodeUtf8Bytes(text, false); }

std::wstring DecodeOsPath(const std::string& bytes) { return DecodeUtf8Bytes(bytes, true); }

std::string EncodeOsPath(const std::wstring& path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        if (IsEscapedByte((uint32_t)path[i])) {
            out.push_back((char)(path[i++] - 0xDC00));
            continue;
        }
        AppendUtf8(&out, NextCodePoint(path, &i));
    }
    return out;
}

bool HasEscapedBytes(const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Where wchar_t is 16 bits the low half of a pair can hold the same
        // value as an escaped byte; a pair is a character, not an escape.
        if (sizeof(wchar_t) == 2 && IsHighSurrogate(text[i]) && i + 1 < text.size() &&
            IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        if (IsEscapedByte((uint32_t)text[i])) return true;
    }
    return false;
}

std::string PathBytes(const std::wstring& path) {
#ifdef _WIN32
    std::string out;
    for (wchar_t c : path) AppendUtf16Unit(&out, (uint32_t)c);
    return out;
#else
    return EncodeOsPath(path);
#endif
}

bool PathShownWithLoss(const std::wstring& path) {
    if constexpr (sizeof(wchar_t) == 2) {
        for (size_t i = 0; i < path.size(); ++i) {
            if (IsHighSurrogate(path[i]) && i + 1 < path.size() && IsLowSurrogate(path[i + 1])) {
                ++i;  // a pair
                continue;
            }
            if (IsHighSurrogate(path[i]) || IsLowSurrogate(path[i])) return true;
        }
        return false;
    }
    return HasEscapedBytes(path);
}

}  // namespace plat
