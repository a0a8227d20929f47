#include "books/BookSpec.h"

#include "store/Schema.h"

namespace jnh::books {

const std::array<BookSpec, kBookCount>& bookSpecs()
{
    using namespace store;
    static const std::array<BookSpec, kBookCount> specs = {{
        {QStringLiteral("bwl"), QStringLiteral("TabSheet_bwl"), tables::kMemo, tables::kMemo, tables::kMemoGroups,
         QStringLiteral("日期"), {QStringLiteral("工作"), QStringLiteral("生活"), QStringLiteral("学习")}},
        {QStringLiteral("txl"), QStringLiteral("TabSheet_txl"), tables::kContact, tables::kContact,
         tables::kContactGroups, QStringLiteral("姓名"),
         {QStringLiteral("家人"), QStringLiteral("朋友"), QStringLiteral("同事"), QStringLiteral("同学")}},
        {QStringLiteral("khbd"), QStringLiteral("TabSheet_khbd"), tables::kKnowledge, tables::kKnowledge,
         tables::kKnowledgeGroups, QStringLiteral("标题"),
         {QStringLiteral("电脑"), QStringLiteral("生活"), QStringLiteral("其他")}},
        {QStringLiteral("sites"), QStringLiteral("TabSheet_wzhshc"), tables::kSite, tables::kSite, tables::kSiteGroups,
         QStringLiteral("网站"), {QStringLiteral("常用"), QStringLiteral("工具"), QStringLiteral("学习")}},
    }};
    return specs;
}

} // namespace jnh::books
