// Output names decided in item order: numbered names for later items of a
// name, skipping the names other items own, clashes as the file system sees
// them.
#include "batch/output_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"

namespace {

#ifdef _WIN32
constexpr bool kIgnoresCase = true;
#else
constexpr bool kIgnoresCase = false;
#endif

TEST(OutputNamePlan, LaterItemsOfANameAreNumbered) {
    const struct {
        const char* what;
        std::vector<std::wstring> own, decided;
    } cases[] = {
        {"three of a name", {L"p.jpg", L"p.jpg", L"p.jpg"}, {L"p.jpg", L"p (2).jpg", L"p (3).jpg"}},
        {"a later item owns the next name",
         {L"p.jpg", L"p.jpg", L"p (2).jpg"},
         {L"p.jpg", L"p (3).jpg", L"p (2).jpg"}},
        {"items that write nothing keep no name",
         {L"", L"p.jpg", L"", L"p.jpg"},
         {L"", L"p.jpg", L"", L"p (2).jpg"}},
        {"no extension, two dots",
         {L"jpg", L"jpg", L"a.b.jpg", L"a.b.jpg"},
         {L"jpg", L"jpg (2)", L"a.b.jpg", L"a.b (2).jpg"}},
        {"case",
         {L"IMG_1.JPG", L"img_1.jpg"},
         {L"IMG_1.JPG", kIgnoresCase ? L"img_1 (2).jpg" : L"img_1.jpg"}},
        // Accented capitals too: the C library's case rule would miss these.
        {"accented case",
         {L"\u00c9t\u00e9.jpg", L"\u00e9t\u00e9.jpg"},
         {L"\u00c9t\u00e9.jpg", kIgnoresCase ? L"\u00e9t\u00e9 (2).jpg" : L"\u00e9t\u00e9.jpg"}},
    };
    for (const auto& c : cases) {
        OutputNamePlan plan;
        plan.Decide(c.own);
        std::vector<std::wstring> decided;
        for (size_t i = 0; i < c.own.size(); ++i) decided.push_back(plan.NameOf(i));
        EXPECT_EQ(decided, c.decided) << c.what;
    }
}

TEST(OutputNamePlan, ReservedNamesAreOwnedOrGiven) {
    OutputNamePlan plan;
    plan.Decide({L"p.jpg", L"p.jpg", L"q.jpg"});
    EXPECT_TRUE(plan.IsReserved(L"p (2).jpg"));
    EXPECT_TRUE(plan.IsReserved(L"q.jpg"));
    EXPECT_FALSE(plan.IsReserved(L"p (3).jpg"));
    EXPECT_EQ(plan.IsReserved(L"Q.JPG"), kIgnoresCase);
}

}  // namespace
