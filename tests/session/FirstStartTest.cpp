/*
 * Checks the content a new data file begins with: the password digest, the window settings, and
 * for each book its search field, its groups and the group chosen.
 */
#include "access/PasswordDigest.h"
#include "session/FirstStart.h"
#include "books/BookSpec.h"
#include "store/engine/Schema.h"

#include <gtest/gtest.h>

using namespace jnh;

namespace {

TEST(FirstStartTest, NoPasswordTheDesignWindowAndAStarterGroupChosenInEveryBook)
{
    const store::NewDataFileContent content = app::firstStartContent();
    EXPECT_EQ(content.passwordDigest, access::passwordDigest(QString()));
    const QVariantMap& settings = content.settings;
    EXPECT_EQ(settings.value(QStringLiteral("width")).toInt(), 965);
    EXPECT_EQ(settings.value(QStringLiteral("height")).toInt(), 736);
    // QVariantMap keys are case-sensitive, so this entry lives beside "height" and does not
    // overwrite its 736.
    EXPECT_EQ(settings.value(QStringLiteral("Height")).toInt(), -12);
    EXPECT_EQ(settings.value(QStringLiteral("活动窗口")).toInt(), 0);
    ASSERT_EQ(content.groups.size(), std::size_t(books::kBookCount));
    for (const books::BookSpec& book : books::bookSpecs()) {
        EXPECT_EQ(settings.value(book.caption + QStringLiteral("搜索字段")).toString(), QStringLiteral("综合"));
        // Matched by table name, so the groups may come in another order than the books.
        const auto groups = std::find_if(content.groups.begin(), content.groups.end(),
                                         [&](const auto& g) { return g.table == book.groupTable; });
        // Stops here when none is found, as the next lines dereference the iterator.
        ASSERT_NE(groups, content.groups.end());
        EXPECT_EQ(groups->names.front(), store::kAllGroups);
        // Keys are given from 0 in order: the chosen group is a real group, so adding works at once.
        const int chosen = settings.value(book.caption + QStringLiteral("分组")).toInt();
        ASSERT_LT(chosen, groups->names.size());
        // A missing setting would read as 0, the place of the all-groups entry, and so fail here.
        EXPECT_NE(groups->names[chosen], store::kAllGroups);
    }
}

} // namespace
