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

std::string EncodeUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, &i);
        if (cp < 0x80) {
            out.push_back((char)cp);
        } else if (cp < 0x800) {
            out.push_back((char)(0xC0 | (cp >> 6)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back((char)(0xE0 | (cp >> 12)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else {
            out.push_back((char)(0xF0 | (cp >> 18)));
            out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring DecodeUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const unsigned char* s = (const unsigned char*)text.data();
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (size_t)extra >= n - i) {
            out.push_back((wchar_t)0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : (uint32_t)(c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back((wchar_t)0xFFFD);
            ++i;
            continue;
        }
        AppendCodePoint(&out, cp);
        i += (size_t)extra + 1;
    }
    return out;
}

}  // namespace plat
