/*
 * Builds an encrypted database file of pseudo-random Chinese records and hands back its path. The
 * sizes and kind make the file's name, and a file already there under that name is returned at
 * once. Otherwise an empty file is created under a partial name, one seeded source of random
 * values feeds the rows of all four tables inside a single transaction, and the file is renamed
 * once the database is closed. Rows are bound by position, so each row maker has to follow the
 * schema's column order.
 */
#include "BookGenerator.h"

#include "store/file/DataFile.h"
#include "store/engine/Schema.h"

#include <jnh/BuildSettings.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <stdexcept>

namespace jnh::bench {

namespace {

// The first literal ends with a space, which keeps 冯 and 邓 apart when the joined text is split.
const QStringList kSurnames = QStringLiteral(
                                  "王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 "
                                  "邓 曹 彭 曾 肖 田 董 袁 潘 于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈")
                                  .split(QLatin1Char(' '));
// Indexed by single QChar, which works because each of these characters takes one UTF-16 unit.
// Characters that occur twice, such as 秀, are drawn more often.
const QString kGivenChars = QStringLiteral(
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国文辉力志红玉兰小龙海燕鹏飞晓东雪梅春燕浩然子涵雨欣思远");
const QStringList kCities =
    QStringLiteral(
        "北京市 上海市 广州市 深圳市 杭州市 南京市 成都市 武汉市 西安市 重庆市 天津市 苏州市 长沙市 郑州市 青岛市")
        .split(QLatin1Char(' '));
const QStringList kStreets =
    QStringLiteral("人民路 解放路 中山路 建设路 和平路 新华路 胜利路 长江路 黄河路 文化路").split(QLatin1Char(' '));
const QString kProse = QStringLiteral(
    "今天天气很好我们一起去公园散步顺便讨论了下个月的工作计划大家都觉得应该先把客户的需求整理清楚再安排开发"
    "会议上提到的几个问题需要尽快解决特别是数据备份和安全方面的问题不能再拖了另外还要准备年底的总结报告"
    "读书笔记这本书讲的是如何养成良好的习惯作者认为每天进步一点点坚持下去就会有很大的变化值得反复阅读");

// Every value comes from one generator whose state moves on with each draw, so adding, removing or
// reordering calls changes all the values after them.
class Words {
public:
    explicit Words(quint32 seed) : random_(seed) {}

    // Gives 0 to n - 1, so n has to be at least 1; pick() therefore needs a list that isn't empty.
    int below(int n) { return int(random_.bounded(n)); }
    QString pick(const QStringList& list) { return list[below(int(list.size()))]; }
    QString name()
    {
        QString given;
        // n is drawn once, before the loop, and gives one or two characters after the surname.
        for (int i = 0, n = 1 + below(2); i < n; ++i)
            given += kGivenChars[below(int(kGivenChars.size()))];
        return pick(kSurnames) + given;
    }
    QString digits(int count)
    {
        QString text;
        // Built as text rather than as a number, so leading zeros stay and the length is exactly
        // count.
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + below(10));
        return text;
    }
    QString mobile() { return QStringLiteral("13") + digits(9); }
    QString address()
    {
        return pick(kCities) + pick(kStreets) + QString::number(1 + below(300)) + QStringLiteral("号");
    }
    QString prose(int minLength, int maxLength)
    {
        // Both ends are included: prose(4, 16) adds below(13), 0 to 12, to 4.
        const int length = minLength + below(maxLength - minLength + 1);
        QString text;
        while (text.size() < length) {
            // At least 21 characters follow start, so each pass adds 10 or more and the loop must
            // end. A piece may ask for up to 39; mid() cuts it at the end of the text.
            const int start = below(int(kProse.size()) - 20);
            text += kProse.mid(start, 10 + below(30));
            if (below(4) == 0)
                text += QStringLiteral("，");
        }
        // The last piece usually overshoots: with a length of 50, 45 characters plus a piece of 30
        // make 75, cut back to 50.
        return text.left(length);
    }
    // The largest offset is 9499 days, which gives 2026-01-03.
    QDate date() { return QDate(2000, 1, 1).addDays(below(9500)); }

private:
    QRandomGenerator random_;
};

// Makes one placeholder for each column of the table's definition, in that order, so a row needs
// exactly as many values.
QString insertSql(const QString& table)
{
    const store::TableDef& def = store::tableDef(table);
    QStringList names;
    QStringList marks;
    for (const store::ColumnDef& column : def.columns) {
        names << store::quotedName(column.storedName());
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(store::quotedName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Prepares the statement once and reuses it for each row. makeRow is called once a row, and not at
// all when count is 0.
template <class MakeRow> void fill(store::Database& db, const QString& table, int count, MakeRow makeRow)
{
    store::Statement insert = db.prepare(insertSql(table));
    for (int i = 0; i < count; ++i) {
        insert.bindAll(makeRow());
        insert.step();
        insert.reset();
    }
}

// A group other than "全部" of those the new file has for the book's records.
int starterGroup(Words& words, const store::NewDataFileContent& content, const QString& groupTable)
{
    for (const auto& groups : content.groups) {
        // The position in the list is the group number. Four names give 1 + below(3), so 1 to 3
        // and never 0, the place of "全部". The list needs at least two names, or below() would get
        // 0.
        if (groups.table == groupTable)
            return 1 + words.below(int(groups.names.size()) - 1);
    }
    throw std::invalid_argument("no groups for a book");
}

} // namespace

QString generatedDataFile(const QString& folder, const QString& kind, const BookSizes& sizes,
                          const store::NewDataFileContent& startContent)
{
    QDir().mkpath(folder);
    // arg() fills the lowest marker first, so kind, given last, lands in %5 at the front: "sync"
    // with 2000 contacts alone gives sync-0-2000-0-0.dat.
    const QString path = QDir(folder).filePath(QStringLiteral("%5-%1-%2-%3-%4.dat")
                                                   .arg(sizes.memos)
                                                   .arg(sizes.contacts)
                                                   .arg(sizes.notes)
                                                   .arg(sizes.sites)
                                                   .arg(kind));
    // Only the name is compared, not startContent or the way values are made. After a change to
    // either under the same kind, the old file must be deleted to get a new one.
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    // Clears what an interrupted run left, so that creation starts without a file.
    QFile::remove(partial);
    // Whoever opens the file has to use this same key and iteration count.
    const store::FileKey key(QByteArray(build::kDatabaseKey), store::FileKey::kProgramKeyIterations);
    store::createDataFile(partial, key, startContent);
    {
        store::Database db(partial, key);
        // The fixed seed repeats the same draws on each run. The tables share this object, so
        // another memo count also changes the contacts that follow.
        Words words(20261212);
        // One transaction for all tables spares a commit for every inserted row.
        db.transaction([&] {
            fill(db, store::tables::kMemo, sizes.memos, [&] {
                return QVariantList{words.date(), words.prose(4, 16), words.prose(50, 400),
                                    starterGroup(words, startContent, store::tables::kMemoGroups), false};
            });
            fill(db, store::tables::kContact, sizes.contacts, [&] {
                const QString name = words.name();
                // A column added to the contact table needs its value at the same place in this
                // list.
                return QVariantList{
                    name,
                    words.prose(2, 8),
                    words.mobile(),
                    words.pick({QStringLiteral("男"), QStringLiteral("女")}),
                    words.pick({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("O"), QStringLiteral("AB")}),
                    words.pick({QStringLiteral("未婚"), QStringLiteral("已婚")}),
                    words.date().toString(Qt::ISODate),
                    words.pick({QStringLiteral("大专"), QStringLiteral("本科"), QStringLiteral("硕士")}),
                    words.prose(2, 6),
                    words.pick(kCities) + QStringLiteral("大学"),
                    words.digits(9),
                    words.digits(8) + QStringLiteral("@qq.com"),
                    QStringLiteral("http://www.") + words.digits(6) + QStringLiteral(".cn"),
                    QStringLiteral("http://user.qzone.qq.com/") + words.digits(9),
                    words.prose(100, 300),
                    QStringLiteral("010-") + words.digits(8),
                    words.address(),
                    words.digits(6),
                    words.prose(50, 200),
                    words.pick(kCities) + QStringLiteral("某某科技有限公司"),
                    QStringLiteral("021-") + words.digits(8),
                    QStringLiteral("021-") + words.digits(8),
                    words.address(),
                    words.digits(6),
                    QStringLiteral("http://www.") + words.digits(5) + QStringLiteral(".com.cn"),
                    words.digits(6) + QStringLiteral("@company.cn"),
                    words.prose(50, 200),
                    starterGroup(words, startContent, store::tables::kContactGroups),
                    false};
            });
            fill(db, store::tables::kKnowledge, sizes.notes, [&] {
                return QVariantList{words.prose(4, 20), words.prose(100, 600),
                                    starterGroup(words, startContent, store::tables::kKnowledgeGroups), false};
            });
            fill(db, store::tables::kSite, sizes.sites, [&] {
                return QVariantList{words.prose(2, 10),
                                    QStringLiteral("http://www.") + words.digits(7) + QStringLiteral(".com"),
                                    words.prose(20, 200),
                                    words.below(2) == 0,
                                    starterGroup(words, startContent, store::tables::kSiteGroups),
                                    false};
            });
        });
    }
    // Comes after the block above has closed the database, so the final name never stands for a
    // half-filled file.
    QFile::rename(partial, path);
    return path;
}

} // namespace jnh::bench
