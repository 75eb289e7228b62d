/*
 * Reads option values from text: FindName and FindNumber scan a table in order through the
 * case-blind SameNoCase and return the first matching index or -1, and ParseHexColor reads six
 * hexadecimal digits.
 */
#include "options/name_lookup.h"

#include "platform/platform.h"

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    return plat::CompareNoCase(a.c_str(), b.c_str()) == 0;
}

int FindName(const wchar_t* const* names, size_t count, const std::wstring& text) {
    for (size_t i = 0; i < count; ++i)
        if (SameNoCase(text, names[i])) return (int)i;
    return -1;
}

int FindNumber(const int* numbers, size_t count, const wchar_t* prefix, const std::wstring& text) {
    for (size_t i = 0; i < count; ++i)
        if (SameNoCase(text, prefix + std::to_wstring(numbers[i]))) return (int)i;
    return -1;
}

bool ParseHexColor(const std::wstring& text, uint32_t* value) {
    if (text.size() != 6) return false;
    uint32_t v = 0;
    for (wchar_t c : text) {
        uint32_t digit;
        if (c >= L'0' && c <= L'9')
            digit = (uint32_t)(c - L'0');
        else if (c >= L'A' && c <= L'F')
            digit = (uint32_t)(c - L'A' + 10);
        else if (c >= L'a' && c <= L'f')
            digit = (uint32_t)(c - L'a' + 10);
        else
            return false;
        // Each digit shifts the value four bits up, so "00FF10" gives 0x00FF10; on a bad digit the
        // function returns before *value is written.
        v = v * 16 + digit;
    }
    *value = v;
    return true;
}
