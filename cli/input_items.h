// What the paths of the command line stand for. A file is one item; a
// folder stands for the JPEG files directly inside it (with recursive, in
// its subfolders too), in natural name order. Other files in a folder are
// skipped and counted; a folder that gives no JPEG file is one failed item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_items.h"

struct InputItem {
    std::wstring path;   // the full path the batch opens
    std::wstring shown;  // the path as the user wrote it (a folder's file: the folder so written,
                         // then its name)
    std::wstring
        relative;  // under the folder given ("sub/IMG_1.jpg"); empty for a path given itself
    std::wstring failure;  // the report message of a folder that gave no JPEG file
};

struct InputList {
    std::vector<InputItem> items;
    uint32_t skipped = 0;  // files inside the folders given that are not JPEG files
};

// given: the paths as written; full: the same made absolute.
InputList ListInputs(const std::vector<std::wstring>& given, const std::vector<std::wstring>& full,
                     bool recursive);

// <0, 0 or >0: names compared ignoring case, with runs of digits compared
// by their value, so that "IMG_2" comes before "img_10".
int CompareNatural(const std::wstring& a, const std::wstring& b);

// The list as the batch reads it.
class InputItems : public BatchItems {
public:
    explicit InputItems(const InputList& list) : list_(list) {}
    uint32_t Count() override { return (uint32_t)list_.items.size(); }
    std::wstring Path(uint32_t index) override { return list_.items[index].path; }
    std::wstring Failure(uint32_t index) override { return list_.items[index].failure; }
    // With --recursive, the item's folder under the folder given, so that
    // the output folder mirrors it.
    std::wstring Subfolder(uint32_t index) override;

private:
    const InputList& list_;
};
