// The quoted command line as an item list.
#include "batch/batch_items.h"

std::vector<std::wstring> QuotedStrings(const std::wstring& arguments) {
    std::vector<std::wstring> items;
    size_t open = arguments.find(L'"');
    while (open != std::wstring::npos) {
        const size_t close = arguments.find(L'"', open + 1);
        // A last quote without a partner ends the search, so its text is dropped.
        if (close == std::wstring::npos) break;
        items.push_back(arguments.substr(open + 1, close - open - 1));
        // The search starts after the closing quote, so text between pairs is skipped.
        open = arguments.find(L'"', close + 1);
    }
    return items;
}
