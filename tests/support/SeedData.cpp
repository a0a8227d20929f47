/*
 * Supplies fixed content for new data files and fills the memo table in bulk. seedContent() only
 * builds the description, which a caller hands to store::createDataFile(); addManyMemos() works on
 * a database that is already open.
 */
#include "support/SeedData.h"

#include "store/engine/Database.h"
#include "store/engine/Schema.h"

namespace jnh::test {

store::NewDataFileContent seedContent()
{
    store::NewDataFileContent content;
    content.userName = QStringLiteral("测试");
    content.passwordDigest = QStringLiteral("abcdefghij0123456789");
    content.settings = {
        {QStringLiteral("left"), 241},
        {QStringLiteral("top"), 94},
        {QStringLiteral("width"), 965},
        {QStringLiteral("height"), 736},
        {QStringLiteral("Height"), -12},
        {QStringLiteral("活动窗口"), 0},
        {QStringLiteral("通讯录搜索字段"), QStringLiteral("综合")},
        {QStringLiteral("通讯录分组"), 1},
    };
    using namespace store::tables;
    for (const QString& table : {kMemoGroups, kContactGroups, kKnowledgeGroups, kSiteGroups})
        content.groups.push_back({table, {store::kAllGroups, QStringLiteral("甲组"), QStringLiteral("乙组")}});
    return content;
}

void addManyMemos(store::Database& db, int count, const std::function<bool(int)>& flagged)
{
    // One transaction means one commit for all rows rather than one for each.
    db.transaction([&] {
        // Each text repeats one character chosen by i % 500, so memos 0 and 500 have the same text
        // but different titles. An empty `flagged` is tested before the call, since calling it
        // would throw.
        for (int i = 0; i < count; ++i)
            db.exec(
                QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, ?, 1, ?)"),
                {QStringLiteral("标题%1").arg(i), QString(200, QChar(0x4E00 + i % 500)), flagged && flagged(i)});
    });
}

} // namespace jnh::test
