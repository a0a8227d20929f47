/*
 * Moves records of the four books into their recycle bins and back, and checks the tables, the
 * bins and the cursors after each step. One fixture runs its tests once for each book, with a
 * record that fills every column; the other works on six memos, for purging, for files without bin
 * tables and for refreshing cursors. Book records and bin rows have separate keys: moving in takes
 * record keys and returns bin keys, and restoring takes bin keys and returns record keys. A cursor
 * does not follow changes made behind it through SQL or the bin functions until refreshRecords is
 * given the keys concerned.
 */
#include "store/cursor/TableCursor.h"
#include "store/engine/Schema.h"
#include "store/file/BookRows.h"
#include "store/file/DataFile.h"
#include "store/file/RecycleBin.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::store;

namespace {

// The parameter is the table name of a book, and every TEST_P below runs once for each name in the
// list at its end.
class RecycleBinTest : public ::testing::TestWithParam<const char16_t*> {
protected:
    RecycleBinTest()
    {
        createDataFile(path, test::testKey(), test::seedContent());
        db = openDataFile(path, test::testKey());
    }

    const TableDef& book() const { return tableDef(QString::fromUtf16(GetParam())); }

    // A value of every column's type, each one telling its column apart, in group 2 (乙组).
    QVariantList fullRecord() const
    {
        // Filled in the order of the book's columns, so that index c means the same column here,
        // in stored() and in the table definition.
        QVariantList values;
        for (const ColumnDef& column : book().columns) {
            switch (column.type) {
            case ColumnType::Integer:
                values << (column.name == kGroupColumn ? 2 : 7);
                break;
            case ColumnType::Boolean:
                // True everywhere but in the filter flag, so a Boolean lost on the way and read
                // back as false would show.
                values << (column.name != kFilterFlagColumn);
                break;
            case ColumnType::Date:
                values << QDate(2026, 3, 4);
                break;
            case ColumnType::Text:
                values << QStringLiteral("文本·") + column.name;
                break;
            case ColumnType::LongText:
                values << QStringLiteral("长文本\n第二行·") + column.name;
                break;
            }
        }
        return values;
    }

    // A record added through a cursor, as the window adds one.
    qint64 addThrough(TableCursor& cursor, const QVariantList& values)
    {
        cursor.append();
        for (int c = 0; c < values.size(); ++c)
            cursor.setValue(c, values[c]);
        cursor.post();
        return *cursor.currentKey();
    }

    // Reads the table directly, past any cursor; the record must be in the book.
    QList<QVariant> stored(qint64 key) { return readRecords(*db, book(), {key}).at(key); }
    int binCount() { return bin::count(*db, book()); }

    // The order of these members matters: path is initialised from folder, and on destruction db
    // closes its file before the folder goes.
    test::TempFolder folder;
    QString path = folder.path(QStringLiteral("bin.dat"));
    std::unique_ptr<Database> db;
};

TEST_P(RecycleBinTest, ADeletedRecordWaitsWholeInTheBinAndComesBackExactly)
{
    TableCursor cursor(book().name);
    cursor.setDatabase(db.get());
    cursor.open();
    // A second record with the same values stays in the book, which shows that the deletion goes
    // by key and not by content.
    const qint64 other = addThrough(cursor, fullRecord());
    const qint64 key = addThrough(cursor, fullRecord());
    // Taken from the table, so the later comparisons are between values that have both been
    // through the database.
    const QList<QVariant> before = stored(key);

    ASSERT_TRUE(cursor.moveToKey(key));
    const QDateTime start = QDateTime::currentDateTimeUtc();
    cursor.del();
    EXPECT_TRUE(readRecords(*db, book(), {key}).empty());
    EXPECT_EQ(cursor.storedRecordCount(), 1);
    ASSERT_EQ(binCount(), 1);

    // The bin's row: the key, the time, then every column as the book held it.
    const TableDef& binTable = *binOf(book());
    // This second cursor reads the bin as an ordinary table, whose rows have keys of their own.
    TableCursor entries(binTable.name);
    entries.setDatabase(db.get());
    entries.open();
    ASSERT_EQ(entries.rowCount(), 1);
    EXPECT_EQ(entries.integer(kBinRecordKeyColumn), key);
    const QDateTime deleted = bin::deletionTime(entries.text(kDeletedAtColumn));
    EXPECT_GE(deleted.msecsTo(QDateTime::currentDateTimeUtc()), 0);
    // Together with the check above, this puts the stored time between start and now. It has to
    // keep its milliseconds: with a start at 10:00:00.400, a text cut to 10:00:00 would give -400.
    EXPECT_GE(start.msecsTo(deleted), 0);
    for (int c = 0; c < int(book().columns.size()); ++c)
        EXPECT_EQ(entries.value(book().columns[std::size_t(c)].name), before[c])
            << book().columns[std::size_t(c)].name.toStdString();

    // The current key of entries is the bin row's key, not the record's; the record's old key
    // comes back as the result.
    const std::vector<qint64> back = bin::restore(*db, book(), {*entries.currentKey()});
    EXPECT_EQ(back, std::vector<qint64>{key});
    EXPECT_EQ(stored(key), before);
    EXPECT_EQ(binCount(), 0);
    // The restore went past the cursor, which would still hold one record without this refresh.
    cursor.refreshRecords(back);
    EXPECT_TRUE(cursor.moveToKey(key));
    EXPECT_EQ(cursor.storedRecordCount(), 2);
    EXPECT_TRUE(cursor.moveToKey(other));
}

TEST_P(RecycleBinTest, ARecordWhoseGroupOrKeyIsGoneComesBackInTheFirstGroupUnderANewKey)
{
    TableCursor cursor(book().name);
    cursor.setDatabase(db.get());
    cursor.open();
    const qint64 key = addThrough(cursor, fullRecord());
    // Moves the record without telling the cursor; only the tables are looked at from here on.
    const std::vector<qint64> binKeys = bin::moveIn(*db, book(), {key}, QDateTime::currentDateTimeUtc());
    // The key taken by a record added since (the largest key is given again), and 乙组 deleted.
    db->exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, 1)")
                 .arg(quotedName(book().name), quotedName(kHiddenKey), quotedName(kGroupColumn)),
             {key});
    // The table of groups is named after the book with the group column's name added, and fz is
    // the number that records store as their group.
    db->exec(QStringLiteral("DELETE FROM %1 WHERE fz=2").arg(quotedName(book().name + kGroupColumn)));

    const std::vector<qint64> back = bin::restore(*db, book(), binKeys);
    ASSERT_EQ(back.size(), 1U);
    // The record that took the old key must not be overwritten, so the restored one has to get
    // another.
    EXPECT_NE(back.front(), key);
    QList<QVariant> expected = fullRecord();
    expected[book().columnIndex(kGroupColumn)] = 1; // 甲组, the first after 全部
    // Read under the new key; apart from the group, each column must still hold what was put in.
    QList<QVariant> restored = stored(back.front());
    for (int c = 0; c < expected.size(); ++c) {
        if (book().columns[std::size_t(c)].type == ColumnType::Date)
            expected[c] = QDate(2026, 3, 4);
        EXPECT_EQ(restored[c], expected[c]) << book().columns[std::size_t(c)].name.toStdString();
    }
    EXPECT_THROW(bin::restore(*db, book(), binKeys), DbError); // no longer in the bin
}

// A book missing from this list is not tested. The u prefix gives the char16_t text that the
// parameter type asks for.
INSTANTIATE_TEST_SUITE_P(EveryBook, RecycleBinTest, ::testing::Values(u"备忘录", u"通讯录", u"葵花宝典", u"网站收藏"));

// Starts each test with six memos under the keys 1 to 6, and an empty bin.
class BinFileTest : public ::testing::Test {
protected:
    BinFileTest()
    {
        createDataFile(path, test::testKey(), test::seedContent());
        db = openDataFile(path, test::testKey());
        test::addManyMemos(*db, 6);
    }
    const TableDef& memos() const { return tableDef(tables::kMemo); }

    test::TempFolder folder;
    QString path = folder.path(QStringLiteral("bin.dat"));
    std::unique_ptr<Database> db;
};

TEST_F(BinFileTest, APurgeTakesWhatIsOlderThanTheKeptDaysAndNeverADayOld)
{
    // A fixed time in UTC, handed to both moveIn and purge, keeps the result independent of the
    // clock and the time zone.
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());
    // Deleted 40 days, 31 days, 29 days, 36 hours, 20 hours and a minute before now.
    const std::vector<qint64> ages{40 * 24 * 60, 31 * 24 * 60, 29 * 24 * 60, 36 * 60, 20 * 60, 1};
    // Record 1 gets the oldest deletion and record 6 the youngest. The ages are in minutes: 36
    // hours are 2160 minutes, so 129600 seconds are taken off.
    for (std::size_t i = 0; i < ages.size(); ++i)
        bin::moveIn(*db, memos(), {qint64(i + 1)}, now.addSecs(-ages[i] * 60));
    EXPECT_EQ(bin::purge(*db, now, 0), 0); // 0 keeps everything
    EXPECT_EQ(bin::count(*db, memos()), 6);
    // Of the six, only those of 40 and 31 days are past the 30.
    EXPECT_EQ(bin::purge(*db, now, 30), 2);
    EXPECT_EQ(bin::count(*db, memos()), 4);
    EXPECT_EQ(bin::purge(*db, now, 1), 2); // the 29 days and the 36 hours
    EXPECT_EQ(bin::count(*db, memos()), 2);
    // A negative number of days keeps everything, as 0 does.
    EXPECT_EQ(bin::purge(*db, now, -5), 0);
    // An hour later the older of the two left is 21 hours old, still short of 24.
    EXPECT_EQ(bin::purge(*db, now.addSecs(3600), 1), 0); // the youngest are still within their day
    EXPECT_EQ(bin::count(*db, memos()), 2);
}

TEST_F(BinFileTest, AFileMadeBeforeTheBinsOpensAndGetsThemInOneStep)
{
    for (const TableDef& bin : binTables())
        db->exec(QStringLiteral("DROP TABLE %1").arg(quotedName(bin.name)));
    // Closes the file before it is opened again; the assignment alone would open the new
    // connection first and close the old one after.
    db.reset();
    db = openDataFile(path, test::testKey()); // the check asks for the nine tables alone
    EXPECT_FALSE(db->tableExists(tables::kMemoBin));
    // A missing bin table counts as an empty bin and is not an error.
    EXPECT_EQ(bin::count(*db, memos()), 0);
    EXPECT_FALSE(bin::holds(*db, memos(), 1));
    addMissingTables(*db);
    for (const TableDef& bin : binTables())
        EXPECT_TRUE(db->tableExists(bin.name)) << bin.name.toStdString();
    addMissingTables(*db); // nothing to do the second time
    TableCursor memo(tables::kMemo);
    memo.setDatabase(db.get());
    memo.open();
    // A newly opened cursor stands on its first record, so there is something to delete without
    // moving first.
    memo.del();
    EXPECT_EQ(bin::count(*db, memos()), 1);
}

TEST_F(BinFileTest, ARefreshShowsChangedRecordsInTheirSortedPlacesAndKeepsTheCurrentOne)
{
    TableCursor memo(tables::kMemo);
    memo.setDatabase(db.get());
    memo.setSortText(QStringLiteral("标题 DESC"));
    memo.open();
    ASSERT_TRUE(memo.moveToKey(3));
    db->exec(QStringLiteral("UPDATE 备忘录 SET 标题='标题9' WHERE id=1")); // to the top
    bin::moveIn(*db, memos(), {2}, QDateTime::currentDateTimeUtc());       // gone
    db->exec(QStringLiteral("INSERT INTO 备忘录 (id, 标题, 分组, 筛选) VALUES (20, '标题35', 1, 0)"));
    // One call covers a changed, a vanished and a new record; the keys do not say which is which.
    memo.refreshRecords({1, 2, 20});
    // Titles compare as text, not as numbers: 标题35 begins with 标题3 and is longer, so descending
    // order puts it just before, while as a number 35 would come ahead of 标题9.
    EXPECT_EQ(memo.viewKeys(), (std::vector<qint64>{1, 6, 5, 20, 4, 3})); // 标题35 before 标题3
    // The cursor stays on the record, not on the position: key 3 is now the last of the six.
    EXPECT_EQ(memo.currentKey(), 3);
    // A filter keeps out what does not pass it.
    memo.setFilter(Filter::group(2));
    // The filter is already set when record 4 changes group, so it is the refresh that has to test
    // the record and bring it into view.
    db->exec(QStringLiteral("UPDATE 备忘录 SET 分组=2 WHERE id=4"));
    memo.refreshRecords({4});
    EXPECT_EQ(memo.viewKeys(), std::vector<qint64>{4});
}

TEST_F(BinFileTest, ARefreshFindsItsRecordsWhateverOrderTheirKeysCameBackIn)
{
    TableCursor memo(tables::kMemo);
    memo.setDatabase(db.get());
    memo.open();
    // Key 2 goes into the bin and comes back: the cursor now holds it after key 6, and shows it in the
    // table's order, as a restart would read it.
    const std::vector<qint64> binKeys = bin::moveIn(*db, memos(), {2}, QDateTime::currentDateTimeUtc());
    // The key is no longer in the table, so this refresh takes the record out of the cursor.
    memo.refreshRecords({2});
    EXPECT_EQ(memo.storedRecordCount(), 5);
    bin::restore(*db, memos(), binKeys);
    memo.refreshRecords({2});
    EXPECT_EQ(memo.viewKeys(), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
    // Many keys at once, some the table never had.
    db->exec(QStringLiteral("UPDATE 备忘录 SET 标题='新'||id"));
    std::vector<qint64> keys;
    // The keys 7 to 30 match no record and must add none, so the count stays at 6.
    for (qint64 key = 1; key <= 30; ++key)
        keys.push_back(key);
    memo.refreshRecords(keys);
    ASSERT_EQ(memo.storedRecordCount(), 6);
    for (qint64 key = 1; key <= 6; ++key) {
        ASSERT_TRUE(memo.moveToKey(key));
        // Each title carries its own key, so a record refreshed with another one's values would
        // show, above all key 2, which is held out of key order.
        EXPECT_EQ(memo.text(QStringLiteral("标题")), QStringLiteral("新%1").arg(key));
    }
}

} // namespace
