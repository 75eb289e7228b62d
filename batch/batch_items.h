// Where a run's items come from. The batch reads them only through
// BatchItems; the Windows program's drop list and the command-line front
// end's arguments implement it, and so does the quoted command line with
// which the Windows program can be started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BatchItems {
public:
    virtual ~BatchItems() = default;
    virtual uint32_t Count() = 0;
    // The full path of item index (0 <= index < Count()). May throw
    // std::bad_alloc; the run then skips the item without a report line.
    // Called from one thread at a time.
    virtual std::wstring Path(uint32_t index) = 0;
    // The run no longer needs the list (the drop handle can be let go).
    virtual void Release() {}
};

// The CLI's paths, in the order given.
class PathListItems : public BatchItems {
public:
    explicit PathListItems(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}
    uint32_t Count() override { return (uint32_t)paths_.size(); }
    std::wstring Path(uint32_t index) override { return paths_[index]; }

private:
    std::vector<std::wstring> paths_;
};

// Asks for the item count instead of an item.
constexpr uint32_t kItemCountQuery = 0xFFFFFFFFu;

// The double-quoted strings of a command line's argument part, read the way
// the drop list is read: the count is the number of '"' divided by 2
// (rounded down) and item i is the text between quote 2i and quote 2i + 1;
// text outside quotes is ignored.
//   index kItemCountQuery: returns the count;
//   null buffer:           returns the item's length + 1;
//   otherwise:             copies the item, cut to fit and terminated, and
//                          returns the number of characters copied.
// An index past the end gives 0.
uint32_t QueryQuotedItem(const wchar_t* arguments, uint32_t index, wchar_t* buffer,
                         uint32_t bufferLength);

// The quoted strings of arguments as an item list.
class QuotedItems : public BatchItems {
public:
    explicit QuotedItems(std::wstring arguments) : arguments_(std::move(arguments)) {}
    uint32_t Count() override;
    std::wstring Path(uint32_t index) override;

private:
    std::wstring arguments_;
};
