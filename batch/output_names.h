// The output names of a run, decided in item order before anything is
// written, so that any number of jobs gives the same names.
//
// Every item that writes a file keeps its own name unless an earlier item
// already took it; then it gets the first NumberedName ("p (2).jpg",
// "p (3).jpg", ...) that no earlier item took and that no item of the run
// has as its own name. Names clash as the file system sees them
// (plat::SameFileName).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "pipeline/output_file.h"

class OutputNamePlan : public ReservedNames {
public:
    // ownNames[i]: the file name of item i, or empty for an item that
    // writes no file. May throw std::bad_alloc.
    void Decide(const std::vector<std::wstring>& ownNames);

    // The name decided for item i (empty for an item that writes no file).
    const std::wstring& NameOf(size_t item) const { return names_[item]; }

    // A name some item owns or was given.
    bool IsReserved(const std::wstring& name) const override;

private:
    // Names grouped by plat::FileNameKey, so a look-up compares only the
    // few names that may clash.
    class NameSet {
    public:
        void Add(const std::wstring& name);
        bool Has(const std::wstring& name) const;

    private:
        std::unordered_map<std::wstring, std::vector<std::wstring>> byKey_;
    };

    NameSet owned_, given_;
    std::vector<std::wstring> names_;
};
