// The quoted command line as an item list.
#include "batch/batch_items.h"

#include <cwchar>

namespace {

// Finds item index: [*begin, *end) between its two quotes.
bool FindQuotedItem(const wchar_t* arguments, uint32_t index, const wchar_t** begin,
                    const wchar_t** end) {
    uint64_t quote = 0;  // quotes seen so far
    const wchar_t* open = nullptr;
    for (const wchar_t* p = arguments; *p; ++p) {
        if (*p != L'"') continue;
        if (quote == 2ull * index) open = p + 1;
        if (quote == 2ull * index + 1) {
            *begin = open;
            *end = p;
            return true;
        }
        ++quote;
    }
    return false;
}

}  // namespace

uint32_t QueryQuotedItem(const wchar_t* arguments, uint32_t index, wchar_t* buffer,
                         uint32_t bufferLength) {
    if (index == kItemCountQuery) {
        uint32_t quotes = 0;
        for (const wchar_t* p = arguments; *p; ++p)
            if (*p == L'"') ++quotes;
        return quotes / 2;
    }
    const wchar_t *begin, *end;
    if (!FindQuotedItem(arguments, index, &begin, &end)) return 0;
    uint32_t length = (uint32_t)(end - begin);
    if (!buffer) return length + 1;
    if (bufferLength == 0) return 0;
    uint32_t copied = length < bufferLength - 1 ? length : bufferLength - 1;
    wmemcpy(buffer, begin, copied);
    buffer[copied] = 0;
    return copied;
}

uint32_t QuotedItems::Count() {
    return QueryQuotedItem(arguments_.c_str(), kItemCountQuery, nullptr, 0);
}

std::wstring QuotedItems::Path(uint32_t index) {
    uint32_t size = QueryQuotedItem(arguments_.c_str(), index, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring path(size, L'\0');
    path.resize(QueryQuotedItem(arguments_.c_str(), index, path.data(), size));
    return path;
}
