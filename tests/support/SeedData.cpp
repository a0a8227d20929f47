#include "support/SeedData.h"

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

} // namespace jnh::test
