/*
 * Runs book import and export end to end against real data files in a temporary folder. Going out,
 * exportFormatOf picks the format and exportRecords writes the file or folder. Coming in,
 * readFiles parses without a database, planImport sorts the entries against what the book holds,
 * and applyImport writes the plan. The tests then read the database back and compare it with what
 * was put in. Seeded groups such as 甲组 and 乙组 supply the names and numbers that the expectations
 * lean on.
 */
#include "exchange/BookExchange.h"
#include "exchange/ExchangeError.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/engine/Schema.h"
#include "store/file/DataFile.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"
#include "support/Text.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::exchange;
using jnh::test::s;

namespace {

// The framework builds a new fixture object for each test, so no files are shared between tests.
// Databases are held by local pointers in the test bodies, which closes them before folder is
// destroyed.
class BookExchangeTest : public ::testing::Test {
protected:
    // The file has to be created before it can be opened, and with the same key. The caller owns
    // the open database. Two calls with different names give two files with the same seeded
    // groups, so a group can be found by name in both.
    std::unique_ptr<store::Database> newFile(const QString& name)
    {
        const QString path = folder.path(name);
        store::createDataFile(path, test::testKey(), test::seedContent());
        return std::make_unique<store::Database>(path, test::testKey());
    }
    // Searches the table named after the book plus 分组. A missing group gives -1, which
    // AllOrNothing uses to show that a group was not left behind.
    static int groupKey(store::Database& db, const QString& table, const QString& name)
    {
        // A table name cannot be a bound parameter in SQL, so it is quoted into the text, while
        // the group name goes through bind.
        store::Statement q = db.prepare(
            QStringLiteral("SELECT fz FROM %1 WHERE 分组=?").arg(store::quotedName(table + s(u"分组"))));
        q.bind(1, name);
        return q.step() ? int(q.integer(0)) : -1;
    }
    // Writes past the import code, so the starting rows do not depend on what is being tested.
    static void insert(store::Database& db, const QString& table, const Record& record, int group)
    {
        // The three lists must stay in step. The filter flag is a literal 0 and takes no bound
        // value, so a record with two columns gives the marks ?,0,?,? and three values: the group
        // and the two texts.
        QStringList names{store::quotedName(store::kGroupColumn), store::quotedName(store::kFilterFlagColumn)};
        QStringList marks{QStringLiteral("?"), QStringLiteral("0")};
        QVariantList values{group};
        for (const auto& [column, text] : record) {
            names << store::quotedName(column);
            marks << QStringLiteral("?");
            values << text;
        }
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(store::quotedName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);
    }
    static int count(store::Database& db, const QString& table)
    {
        // An aggregate without GROUP BY returns one row even for an empty table, so the result of
        // step needs no check.
        store::Statement q = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(store::quotedName(table)));
        q.step();
        return int(q.integer(0));
    }
    // The records' exchanged values and group names, without keys.
    static std::vector<Record> contents(store::Database& db, const QString& table)
    {
        std::vector<Record> records;
        // Each pair is taken by value, so swapping the group number for its name changes a copy.
        for (auto [key, record] : bookRecords(db, table, std::nullopt)) {
            store::Statement q = db.prepare(
                QStringLiteral("SELECT 分组 FROM %1 WHERE fz=?").arg(store::quotedName(table + s(u"分组"))));
            // Group numbers belong to one file and may differ in another, so names are what two
            // books can be compared by. A number without a row gives a null text.
            q.bind(1, record.value(store::kGroupColumn).toInt());
            record[store::kGroupColumn] = q.step() ? q.text(0) : QString();
            records.push_back(record);
        }
        return records;
    }

    test::TempFolder folder;
};

// Every column, awkward texts in it, out of one file and into a new one: the same records.
TEST_F(BookExchangeTest, RoundTripsKeepEveryColumn)
{
    // Holds the characters the formats use for their own structure: comma and quote for CSV,
    // semicolon, colon and backslash for vCard and iCalendar, and a line break for all of them.
    const QString awkward = s(u"逗号, 分号; 引号\" 反斜杠\\ 冒号:\n第二行");
    const struct {
        QString table;
        QString file;
        bool folder;
    } cases[] = {
        {store::tables::kContact, QStringLiteral("x.vcf"), false},
        {store::tables::kContact, QStringLiteral("x.csv"), false},
        {store::tables::kMemo, QStringLiteral("x.ics"), false},
        {store::tables::kMemo, QStringLiteral("x.csv"), false},
        {store::tables::kKnowledge, QStringLiteral("notes"), true},
        {store::tables::kSite, QStringLiteral("x.html"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.table + QLatin1Char(' ') + c.file).toStdString());
        auto from = newFile(QStringLiteral("from.dat"));
        const int group = groupKey(*from, c.table, s(u"乙组"));
        for (int i = 0; i < 2; ++i) {
            Record record;
            // The columns come from the table definition, so a column added there is filled and
            // compared too.
            for (const store::ColumnDef& column : store::tableDef(c.table).columns) {
                // insert writes the group and the flag itself, and naming them again would repeat
                // a column in the INSERT.
                if (column.name == store::kGroupColumn || column.name == store::kFilterFlagColumn
                    || column.name == s(u"是否生成收藏夹"))
                    continue;
                // The order of the branches matters: real date columns come first, then 生日, which
                // must carry a free text such as 不详 as well as a date. Titles, names and addresses
                // get a milder text without a line break, as they serve as headings, file names or
                // links. For sites, other columns are filled just when they are long texts.
                if (column.type == store::ColumnType::Date)
                    record[column.name] = i ? QStringLiteral("2026-12-13") : QStringLiteral("1999-01-31");
                else if (column.name == s(u"生日"))
                    record[column.name] = i ? QStringLiteral("1990-05-17") : s(u"不详");
                else if (column.name == s(u"标题") || column.name == s(u"网站") || column.name == s(u"网址")
                         || column.name == s(u"姓名"))
                    record[column.name] = column.name + QString::number(i) + s(u" 甲, 乙");
                else if (column.type == store::ColumnType::LongText || c.table != store::tables::kSite)
                    record[column.name] = column.name + QString::number(i) + QLatin1Char(' ') + awkward;
            }
            insert(*from, c.table, record, group);
        }
        const QString path = folder.path(c.file);
        if (c.folder)
            QDir().mkpath(path);
        const auto format = exportFormatOf(c.table, path, c.folder);
        ASSERT_TRUE(format);
        EXPECT_EQ(exportRecords(*from, c.table, *format, path, bookRecords(*from, c.table, std::nullopt)), 2);

        // The name includes the table and the file, so each case imports into a fresh book.
        auto to = newFile(QStringLiteral("to-%1-%2.dat").arg(c.table, c.file));
        QStringList paths{path};
        if (c.folder) {
            // readFiles is given files, not the folder. Sorting by name puts 标题0 before 标题1, which
            // matters because the contents are compared in order.
            paths.clear();
            for (const QString& name : QDir(path).entryList(QDir::Files, QDir::Name))
                paths << QDir(path).filePath(name);
        }
        const ImportPlan plan = planImport(*to, c.table, readFiles(c.table, paths));
        EXPECT_TRUE(plan.unreadable.empty());
        // The last argument sends sites to groups named after their bookmark folders, while the
        // other books go to the group passed in. Both ways must end in 乙组.
        applyImport(*to, c.table, plan, groupKey(*to, c.table, s(u"乙组")), c.table == store::tables::kSite);
        EXPECT_EQ(contents(*to, c.table), contents(*from, c.table));
        if (c.folder)
            QDir(path).removeRecursively();
        // The next case creates from.dat again, so the database is closed before its file is
        // removed; some platforms refuse to remove an open file.
        to.reset();
        from.reset();
        QFile::remove(folder.path(QStringLiteral("from.dat")));
    }
}

// The preview's counts: new entries, those already in the book or twice in the file, and the broken.
TEST_F(BookExchangeTest, ThePlanCountsWhatItAddsAndSkips)
{
    auto db = newFile(QStringLiteral("a.dat"));
    // The first card repeats this name and number. The second has the same name but ends in 138,
    // so a name alone does not make a duplicate.
    insert(*db, store::tables::kContact, {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("139")}}, 1);
    const QString path = folder.path(QStringLiteral("in.vcf"));
    test::writeAll(path,
                   s(u"BEGIN:VCARD\r\nFN:张三\r\nTEL;CELL:139\r\nEND:VCARD\r\n" // in the book
                     "BEGIN:VCARD\r\nFN:张三\r\nTEL;CELL:138\r\nEND:VCARD\r\n"  // another 张三
                     "BEGIN:VCARD\r\nFN:李四\r\nEND:VCARD\r\n"                  // new
                     "BEGIN:VCARD\r\nFN:李四\r\nEND:VCARD\r\n"                  // twice in the file
                     "BEGIN:VCARD\r\nFN:王五\r\nbroken\r\nEND:VCARD\r\n")
                       .toUtf8());
    const ImportPlan plan = planImport(*db, store::tables::kContact, readFiles(store::tables::kContact, {path}));
    // To add are 张三 with 138 and the first 李四. The duplicates are 张三 with 139 and the second 李四.
    EXPECT_EQ(plan.toAdd.size(), 2u);
    EXPECT_EQ(plan.duplicates, 2);
    ASSERT_EQ(plan.unreadable.size(), 1u);
    // A broken card is placed at its BEGIN: the four cards before it take 4 + 4 + 3 + 3 = 14 lines
    // of the input.
    EXPECT_EQ(plan.unreadable[0].line, 15);
    EXPECT_EQ(plan.unreadable[0].file, QStringLiteral("in.vcf"));
    const ImportResult result = applyImport(*db, store::tables::kContact, plan, 2, false);
    EXPECT_EQ(result.added, 2);
    // One row was there and two were added; the broken card did not hold back the others.
    EXPECT_EQ(count(*db, store::tables::kContact), 3);

    // Short CSV rows met again word for word are counted as the duplicates they are, in any order.
    const QString csv = folder.path(QStringLiteral("in.csv"));
    test::writeAll(csv, s(u"姓名,手机\n赵,1\n钱,2\n赵,1\n赵,1\n钱,2\n孙,3\n").toUtf8());
    // 赵, 钱 and 孙 are new once each. Two further 赵 rows and one further 钱 row make the three
    // duplicates.
    const ImportPlan rows = planImport(*db, store::tables::kContact, readFiles(store::tables::kContact, {csv}));
    EXPECT_EQ(rows.toAdd.size(), 3u);
    EXPECT_EQ(rows.duplicates, 3);
}

// A write refused in the middle leaves the book and its groups as they were.
TEST_F(BookExchangeTest, AllOrNothing)
{
    auto db = newFile(QStringLiteral("a.dat"));
    // In SQLite, RAISE(ABORT) undoes its own statement and leaves an open transaction running. The
    // empty table expected below therefore depends on applyImport rolling back the rest.
    db->exec(s(
        u"CREATE TRIGGER refuse BEFORE INSERT ON 网站收藏 WHEN NEW.网站='坏' BEGIN SELECT RAISE(ABORT, '拒绝'); END"));
    const QString path = folder.path(QStringLiteral("b.html"));
    test::writeAll(path,
                   s(u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>新夹</H3>\n<DL><p>\n"
                     "<DT><A HREF=\"http://a.cn\">好</A>\n<DT><A HREF=\"http://b.cn\">坏</A>\n"
                     "<DT><A HREF=\"http://c.cn\">好二</A>\n</DL><p>\n</DL>\n")
                       .toUtf8());
    const ImportPlan plan = planImport(*db, store::tables::kSite, readFiles(store::tables::kSite, {path}));
    // Three planned entries show that the refusal comes at the write, not at the plan. The refused
    // one is in the middle, so a row ahead of it would remain without a rollback.
    ASSERT_EQ(plan.toAdd.size(), 3u);
    EXPECT_THROW(applyImport(*db, store::tables::kSite, plan, 1, true), store::DbError);
    EXPECT_EQ(count(*db, store::tables::kSite), 0);
    // The new group has to vanish as well, so making groups and adding sites must share one
    // transaction.
    EXPECT_EQ(groupKey(*db, store::tables::kSite, s(u"新夹")), -1);
}

// Bookmark folders become groups: found by name, made when missing with the smallest free number,
// the top level into the chosen group.
TEST_F(BookExchangeTest, FoldersBecomeGroups)
{
    auto db = newFile(QStringLiteral("a.dat"));
    const QString path = folder.path(QStringLiteral("b.html"));
    test::writeAll(path,
                   s(u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://top.cn\">顶</A>\n"
                     "<DT><H3>甲组</H3>\n<DL><p>\n<DT><A HREF=\"http://a.cn\">甲</A>\n"
                     "<DT><H3>子</H3>\n<DL><p>\n<DT><A HREF=\"http://b.cn\">乙</A>\n</DL><p>\n</DL><p>\n</DL>\n")
                       .toUtf8());
    const ImportPlan plan = planImport(*db, store::tables::kSite, readFiles(store::tables::kSite, {path}));
    // An empty name stands for the top level, and a slash joins the levels of nested folders.
    EXPECT_EQ(plan.folders, (QStringList{QString(), s(u"甲组"), s(u"甲组/子")}));
    const int chosen = groupKey(*db, store::tables::kSite, s(u"乙组"));
    // Just the link 顶 has no folder, so it alone takes the chosen number. The nested folder
    // becomes a single group whose name holds the whole path.
    applyImport(*db, store::tables::kSite, plan, chosen, true);
    const std::vector<Record> sites = contents(*db, store::tables::kSite);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].value(store::kGroupColumn), s(u"乙组"));
    EXPECT_EQ(sites[1].value(store::kGroupColumn), s(u"甲组"));
    EXPECT_EQ(sites[2].value(store::kGroupColumn), s(u"甲组/子"));
    EXPECT_EQ(groupKey(*db, store::tables::kSite, s(u"甲组/子")), 3); // 0 to 2 are taken
}

// An export stopped part way writes nothing; one let through writes every record.
TEST_F(BookExchangeTest, AStoppedExportWritesNothing)
{
    auto db = newFile(QStringLiteral("a.dat"));
    // Outside a transaction SQLite would commit each of the 2500 inserts separately.
    db->transaction([&] {
        for (int i = 0; i < 2500; ++i)
            insert(*db, store::tables::kKnowledge,
                   {{s(u"标题"), QStringLiteral("n%1").arg(i)}, {s(u"内容"), QStringLiteral("x")}}, 1);
    });
    const auto notes = bookRecords(*db, store::tables::kKnowledge, std::nullopt);
    const QString folderPath = folder.path(QStringLiteral("notes"));
    // The folder must exist before the loop, where isDir tells exportFormatOf which kind of export
    // is meant.
    QDir().mkpath(folderPath);
    for (const QString& path : {folder.path(QStringLiteral("all.md")), folderPath}) {
        SCOPED_TRACE(path.toStdString());
        const auto format = exportFormatOf(store::tables::kKnowledge, path, QFileInfo(path).isDir());
        ASSERT_TRUE(format);
        QList<int> heard;
        // Returning false from the callback stops the export. It is called after 1000 and 2000
        // records, and the second call returns false with 500 still to go.
        EXPECT_THROW(exportRecords(*db, store::tables::kKnowledge, *format, path, notes,
                                   [&heard](int done, int total) {
                                       heard << done;
                                       EXPECT_EQ(total, 2500);
                                       return done < 2000;
                                   }),
                     ExportCancelled);
        EXPECT_EQ(heard, (QList<int>{1000, 2000}));
        // This check bears on all.md, since a folder is no file in any case; for the folder export
        // the emptiness check does the work.
        EXPECT_FALSE(QFileInfo(path).isFile());
        EXPECT_TRUE(QDir(folderPath).isEmpty());
    }
    EXPECT_EQ(exportRecords(*db, store::tables::kKnowledge, Format::Markdown, folder.path(QStringLiteral("all.md")),
                            notes, [](int, int) { return true; }),
              2500);
    const QString all = QString::fromUtf8(test::readAll(folder.path(QStringLiteral("all.md"))));
    // The first heading opens the file with no line break before it, so 2499 matches plus one make
    // 2500.
    EXPECT_EQ(all.count(QStringLiteral("\n# n")) + 1, 2500);
    // n999 is the thousandth note, the last before the first progress call, so this looks at the
    // join between two pieces.
    EXPECT_TRUE(all.contains(QStringLiteral("# n999\n\nx\n\n# n1000\n"))); // a blank line between pieces too
}

// Without a group named: the chosen one, or the first other one when 全部 (or nothing) is chosen.
TEST(ImportGroupTest, TheChosenGroupOrTheFirstOther)
{
    // 4 stands before 2, which tells the first in list order from the smallest number.
    const std::vector<BookGroup> groups = {{0, s(u"全部")}, {4, s(u"工作")}, {2, s(u"生活")}};
    EXPECT_EQ(defaultImportGroup(s(u"备忘录"), groups, 2), 2);
    EXPECT_EQ(defaultImportGroup(s(u"备忘录"), groups, 0), 4);
    EXPECT_EQ(defaultImportGroup(s(u"备忘录"), groups, std::nullopt), 4);
    EXPECT_EQ(defaultImportGroup(s(u"备忘录"), groups, 9), 4); // a chosen group that is gone
    // With 全部 alone there is no group that can take entries, so the call throws instead of
    // returning a number.
    EXPECT_THROW(defaultImportGroup(s(u"备忘录"), {{0, s(u"全部")}}, 0), ExchangeError);
}

// Each file fails for a different reason, and the error has to name both the reason and the file.
// A case with empty bytes is not written at all, which is how missing.ics comes to be missing.
TEST_F(BookExchangeTest, BadFilesAreRefusedWhole)
{
    auto db = newFile(QStringLiteral("a.dat"));
    const struct {
        QString table;
        QString file;
        QByteArray bytes;
        const char16_t* says;
    } cases[] = {
        {store::tables::kContact, QStringLiteral("bad.csv"), QByteArray("a,b\r\n1,2\r\n"), u"第 1 行"},
        {store::tables::kSite, QStringLiteral("page.html"), QByteArray("<html></html>"), u"不是浏览器导出的书签文件"},
        {store::tables::kContact, QStringLiteral("bytes.vcf"), QByteArray("\x81\x20\xff\xfe\xff"), u"编码无法识别"},
        {store::tables::kMemo, QStringLiteral("x.vcf"), QByteArray("BEGIN:VCARD"), u"不是这本书能导入的文件"},
        {store::tables::kMemo, QStringLiteral("missing.ics"), QByteArray(), u"无法读取文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = folder.path(c.file);
        if (!c.bytes.isEmpty())
            test::writeAll(path, c.bytes);
        try {
            readFiles(c.table, {path});
            // Reached when readFiles returns normally; without it an accepted file would pass
            // unnoticed.
            ADD_FAILURE() << "read";
        } catch (const ExchangeError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.file)) << e.message().toStdString();
        }
    }
    // Memo rows without a day are listed, not written.
    const QString memos = folder.path(QStringLiteral("m.csv"));
    // One bad row does not refuse the whole file. The header is the first line, so 明天 stands on
    // the third, and 2026/12/1 is padded to 2026-12-01.
    test::writeAll(memos, s(u"日期,标题\r\n2026/12/1,好\r\n明天,坏\r\n").toUtf8());
    const ReadResult read = readFiles(store::tables::kMemo, {memos});
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].values.value(s(u"日期")), QStringLiteral("2026-12-01"));
    ASSERT_EQ(read.unreadable.size(), 1u);
    EXPECT_EQ(read.unreadable[0].line, 3);
}

} // namespace
