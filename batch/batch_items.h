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
    // For an item the list already knows to be a failure (a folder with no
    // JPEG file in it), the message of its report line; empty for every
    // other item. Asked right after Path, from the same thread.
    virtual std::wstring Failure(uint32_t /*index*/) { return std::wstring(); }
    // The folder, under the output folder, that the item's output goes into,
    // parts joined by the platform's separator ("2026/beach"); empty for the
    // output folder itself. The report names the item by this folder and
    // its file name.
    virtual std::wstring Subfolder(uint32_t /*index*/) { return std::wstring(); }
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

// The double-quoted strings of a command line's argument part, read the way
// the drop list is read: the quotes pair up in order and each pair holds one
// item, perhaps empty; text outside the pairs, and a last quote left without
// a partner, is ignored.
std::vector<std::wstring> QuotedStrings(const std::wstring& arguments);

// The quoted strings of arguments as an item list.
class QuotedItems : public PathListItems {
public:
    explicit QuotedItems(const std::wstring& arguments) : PathListItems(QuotedStrings(arguments)) {}
};
