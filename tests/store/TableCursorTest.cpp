#include "support/SeedData.h"
#include "store/file/DataFile.h"
#include "store/file/RecycleBin.h"
#include "store/engine/Schema.h"
#include "store/cursor/FilterFlags.h"
#include "store/cursor/TableCursor.h"
#include "support/TempFolder.h"

#include <QSignalSpy>

#include <future>

#include <gtest/gtest.h>
#include "support/Text.h"

using namespace jnh;
using namespace jnh::store;

using jnh::test::s;

namespace {

// A memo book of four records in two groups, with a trigger that refuses the title "坏".
class TableCursorTest : public ::testing::Test {
protected:
    TableCursorTest()
    {
        path = folder.path(QStringLiteral("book.dat"));
        createDataFile(path, test::testKey(), test::seedContent());
        db = openDataFile(path, test::testKey());
        const QString insert = QStringLiteral(
            "INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES (?, ?, ?, ?, 0)");
        db->exec(insert, {QStringLiteral("2026-01-03"), s(u"乙会议"), s(u"周一"), 1});
        db->exec(insert, {QStringLiteral("2026-01-01"), s(u"甲计划"), s(u"周二 50% off"), 2});
        db->exec(insert, {QStringLiteral("2026-01-02"), s(u"丙总结"), s(u"it's_done"), 1});
        db->exec(insert, {QStringLiteral("2026-01-05"), s(u"丁"), QVariant(), 1});
        db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 备忘录 WHEN NEW.标题='坏' "
                                "BEGIN SELECT RAISE(ABORT, '拒绝保存'); END"));
        memo.setDatabase(db.get());
        memo.open();
    }

    QStringList titles()
    {
        QStringList result;
        const int column = memo.columnIndex(s(u"标题"));
        for (int row = 0; row < memo.rowCount(); ++row)
            result << memo.rowValue(row, column).toString();
        return result;
    }

    QString storedTitle(const QString& content)
    {
        Statement select = db->prepare(QStringLiteral("SELECT 标题 FROM 备忘录 WHERE 内容=?"));
        select.bind(1, content);
        return select.step() ? select.text(0) : QString();
    }

    int storedCount()
    {
        Statement select = db->prepare(QStringLiteral("SELECT count(*) FROM 备忘录"));
        select.step();
        return int(select.integer(0));
    }

    test::TempFolder folder;
    QString path;
    std::unique_ptr<Database> db;
    TableCursor memo{tables::kMemo};
};

// Memory holds each value as the file does, whatever its characters.
TEST_F(TableCursorTest, ReadsValuesAsTheFileHoldsThem)
{
    const QString mixed = s(u"caf") + QChar(0xE9) + QString::fromUtf16(u"\U0001F600") + s(u"王芳 0123456789abcdef");
    db->exec(QStringLiteral("UPDATE 备忘录 SET 标题=? WHERE 标题=?"), {mixed, s(u"丁")});
    memo.close();
    memo.open();
    memo.last();
    EXPECT_EQ(memo.text(s(u"标题")), mixed);
}

TEST_F(TableCursorTest, ReadsEveryRecordWhateverItsKeys)
{
    // The largest key is the reading's guess at the number of rows: one far beyond it, and one
    // below zero, must neither fail the reading nor lose a record.
    const qint64 far = qint64(1) << 40;
    db->exec(QStringLiteral("UPDATE 备忘录 SET rowid=? WHERE 标题=?"), {far, s(u"甲计划")});
    db->exec(QStringLiteral("UPDATE 备忘录 SET rowid=? WHERE 标题=?"), {-7, s(u"丙总结")});
    memo.close();
    memo.open();
    EXPECT_EQ(memo.recordCount(), 4);
    ASSERT_TRUE(memo.moveToKey(far));
    EXPECT_EQ(memo.text(s(u"标题")), s(u"甲计划"));
    ASSERT_TRUE(memo.moveToKey(-7));
    EXPECT_EQ(memo.text(s(u"标题")), s(u"丙总结"));

    db->exec(QStringLiteral("DELETE FROM 备忘录"));
    memo.close();
    memo.open();
    EXPECT_EQ(memo.recordCount(), 0);
}

TEST_F(TableCursorTest, OpensInTableOrderWithTypedFields)
{
    EXPECT_EQ(titles(), QStringList({s(u"乙会议"), s(u"甲计划"), s(u"丙总结"), s(u"丁")}));
    EXPECT_EQ(memo.recNo(), 1);
    EXPECT_EQ(memo.recordCount(), 4);
    EXPECT_EQ(memo.date(s(u"日期")), QDate(2026, 1, 3));
    EXPECT_EQ(memo.text(s(u"日期")), QStringLiteral("2026-01-03"));
    EXPECT_EQ(memo.integer(s(u"分组")), 1);
    EXPECT_FALSE(memo.boolean(s(u"筛选")));
    memo.last();
    EXPECT_EQ(memo.text(s(u"内容")), QString()); // null reads as empty text
    EXPECT_THROW(memo.value(QStringLiteral("无此列")), DbError);
}

TEST_F(TableCursorTest, PositionsStopAtTheEdges)
{
    struct Step {
        std::function<void()> move;
        int recNo;
        bool bof;
        bool eof;
    };
    const std::vector<Step> steps = {
        {[&] { memo.first(); }, 1, true, false},     {[&] { memo.prior(); }, 1, true, false},
        {[&] { memo.next(); }, 2, false, false},     {[&] { memo.moveBy(10); }, 4, false, true},
        {[&] { memo.next(); }, 4, false, true},      {[&] { memo.prior(); }, 3, false, false},
        {[&] { memo.moveBy(-10); }, 1, true, false}, {[&] { memo.last(); }, 4, false, true},
        {[&] { memo.moveBy(0); }, 4, false, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].move();
        EXPECT_EQ(memo.recNo(), steps[i].recNo) << "step " << i;
        EXPECT_EQ(memo.bof(), steps[i].bof) << "step " << i;
        EXPECT_EQ(memo.eof(), steps[i].eof) << "step " << i;
    }

    memo.setFilter(Filter::group(9));
    EXPECT_EQ(memo.recNo(), -1);
    EXPECT_EQ(memo.recordCount(), 0);
    EXPECT_TRUE(memo.eof());
    EXPECT_TRUE(memo.bof());
    memo.next();
    EXPECT_EQ(memo.recNo(), -1);
}

TEST_F(TableCursorTest, FilterChangesEndThePendingEditAndTheSameFilterDoesNothing)
{
    memo.setFilter(Filter::group(1));
    EXPECT_EQ(titles(), QStringList({s(u"乙会议"), s(u"丙总结"), s(u"丁")}));
    EXPECT_EQ(memo.filterText(), s(u"分组='1'"));

    // The same filter: the pending edit and the position stay.
    memo.next();
    memo.edit();
    memo.setValue(s(u"标题"), s(u"丙改"));
    memo.setFilter(Filter::group(1));
    EXPECT_EQ(memo.state(), TableCursor::State::Edit);
    EXPECT_EQ(memo.recNo(), 2);
    EXPECT_EQ(storedTitle(s(u"it's_done")), s(u"丙总结"));

    // Another filter saves the change and makes the first passing record current.
    memo.setFilter(Filter::column(s(u"内容"), s(u"周")));
    EXPECT_EQ(memo.state(), TableCursor::State::Browse);
    EXPECT_EQ(storedTitle(s(u"it's_done")), s(u"丙改"));
    EXPECT_EQ(titles(), QStringList({s(u"乙会议"), s(u"甲计划")}));
    EXPECT_EQ(memo.recNo(), 1);

    // An edit without changes is dropped, not written.
    memo.edit();
    memo.setFilter(Filter());
    EXPECT_EQ(memo.state(), TableCursor::State::Browse);
    EXPECT_EQ(memo.recordCount(), 4);

    // A filter on a column the table lacks fails and leaves the previous one in force.
    EXPECT_THROW(memo.setFilter(Filter::column(QStringLiteral("无此列"), QStringLiteral("x"))), DbError);
    EXPECT_EQ(memo.filterText(), QString());
}

TEST_F(TableCursorTest, ContainsFilterTakesWildcardsAndQuotesLiterally)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("%"), {s(u"甲计划")}},
        {QStringLiteral("_"), {s(u"丙总结")}},
        {QStringLiteral("'"), {s(u"丙总结")}},
        {QStringLiteral("it's"), {s(u"丙总结")}},
        {QStringLiteral("IT'S_"), {s(u"丙总结")}},
        {QStringLiteral("50% "), {s(u"甲计划")}},
        {QStringLiteral("周_"), {}},
    };
    for (const auto& [text, expected] : cases) {
        memo.setFilter(Filter::column(s(u"内容"), text));
        EXPECT_EQ(titles(), expected) << text.toStdString();
    }
}

TEST_F(TableCursorTest, SearchOverSeveralColumnsNeverMatchesAcrossTwoValues)
{
    // 标题 "丁" followed by 内容 "" and 分组 "1": a text spanning two values is in no value.
    const QList<Filter::Term> terms{{s(u"标题"), false}, {s(u"内容"), false}};
    memo.setFilter(Filter::anyTerm(terms, s(u"丙总结it")));
    EXPECT_EQ(titles(), QStringList());
    memo.setFilter(Filter::anyTerm(terms, s(u"总结")));
    EXPECT_EQ(titles(), QStringList{s(u"丙总结")});
    memo.setFilter(Filter::anyTerm(terms, s(u"周")));
    EXPECT_EQ(titles(), (QStringList{s(u"乙会议"), s(u"甲计划")}));
    // Equality terms are looked at even where the text is nowhere else.
    memo.setFilter(Filter::anyTerm({{s(u"标题"), false}, {s(u"分组"), true}}, QStringLiteral("2")));
    EXPECT_EQ(titles(), QStringList{s(u"甲计划")});
}

TEST_F(TableCursorTest, KeysMatchingLooksAtTheWholeTableWhateverTheView)
{
    memo.setFilter(Filter::group(2));
    const std::vector<qint64> keys = memo.keysMatching({Filter::group(1), Filter::column(s(u"内容"), s(u"周"))});
    ASSERT_EQ(keys.size(), 1u);
    Statement title = db->prepare(QStringLiteral("SELECT 标题 FROM 备忘录 WHERE rowid=?"));
    title.bind(1, keys.front());
    ASSERT_TRUE(title.step());
    EXPECT_EQ(title.text(0), s(u"乙会议"));
}

TEST_F(TableCursorTest, AFlagColumnShownFromKeysFiltersTheViewAnew)
{
    memo.setFilter(Filter::flagSet());
    EXPECT_EQ(memo.recordCount(), 0);
    const auto keysWhere = [&](const QString& where) {
        Statement select = db->prepare(QStringLiteral("SELECT rowid FROM 备忘录 WHERE ") + where);
        std::vector<qint64> keys;
        while (select.step())
            keys.push_back(select.integer(0));
        return keys;
    };
    memo.showBooleanColumn(s(u"筛选"), keysWhere(QStringLiteral("分组=1")));
    EXPECT_EQ(titles(), (QStringList{s(u"乙会议"), s(u"丙总结"), s(u"丁")}));
    EXPECT_EQ(memo.recNo(), 1);
    memo.showBooleanColumn(s(u"筛选"), keysWhere(QStringLiteral("分组=1 AND 标题<>'丁'")));
    EXPECT_EQ(titles(), (QStringList{s(u"乙会议"), s(u"丙总结")}));
    EXPECT_THROW(memo.showBooleanColumn(s(u"标题"), {}), DbError);
}

TEST_F(TableCursorTest, EditOnAnEmptyViewInsertsAndPostPlacesTheRecord)
{
    memo.setFilter(Filter::group(7));
    memo.edit();
    EXPECT_EQ(memo.state(), TableCursor::State::Insert);
    EXPECT_EQ(memo.recNo(), -1);
    EXPECT_EQ(memo.rowCount(), 1);
    memo.setValue(s(u"标题"), s(u"新"));
    memo.setValue(s(u"分组"), QStringLiteral("7"));
    memo.setValue(s(u"日期"), QStringLiteral("2026-12-12"));
    memo.post();
    EXPECT_EQ(memo.state(), TableCursor::State::Browse);
    EXPECT_EQ(memo.recNo(), 1);
    EXPECT_EQ(memo.recordCount(), 1);
    EXPECT_EQ(storedCount(), 5);

    memo.reread();
    EXPECT_EQ(titles(), QStringList({s(u"新")}));
    EXPECT_EQ(memo.date(s(u"日期")), QDate(2026, 12, 12));
    EXPECT_EQ(memo.integer(s(u"分组")), 7);
}

TEST_F(TableCursorTest, InsertShowsTheNewRowBeforeTheCurrentOneAndAppendAtTheEnd)
{
    memo.moveBy(2);
    memo.insert();
    EXPECT_EQ(memo.currentRow(), 2);
    EXPECT_EQ(memo.rowCount(), 5);
    EXPECT_EQ(memo.recNo(), -1);
    memo.setValue(s(u"标题"), s(u"插入"));
    memo.post();
    EXPECT_EQ(titles(), QStringList({s(u"乙会议"), s(u"甲计划"), s(u"插入"), s(u"丙总结"), s(u"丁")}));
    EXPECT_EQ(memo.recNo(), 3);

    memo.append();
    EXPECT_EQ(memo.currentRow(), 5);
    // Moving away from an untouched new row drops it; the rows keep their places.
    memo.setCurrentRow(1);
    EXPECT_EQ(memo.rowCount(), 5);
    EXPECT_EQ(memo.recNo(), 2);
    EXPECT_EQ(storedCount(), 5);

    memo.first();
    memo.insert();
    memo.setCurrentRow(3); // shown below the untouched new row, so one up once it is dropped
    EXPECT_EQ(memo.text(s(u"标题")), s(u"插入"));
}

TEST_F(TableCursorTest, DeleteRemovesTheRecordAndWhileInsertingOnlyDropsTheNewRow)
{
    memo.insert();
    memo.setValue(s(u"标题"), s(u"未存"));
    memo.del();
    EXPECT_EQ(memo.state(), TableCursor::State::Browse);
    EXPECT_EQ(memo.recordCount(), 4);
    EXPECT_EQ(storedCount(), 4);

    memo.last();
    memo.del();
    EXPECT_EQ(storedCount(), 3);
    EXPECT_EQ(memo.recNo(), 3);
    EXPECT_EQ(memo.text(s(u"标题")), s(u"丙总结"));

    memo.setFilter(Filter::group(9));
    memo.del(); // nothing to delete
    EXPECT_EQ(storedCount(), 3);
}

TEST_F(TableCursorTest, PostWritesAtOnceAndThenRunsTheHook)
{
    int hookRuns = 0;
    TableCursor::State stateInHook = TableCursor::State::Inactive;
    memo.setAfterPost([&] {
        ++hookRuns;
        stateInHook = memo.state();
    });
    memo.edit();
    memo.setValue(s(u"标题"), s(u"乙改"));
    memo.post();
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(stateInHook, TableCursor::State::Browse);

    // Another connection sees the change: nothing waits in a transaction.
    Database other(path, test::testKey());
    Statement select = other.prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 标题=?"));
    select.bind(1, s(u"乙改"));
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.integer(0), 1);

    memo.post(); // nothing pending: no write, no hook
    EXPECT_EQ(hookRuns, 1);
}

TEST_F(TableCursorTest, RefusedPostKeepsTheEditAndItsValues)
{
    memo.edit();
    memo.setValue(s(u"标题"), s(u"坏"));
    EXPECT_THROW(memo.post(), DbError);
    EXPECT_EQ(memo.state(), TableCursor::State::Edit);
    EXPECT_EQ(memo.text(s(u"标题")), s(u"坏"));
    // The same failure stops a filter change; nothing is lost and the filter stays.
    EXPECT_THROW(memo.setFilter(Filter::group(1)), DbError);
    EXPECT_EQ(memo.filterText(), QString());
    memo.setValue(s(u"标题"), s(u"好"));
    memo.post();
    EXPECT_EQ(storedTitle(s(u"周一")), s(u"好"));
}

TEST_F(TableCursorTest, UpdateRecordStepRunsBeforeAPost)
{
    // A bound control hands over what was typed only when asked.
    QObject::connect(&memo, &TableCursor::updateRecordRequested, [&] { memo.setValue(s(u"内容"), s(u"交出的文字")); });
    memo.edit();
    memo.post();
    EXPECT_EQ(storedTitle(s(u"交出的文字")), s(u"乙会议"));
}

TEST_F(TableCursorTest, ValuesAreCheckedAgainstTheColumnType)
{
    memo.edit();
    EXPECT_THROW(memo.setValue(s(u"日期"), QStringLiteral("2026-13-40")), DbError);
    EXPECT_THROW(memo.setValue(s(u"分组"), QStringLiteral("三")), DbError);
    memo.setValue(s(u"日期"), QString());
    EXPECT_TRUE(memo.value(s(u"日期")).isNull());
    memo.cancel();
    EXPECT_EQ(memo.date(s(u"日期")), QDate(2026, 1, 3));

    EXPECT_THROW(memo.setValue(s(u"标题"), QStringLiteral("x")), DbError); // not editing
}

TEST_F(TableCursorTest, SortTextOrdersTheViewAndKeepsTheCurrentRecord)
{
    memo.moveBy(1); // 甲计划
    memo.setSortText(s(u"日期 DESC"));
    EXPECT_EQ(memo.sortText(), s(u"日期 DESC"));
    EXPECT_EQ(titles(), QStringList({s(u"丁"), s(u"乙会议"), s(u"丙总结"), s(u"甲计划")}));
    EXPECT_EQ(memo.text(s(u"标题")), s(u"甲计划"));

    // Chinese titles sort in pinyin order: bing, ding, jia, yi.
    memo.setSortText(s(u"标题 ASC"));
    EXPECT_EQ(titles(), QStringList({s(u"丙总结"), s(u"丁"), s(u"甲计划"), s(u"乙会议")}));
    memo.setSortText(s(u"标题"));
    EXPECT_EQ(titles(), QStringList({s(u"丙总结"), s(u"丁"), s(u"甲计划"), s(u"乙会议")}));

    // Several columns, separated by commas.
    memo.setSortText(s(u"分组 DESC, 日期"));
    EXPECT_EQ(titles(), QStringList({s(u"甲计划"), s(u"丙总结"), s(u"乙会议"), s(u"丁")}));

    // A re-read keeps the sort and the filter; an external change shows.
    memo.setFilter(Filter::group(1));
    db->exec(QStringLiteral("UPDATE 备忘录 SET 日期='2025-01-01' WHERE 标题=?"), {s(u"丁")});
    memo.reread();
    EXPECT_EQ(memo.sortText(), s(u"分组 DESC, 日期"));
    EXPECT_EQ(titles(), QStringList({s(u"丁"), s(u"丙总结"), s(u"乙会议")}));

    EXPECT_THROW(memo.setSortText(QStringLiteral("无此列 ASC")), DbError);
    EXPECT_THROW(memo.setSortText(s(u"日期 UP")), DbError);
    EXPECT_EQ(memo.sortText(), s(u"分组 DESC, 日期"));

    memo.setSortText(QString());
    EXPECT_EQ(titles(), QStringList({s(u"乙会议"), s(u"丙总结"), s(u"丁")}));
}

TEST_F(TableCursorTest, EditedRowKeepsItsPlaceUntilTheNextSortAndSortsByItsNewValue)
{
    memo.setSortText(s(u"标题"));
    memo.first(); // 丙总结
    memo.edit();
    memo.setValue(s(u"标题"), s(u"阿"));
    memo.post();
    EXPECT_EQ(titles().first(), s(u"阿"));
    memo.last(); // 乙会议
    memo.edit();
    memo.setValue(s(u"标题"), s(u"啊啊"));
    memo.post();
    EXPECT_EQ(titles().last(), s(u"啊啊"));
    memo.setSortText(s(u"标题 DESC"));
    memo.setSortText(s(u"标题"));
    EXPECT_EQ(titles(), QStringList({s(u"阿"), s(u"啊啊"), s(u"丁"), s(u"甲计划")}));
}

TEST_F(TableCursorTest, SortStaysRightThroughManyEditsAndInserts)
{
    memo.setSortText(s(u"标题"));
    // Every new title falls between the last one and 乙: the same gap is split again and again.
    for (int i = 0; i < 30; ++i) {
        memo.append();
        memo.setValue(s(u"标题"), s(u"甲") + QString::number(i).rightJustified(2, QLatin1Char('0')));
        memo.post();
    }
    memo.first();
    memo.edit();
    memo.setValue(s(u"标题"), s(u"甲15")); // an equal value
    memo.post();
    memo.setSortText(s(u"标题 DESC"));
    memo.setSortText(s(u"标题"));
    const QStringList incremental = titles();

    TableCursor fresh(tables::kMemo);
    fresh.setDatabase(db.get());
    fresh.setSortText(s(u"标题"));
    fresh.open();
    QStringList expected;
    for (int row = 0; row < fresh.rowCount(); ++row)
        expected << fresh.rowValue(row, fresh.columnIndex(s(u"标题"))).toString();
    EXPECT_EQ(incremental, expected);
    EXPECT_EQ(incremental.size(), 34);
    EXPECT_EQ(incremental.first(), s(u"丁"));
    EXPECT_EQ(incremental.last(), s(u"乙会议"));
}

TEST_F(TableCursorTest, ARecordPutBackTakesItsPlaceInTheSortAtOnce)
{
    // Equal dates, so that the table's order decides among them, as it does after a restart.
    db->exec(QStringLiteral("UPDATE 备忘录 SET 日期='2026-01-01'"));
    for (const QString& sort : {QStringLiteral("日期 DESC"), QStringLiteral("日期,标题 DESC"), QString()}) {
        memo.setSortText(sort);
        memo.reread();
        const std::vector<qint64> before = memo.viewKeys();
        for (int row : {0, 1, 3}) {
            memo.setCurrentRow(row);
            std::optional<qint64> binKey;
            const auto c = QObject::connect(&memo, &TableCursor::recordWritten,
                                            [&](const RecordWrite& write) { binKey = write.binKey; });
            memo.del();
            QObject::disconnect(c);
            ASSERT_TRUE(binKey);
            std::vector<qint64> keys;
            db->transaction([&] { keys = bin::restore(*db, memo.table(), {*binKey}); });
            memo.refreshRecords(keys);
            EXPECT_EQ(memo.viewKeys(), before) << sort.toStdString() << " row " << row;
            memo.reread();
            EXPECT_EQ(memo.viewKeys(), before) << sort.toStdString() << " row " << row;
            memo.setFilter(Filter::group(1)); // the view made anew keeps the order too
            memo.setFilter(Filter());
            EXPECT_EQ(memo.viewKeys(), before) << sort.toStdString() << " row " << row;
        }
    }
}

TEST_F(TableCursorTest, SignalsLetViewsFollow)
{
    QSignalSpy resets(&memo, &TableCursor::reset);
    QSignalSpy inserted(&memo, &TableCursor::rowInserted);
    QSignalSpy removed(&memo, &TableCursor::rowRemoved);
    QSignalSpy fields(&memo, &TableCursor::fieldChanged);
    memo.setFilter(Filter::group(1));
    memo.insert();
    memo.setValue(s(u"标题"), s(u"x"));
    memo.cancel();
    memo.first();
    memo.del();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(fields.count(), 1);
}

// A group's records are those whose stored group is its number; a stored form that is no plain
// number (text the column could not take as one) is compared as text. The flag reads every form of
// true the file may hold.
TEST_F(TableCursorTest, GroupAndFlagFiltersReadEveryStoredForm)
{
    const QString insert = QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-02-01', ?, ?, ?)");
    db->exec(insert, {s(u"文字"), s(u"2a"), s(u"true")});
    db->exec(insert, {s(u"空格"), s(u" 2"), s(u"TRUE ")});
    db->exec(insert, {s(u"没有"), QVariant(), s(u"1")});
    db->exec(insert, {s(u"小数"), 2.0, s(u"no")});
    db->exec(insert, {s(u"大数"), (qint64(1) << 32) + 2, s(u"0")}); // not 2 in any width
    memo.reread();
    const auto shownSorted = [this] {
        QStringList shown = titles();
        shown.sort();
        return shown;
    };
    memo.setFilter(Filter::group(2));
    EXPECT_EQ(shownSorted(), (QStringList{s(u"小数"), s(u"甲计划"), s(u"空格")}));
    memo.setFilter(Filter::flagSet());
    EXPECT_EQ(shownSorted(), (QStringList{s(u"文字"), s(u"没有"), s(u"空格")}));
}

TEST_F(TableCursorTest, InactiveCursorRefusesWork)
{
    memo.close();
    EXPECT_FALSE(memo.isActive());
    EXPECT_THROW(memo.first(), DbError);
    EXPECT_THROW(memo.edit(), DbError);
    // Filter and sort can be set while closed and apply at the next open.
    memo.setFilter(Filter::group(2));
    memo.setSortText(s(u"日期"));
    memo.open();
    EXPECT_EQ(titles(), QStringList({s(u"甲计划")}));
}

} // namespace

namespace {

// The flags in the file after each of a run of searches are exactly the records that match in the
// file, however the searches before them left the flags; and the cursor shows the same records.
TEST_F(TableCursorTest, SuccessiveFlagRecomputesLeaveExactlyTheMatchesFlagged)
{
    const QList<Filter::Term> terms{{.column = s(u"标题"), .spelled = true}, {.column = s(u"内容")}};
    // A flag left set in another group must go too.
    db->exec(s(u"UPDATE 备忘录 SET 筛选=1 WHERE 标题='甲计划'"));
    memo.reread();
    struct Step {
        int group;
        const char16_t* text;
        QStringList flagged;
    };
    const std::vector<Step> steps = {
        {1, u"周", {s(u"乙会议")}},
        {1, u"丙", {s(u"丙总结")}},
        {1, u"it", {s(u"丙总结")}}, // literally in the content
        {1, u"hy", {s(u"乙会议")}}, // 会议 spelled in the title
        {1, u"zongj", {s(u"丙总结")}},
        {2, u"50%", {s(u"甲计划")}},
        {1, u"没有", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QString::fromUtf16(step.text).toStdString());
        recomputeFilterFlags(memo, step.group, terms, s(step.text));
        Statement flagged = db->prepare(s(u"SELECT 标题 FROM 备忘录 WHERE 筛选 ORDER BY 标题"));
        QStringList inFile;
        while (flagged.step())
            inFile << flagged.text(0);
        QStringList expected = step.flagged;
        expected.sort();
        inFile.sort();
        EXPECT_EQ(inFile, expected);
        memo.setFilter(Filter::flagSet());
        QStringList shown = titles();
        shown.sort();
        EXPECT_EQ(shown, expected);
        memo.setFilter(Filter());
    }
}

// Searches that come while the flags of an earlier one still wait to be written change what that
// write does; flags an older program kept as words ("True") are cleared like any other.
TEST_F(TableCursorTest, FlagsWaitingForTheWriterTakeTheLatestSearch)
{
    const QList<Filter::Term> terms{{.column = s(u"标题")}};
    db->exec(s(u"UPDATE 备忘录 SET 筛选='True' WHERE 标题='乙会议'"));
    db->exec(s(u"UPDATE 备忘录 SET 筛选='TRUE ' WHERE 标题='甲计划'"));
    memo.reread();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    db->writeBehind(
        [released, &started](Database&) {
            started.set_value();
            released.wait();
        },
        {});
    started.get_future().wait();
    QStringList failures;
    for (const char16_t* text : {u"会议", u"丙", u"丁"})
        recomputeFilterFlags(memo, 1, terms, s(text), [&failures](const QString& why) { failures << why; });
    release.set_value();
    Statement flagged = db->prepare(
        s(u"SELECT 标题 FROM 备忘录 WHERE 筛选 IS NOT NULL AND 筛选 <> 0 AND lower(trim(筛选)) <> 'false'"));
    QStringList inFile;
    while (flagged.step())
        inFile << flagged.text(0);
    EXPECT_EQ(inFile, QStringList{s(u"丁")});
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    memo.setFilter(Filter::flagSet());
    EXPECT_EQ(titles(), QStringList{s(u"丁")});
}

} // namespace

namespace {

// A book large enough to be searched in parts on several cores finds what a plain look at each
// record finds, in the same order, and keys in table order.
TEST(LargeBookSearch, FindsWhatEachRecordHoldsInTableOrder)
{
    test::TempFolder folder;
    const QString path = folder.path(QStringLiteral("large.dat"));
    createDataFile(path, test::testKey(), test::seedContent());
    auto db = openDataFile(path, test::testKey());
    constexpr int kRecords = 90000;
    db->transaction([&] {
        Statement insert = db->prepare(
            QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, ?, ?, 0)"));
        for (int i = 0; i < kRecords; ++i) {
            insert.bindAll({QStringLiteral("t%1").arg(i), i % 7 == 3 ? s(u"含有王芳的内容") : s(u"别的"), i % 3});
            insert.step();
            insert.reset();
        }
    });
    TableCursor memo(tables::kMemo);
    memo.setDatabase(db.get());
    memo.open();
    memo.setFilter(Filter::anyTerm({{.column = s(u"标题")}, {.column = s(u"内容")}}, s(u"王芳")));
    ASSERT_EQ(memo.recordCount(), (kRecords - 3 + 6) / 7); // every i < kRecords with i % 7 == 3
    const int title = memo.columnIndex(s(u"标题"));
    for (int row = 0; row < memo.rowCount(); ++row)
        ASSERT_EQ(memo.rowValue(row, title).toString(), QStringLiteral("t%1").arg(row * 7 + 3)) << row;
    std::vector<qint64> expected;
    for (int i = 0; i < kRecords; ++i) {
        if (i % 7 == 3 && i % 3 == 1)
            expected.push_back(i + 1); // keys from 1 in insertion order
    }
    EXPECT_EQ(memo.keysMatching({Filter::group(1), Filter::column(s(u"内容"), s(u"王芳"))}), expected);
}

} // namespace
