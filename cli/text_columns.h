// How many terminal columns text takes: two for a wide (East Asian) character,
// none for a combining mark, one for the rest. The widths come from a table
// generated from Unicode's data when the program is built, so they do not
// depend on the C library or the locale.
#pragma once

#include <cstdint>
#include <string>

// 0, 1 or 2 for one code point.
int CharColumns(uint32_t codePoint);

// The columns of text (surrogate pairs are one character where wchar_t is
// 16 bits).
size_t TextColumns(const std::wstring& text);

// The longest end of text that fits in columns, cut between characters, never
// inside a surrogate pair, and never between a character and its combining
// marks.
std::wstring LastColumns(const std::wstring& text, size_t columns);

// Text fit for one terminal line: control characters and lone surrogates
// (names may hold both) become U+FFFD.
std::wstring PrintableText(const std::wstring& text);
