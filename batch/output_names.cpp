/*
 * Decide names every item in item order. owned_ first takes every nonempty own name of the run,
 * and given_ grows with each name handed out. An own name already given moves on through
 * NumberedName, skipping anything owned or given, so a later item never takes an earlier item's
 * name or another item's own name. Both sets narrow by FileNameKey and confirm with SameFileName.
 */
#include "batch/output_names.h"

void OutputNamePlan::NameSet::Add(const std::wstring& name) {
    byKey_[plat::FileNameKey(name)].push_back(name);
}

bool OutputNamePlan::NameSet::Has(const std::wstring& name) const {
    auto found = byKey_.find(plat::FileNameKey(name));
    if (found == byKey_.end()) return false;
    for (const std::wstring& other : found->second)
        if (plat::SameFileName(name, other)) return true;
    return false;
}

void OutputNamePlan::Decide(const std::vector<std::wstring>& ownNames) {
    for (const std::wstring& own : ownNames)
        if (!own.empty()) owned_.Add(own);
    names_.assign(ownNames.size(), std::wstring());
    // A number once passed over for a name stays unusable (the names given
    // only grow), so the next copy of the same name starts after it.
    std::unordered_map<std::wstring, int> lastNumber;
    for (size_t i = 0; i < ownNames.size(); ++i) {
        const std::wstring& own = ownNames[i];
        if (own.empty()) continue;
        std::wstring name = own;
        if (given_.Has(name)) {
            int& number = lastNumber[own];
            do {
                // The first retry is 2. With own names "p.jpg", "p.jpg", "p (2).jpg", item 1 skips
                // the owned 2 and gets 3. A further copy of "p.jpg" then starts at 4.
                number = number < 2 ? 2 : number + 1;
                name = NumberedName(own, number);
            } while (given_.Has(name) || owned_.Has(name));
        }
        given_.Add(name);
        names_[i] = std::move(name);
    }
}

bool OutputNamePlan::IsReserved(const std::wstring& name) const {
    return owned_.Has(name) || given_.Has(name);
}
