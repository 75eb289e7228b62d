// Reading option values back from text (command-line values, History.txt
// fields): a display name or a number of the option tables, matched ignoring
// case, and a color written as six hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whether a and b are the same text ignoring case.
bool SameNoCase(const std::wstring& a, const std::wstring& b);

// Index of the first of `count` names that equals `text` ignoring case, or -1.
int FindName(const wchar_t* const* names, size_t count, const std::wstring& text);
template <size_t N>
int FindName(const wchar_t* const (&names)[N], const std::wstring& text) {
    return FindName(names, N, text);
}

// Index of the first of `count` numbers whose decimal form after `prefix`
// (for example "1/" for the scales) equals `text` ignoring case, or -1.
int FindNumber(const int* numbers, size_t count, const wchar_t* prefix, const std::wstring& text);
template <size_t N>
int FindNumber(const int (&numbers)[N], const wchar_t* prefix, const std::wstring& text) {
    return FindNumber(numbers, N, prefix, text);
}

// Exactly six hexadecimal digits (either case) as the 24-bit value they
// write, first digit highest; false for anything else.
bool ParseHexColor(const std::wstring& text, uint32_t* value);
