#include "books/Book.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;

using jnh::test::s;

namespace {

// Showing a book, restoring its view or leaving it changes nothing that the user did not type.
class UntouchedRecordTest : public test::ProgramFixture {
protected:
    int storedRows(const QString& table)
    {
        store::Database check(dataFile(), test::testKey());
        store::Statement count = check.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        count.step();
        return int(count.integer(0));
    }
    void showEveryTab()
    {
        auto* page = window->findChild<QTabWidget*>(QStringLiteral("Page"));
        for (int tab = 0; tab < page->count(); ++tab) {
            page->setCurrentIndex(tab);
            QTest::qWait(20); // laid out and painted, as a user sees it
            for (int book = 0; book < 4; ++book)
                EXPECT_FALSE(data.book(book).records.isEditing()) << "book " << book << " on tab " << tab;
        }
    }
    void quit() { QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_tch")), Qt::LeftButton); }
};

TEST_F(UntouchedRecordTest, ShowingEmptyBooksAndClosingAddsNoRecord)
{
    const int memos = storedRows(s(u"备忘录"));
    const int notes = storedRows(s(u"葵花宝典"));
    for (int run = 0; run < 2; ++run) { // a later start on the empty groups as well
        start();
        showEveryTab();
        quit();
        EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
        stopAndReopenFile();
        EXPECT_EQ(storedRows(s(u"通讯录")), 0);
        EXPECT_EQ(storedRows(s(u"网站收藏")), 0);
        EXPECT_EQ(storedRows(s(u"备忘录")), memos);
        EXPECT_EQ(storedRows(s(u"葵花宝典")), notes);
    }
}

TEST_F(UntouchedRecordTest, TheRestoredRecordIsNotOpenedForChange)
{
    // A contact and a site whose columns are NULL but the name, the current record at the start.
    db->exec(s(u"INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES ('测试甲', 1, 0)"));
    db->exec(s(u"INSERT INTO 网站收藏 (网站, 分组, 筛选) VALUES ('某站', 1, 0)"));
    setting(s(u"通讯录分组"), 1);
    setting(s(u"网站收藏分组"), 1);
    start();
    showEveryTab();
    for (int book = 0; book < 4; ++book) {
        EXPECT_EQ(data.book(book).records.state(), store::TableCursor::State::Browse) << book;
        EXPECT_FALSE(window->book(book).history().canUndo()) << book;
    }
    ASSERT_EQ(data.book(1).records.recordCount(), 1);
    data.book(1).records.first(); // moving off and back
    EXPECT_FALSE(window->book(1).history().canUndo());
    quit();
    stopAndReopenFile();
    store::Statement nulls = db->prepare(
        s(u"SELECT count(*) FROM 通讯录 WHERE 手机 IS NULL AND 电邮 IS NULL AND 公司 IS NULL"));
    nulls.step();
    EXPECT_EQ(nulls.integer(0), 1);
    store::Statement siteNulls = db->prepare(s(u"SELECT count(*) FROM 网站收藏 WHERE 网址 IS NULL"));
    siteNulls.step();
    EXPECT_EQ(siteNulls.integer(0), 1);
}

} // namespace
