/*
 * Moves records between a book's table and the files of other programs. On the way in, readFiles
 * passes each file through readOne to readImport, which picks a reader by extension; planImport
 * then sorts the entries into new ones and duplicates without writing, and applyImport writes the
 * new ones in one transaction. On the way out, bookRecords collects the records and exportRecords
 * turns them into text, which is complete before writeFile touches the disk. Import and export
 * share exchangedColumns, so both carry the same fields. Failures are thrown as ExchangeError, and
 * a stop asked for through the progress callback as ImportCancelled or ExportCancelled.
 */
#include "exchange/BookExchange.h"

#include "exchange/Bookmarks.h"
#include "exchange/Csv.h"
#include "exchange/ExchangeError.h"
#include "exchange/ICalendar.h"
#include "exchange/Markdown.h"
#include "exchange/TextDecoding.h"
#include "exchange/VCard.h"
#include "groups/GroupKeys.h"
#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/file/BookRows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <iterator>
#include <QSet>

namespace jnh::exchange {

using store::tables::kContact;
using store::tables::kKnowledge;
using store::tables::kMemo;
using store::tables::kSite;

namespace {

// The columns a book exchanges: all but its group and filter flag.
QStringList exchangedColumns(const QString& table)
{
    QStringList columns;
    for (const store::ColumnDef& column : store::tableDef(table).columns) {
        // The favorites column stays behind too. This list is the CSV header on export, the
        // columns readCsv is given on import and the columns applyImport inserts, so a column
        // skipped here takes part in none of them.
        if (column.name != store::kGroupColumn && column.name != store::kFilterFlagColumn
            && column.name != store::kFavoritesColumn)
            columns << column.name;
    }
    return columns;
}

// Records that are the same record: the same 姓名 and 手机; the same 网址; the same 标题 and 内容;
// the same 日期 and 标题.
QStringList duplicateKey(const QString& table)
{
    if (table == kContact)
        return {QStringLiteral("姓名"), QStringLiteral("手机")};
    if (table == kSite)
        return {QStringLiteral("网址")};
    if (table == kKnowledge)
        return {QStringLiteral("标题"), QStringLiteral("内容")};
    // Reached for the memo table, and for any other name, since the three tables above have
    // returned.
    return {QStringLiteral("日期"), QStringLiteral("标题")};
}

// Joins the trimmed key values with the unit separator U+001F, so that "ab" and "c" do not give
// the same key as "a" and "bc". A missing column counts as an empty text. Book records and file
// entries must both pass through here, with the columns in the same order, or planImport would not
// recognise duplicates.
QString keyText(const Record& record, const QStringList& columns)
{
    QStringList parts;
    for (const QString& column : columns)
        parts << record.value(column).trimmed();
    return parts.join(QChar(u'\x1f'));
}

// Each pair leads from a foreign header to the book's column, and several headers may lead to one
// column, as "Mobile" and "Mobile Phone" both do to 手机. The list is built once and handed out by
// reference.
const std::vector<std::pair<QString, QString>>& contactCsvAliases()
{
    // The headers of the usual phone and mail programs' exports ("+given"/"+family" are joined).
    static const std::vector<std::pair<QString, QString>> aliases = {
        {QStringLiteral("Name"), QStringLiteral("姓名")},
        {QStringLiteral("Display Name"), QStringLiteral("姓名")},
        {QStringLiteral("Full Name"), QStringLiteral("姓名")},
        {QStringLiteral("Given Name"), QStringLiteral("+given")},
        {QStringLiteral("First Name"), QStringLiteral("+given")},
        {QStringLiteral("Family Name"), QStringLiteral("+family")},
        {QStringLiteral("Last Name"), QStringLiteral("+family")},
        {QStringLiteral("Phone 1 - Value"), QStringLiteral("手机")},
        {QStringLiteral("Mobile Phone"), QStringLiteral("手机")},
        {QStringLiteral("Mobile"), QStringLiteral("手机")},
        {QStringLiteral("Phone 2 - Value"), QStringLiteral("电话")},
        {QStringLiteral("Home Phone"), QStringLiteral("电话")},
        {QStringLiteral("Business Phone"), QStringLiteral("公司电话")},
        {QStringLiteral("Work Phone"), QStringLiteral("公司电话")},
        {QStringLiteral("Business Fax"), QStringLiteral("传真")},
        {QStringLiteral("E-mail 1 - Value"), QStringLiteral("电邮")},
        {QStringLiteral("E-mail Address"), QStringLiteral("电邮")},
        {QStringLiteral("Email"), QStringLiteral("电邮")},
        {QStringLiteral("E-mail 2 - Value"), QStringLiteral("公司电邮")},
        {QStringLiteral("Birthday"), QStringLiteral("生日")},
        {QStringLiteral("Notes"), QStringLiteral("其它")},
        {QStringLiteral("Organization 1 - Name"), QStringLiteral("公司")},
        {QStringLiteral("Company"), QStringLiteral("公司")},
        {QStringLiteral("Website 1 - Value"), QStringLiteral("主页")},
        {QStringLiteral("Web Page"), QStringLiteral("主页")},
        {QStringLiteral("Gender"), QStringLiteral("性别")},
        {QStringLiteral("Address 1 - Formatted"), QStringLiteral("地址")},
        {QStringLiteral("Home Address"), QStringLiteral("地址")},
        {QStringLiteral("Address 1 - Postal Code"), QStringLiteral("邮编")},
        {QStringLiteral("Home Postal Code"), QStringLiteral("邮编")},
        {QStringLiteral("Business Address"), QStringLiteral("公司地址")},
        {QStringLiteral("Business Postal Code"), QStringLiteral("公司邮编")},
    };
    return aliases;
}

// "Notes" leads to 内容 here but to 其它 for contacts, so the two lists cannot be merged.
const std::vector<std::pair<QString, QString>>& memoCsvAliases()
{
    static const std::vector<std::pair<QString, QString>> aliases = {
        {QStringLiteral("Date"), QStringLiteral("日期")},        {QStringLiteral("Start Date"), QStringLiteral("日期")},
        {QStringLiteral("Subject"), QStringLiteral("标题")},     {QStringLiteral("Title"), QStringLiteral("标题")},
        {QStringLiteral("Description"), QStringLiteral("内容")}, {QStringLiteral("Notes"), QStringLiteral("内容")},
    };
    return aliases;
}

// A memo's date as the book stores it, from the usual written forms; nothing for no date.
std::optional<QString> memoDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The forms are tried in turn and the whole text has to fit one: "2024/3/5" fits the third and
    // comes back as "2024-03-05". A date followed by a time fits none.
    for (const QString& form : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"),
                                QStringLiteral("yyyy.M.d"), QStringLiteral("yyyyMMdd")}) {
        const QDate date = QDate::fromString(trimmed, form);
        if (date.isValid())
            return date.toString(Qt::ISODate);
    }
    return std::nullopt;
}

// Builds the error without throwing it, so that readOne and readImport refuse a file with the same
// words.
ExchangeError notImportable(const QString& table, const QString& name)
{
    return ExchangeError(
        QStringLiteral("“%1”不是这本书能导入的文件（%2）。").arg(name, importPatterns(table).join(QLatin1Char(' '))));
}

ReadResult readOne(const QString& table, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Asked before the file is opened, so a file of the wrong kind is refused as such and never
    // read. readImport asks again because it can be called with bytes alone.
    if (!importFormatOf(table, path))
        throw notImportable(table, name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return readImport(table, name, file.readAll());
}

// QSaveFile writes to a temporary file and puts it in the place of `path` only on commit, so a
// failed write leaves an existing file as it was.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // The order matters: commit is reached only after the open succeeded and every byte was taken.
    // When a step fails, the uncommitted temporary file is dropped as `file` goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ExchangeError(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace

// Only the extension counts, in any letter case, and only together with the table: a .csv is taken
// for contacts and memos but not for sites. The "vcard" and "markdown" accepted here are not among
// the patterns importPatterns offers, so a change to one function needs a look at the other.
std::optional<Format> importFormatOf(const QString& table, const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (table == kContact && (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard")))
        return Format::VCard;
    if ((table == kContact || table == kMemo) && suffix == QLatin1String("csv"))
        return Format::Csv;
    if (table == kSite && (suffix == QLatin1String("html") || suffix == QLatin1String("htm")))
        return Format::Bookmarks;
    if (table == kKnowledge
        && (suffix == QLatin1String("md") || suffix == QLatin1String("markdown") || suffix == QLatin1String("txt")))
        return Format::Markdown;
    if (table == kMemo && suffix == QLatin1String("ics"))
        return Format::ICalendar;
    return std::nullopt;
}

std::optional<Format> exportFormatOf(const QString& table, const QString& path, bool toFolder)
{
    // For a folder the path is not looked at; the notes are the one book that can go out as a file
    // per record.
    if (toFolder)
        return table == kKnowledge ? std::optional(Format::Markdown) : std::nullopt;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (table == kKnowledge && suffix == QLatin1String("txt"))
        return std::nullopt; // notes go out as Markdown
    return importFormatOf(table, path);
}

QString bookTableNamed(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    const std::vector<std::pair<QString, QStringList>> names = {
        {kMemo, {kMemo, QStringLiteral("bwl")}},
        {kContact, {kContact, QStringLiteral("txl")}},
        {kKnowledge, {kKnowledge, QStringLiteral("khbd")}},
        {kSite, {kSite, QStringLiteral("wzsc"), QStringLiteral("sites")}},
    };
    for (const auto& [table, aliases] : names) {
        // The name was lowered before this comparison, so an alias added to the list has to be in
        // lower case.
        if (aliases.contains(lower))
            return table;
    }
    return {};
}

QStringList importPatterns(const QString& table)
{
    if (table == kContact)
        return {QStringLiteral("*.vcf"), QStringLiteral("*.csv")};
    if (table == kSite)
        return {QStringLiteral("*.html"), QStringLiteral("*.htm")};
    if (table == kKnowledge)
        return {QStringLiteral("*.md"), QStringLiteral("*.txt")};
    return {QStringLiteral("*.ics"), QStringLiteral("*.csv")};
}

ReadResult readImport(const QString& table, const QString& fileName, const QByteArray& bytes)
{
    const QString& name = fileName;
    const std::optional<Format> format = importFormatOf(table, fileName);
    if (!format)
        throw notImportable(table, name);
    // Folded lines are joined before their octets are decoded.
    if (*format == Format::VCard)
        return readVCards(bytes, name);
    if (*format == Format::ICalendar)
        return readICalendar(bytes, name);
    // The formats left from here on work on decoded text; vCard and iCalendar took the raw bytes
    // above.
    const QString text = decodeText(bytes, name);
    switch (*format) {
    // Both have returned already; they are listed so that the switch names every Format.
    case Format::VCard:
    case Format::ICalendar:
        break;
    case Format::Csv: {
        // importFormatOf answers Csv for contacts and memos alone, so whatever is not a contact
        // here is a memo.
        ReadResult read = readCsv(text, name, exchangedColumns(table),
                                  table == kContact ? contactCsvAliases() : memoCsvAliases());
        if (table != kMemo)
            return read;
        // A memo needs a day.
        ReadResult dated;
        dated.unreadable = std::move(read.unreadable);
        dated.notes = read.notes;
        for (Entry& entry : read.entries) {
            const std::optional<QString> date = memoDate(entry.values.value(QStringLiteral("日期")));
            if (!date) {
                // The refusal counts the row and its repeats: a row with `repeats` 2 counts as 3.
                dated.refuse({entry.line,
                              QStringLiteral("日期“%1”不是有效的日期").arg(entry.values.value(QStringLiteral("日期")))},
                             1 + entry.repeats);
                continue;
            }
            // Stored in the ISO form before planImport runs, because 日期 is part of a memo's
            // duplicate key: "2024/3/5" left as written would not match "2024-03-05" in the book.
            entry.values[QStringLiteral("日期")] = *date;
            dated.entries.push_back(std::move(entry));
        }
        return dated;
    }
    case Format::Bookmarks:
        return readBookmarks(text, name);
    case Format::Markdown: {
        ReadResult read;
        // A text file is one note, so the result has a single entry.
        read.entries.push_back(readNote(text, name));
        return read;
    }
    }
    return {};
}

ReadResult readFiles(const QString& table, const QStringList& paths, const Progress& progress)
{
    ReadResult all;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Called with the number of files already done: for three files it hears 0, 1 and 2 of 3,
        // and no call follows the last file.
        if (progress && !progress(int(i), int(paths.size())))
            throw ImportCancelled();
        const QString& path = paths[i];
        ReadResult read = readOne(table, path);
        const QString name = QFileInfo(path).fileName();
        for (Unreadable& entry : read.unreadable) {
            entry.file = name;
            all.refuse(std::move(entry));
        }
        // The first file with entries hands over its whole vector; later ones are appended, which
        // keeps the entries in the order of the files.
        if (all.entries.empty())
            all.entries = std::move(read.entries);
        else
            std::move(read.entries.begin(), read.entries.end(), std::back_inserter(all.entries));
        all.skippedLinks += read.skippedLinks;
        all.notes += read.notes;
    }
    return all;
}

// A single pass over the groups. 全部 is skipped before the comparison, so choosing it has the same
// effect as choosing nothing. With 全部 as 0, 家人 as 1 and 朋友 as 2, a chosen 2 gives 2, while a
// chosen 0, or a 9 that no group has, gives 1.
int defaultImportGroup(const QString& book, const std::vector<BookGroup>& groups, std::optional<int> chosenKey)
{
    std::optional<int> firstOther;
    for (const BookGroup& group : groups) {
        if (group.name == store::kAllGroups)
            continue;
        if (chosenKey && group.key == *chosenKey)
            return group.key;
        if (!firstOther)
            firstOther = group.key;
    }
    if (!firstOther)
        throw ExchangeError(QStringLiteral("“%1”除了“全部”没有别的分组，请先建一个分组。").arg(book));
    return *firstOther;
}

// Reads the key of every record in the book into a set, then takes the entries in file order
// against it. `read` is taken by value because its entries are moved into the plan.
ImportPlan planImport(store::Database& db, const QString& table, ReadResult read)
{
    const QStringList keyColumns = duplicateKey(table);
    QSet<QString> known;
    store::forEachRecord(db, table, keyColumns, [&](qint64, const store::Statement& existing) {
        Record record;
        // The requested columns start at index 1 of the statement, hence c + 1.
        for (int c = 0; c < keyColumns.size(); ++c)
            record[keyColumns[c]] = existing.text(c + 1);
        known.insert(keyText(record, keyColumns));
    });
    ImportPlan plan;
    plan.unreadable = std::move(read.unreadable);
    plan.skippedLinks = read.skippedLinks;
    plan.notes = read.notes;
    for (Entry& entry : read.entries) {
        // Already in the book, or met before in the same files.
        const QString key = keyText(entry.values, keyColumns);
        // The same row again further on is a duplicate of this one, whatever becomes of it.
        plan.duplicates += entry.repeats;
        if (known.contains(key)) {
            ++plan.duplicates;
            // Only the list to show is capped; `duplicates` goes on counting past it.
            if (plan.skipped.size() < ImportPlan::kShownSkipped)
                plan.skipped.push_back(std::move(entry));
            continue;
        }
        // From here on a later entry with this key is a duplicate, so the first one met is the one
        // added.
        known.insert(key);
        // Only entries to be added bring their folder along, so a folder whose links are all in
        // the book already leads to no new group. This must come before the move below, which
        // empties the entry.
        if (!plan.folders.contains(entry.folder))
            plan.folders << entry.folder;
        plan.toAdd.push_back(std::move(entry));
    }
    return plan;
}

ImportResult applyImport(store::Database& db, const QString& table, const ImportPlan& plan, int groupKey,
                         bool foldersAsGroups, const std::function<bool(int done, int total)>& progress)
{
    store::requireWritable(db);
    const QStringList columns = exchangedColumns(table);
    ImportResult result;
    // Groups and records are made in the same transaction, so an exception from within, whether
    // from a full group list or a stop, undoes the new groups together with the records.
    db.transaction([&] {
        QHash<QString, int> folderGroups;
        if (foldersAsGroups) {
            // `keys` and `byName` mirror the groups in the table and have to grow with each group
            // added below.
            std::vector<int> keys;
            QHash<QString, int> byName;
            for (const store::GroupRow& group : store::groupsOf(db, table)) {
                keys.push_back(group.key);
                byName.insert(group.name, group.key);
            }
            for (const QString& folder : plan.folders) {
                // Links at the top level, and a folder that happens to be called 全部, go into the
                // group chosen for the import; 全部 is not used as a target of its own.
                if (folder.isEmpty() || folder == store::kAllGroups) {
                    folderGroups.insert(folder, groupKey);
                    continue;
                }
                // A group of exactly this name is reused. A nested folder arrives as a path such
                // as "父/子" and is matched, or made, as one group of that name.
                if (const auto found = byName.find(folder); found != byName.end()) {
                    folderGroups.insert(folder, *found);
                    continue;
                }
                const std::optional<int> free = groups::smallestFreeKey(keys);
                if (!free)
                    throw ExchangeError(
                        QStringLiteral("分组已满（最多 256 个），无法为书签文件夹“%1”新建分组，没有导入。")
                            .arg(folder));
                store::addGroup(db, table, *free, folder);
                // Without this the next new folder would be offered the same number again.
                keys.push_back(*free);
                byName.insert(folder, *free);
                folderGroups.insert(folder, *free);
            }
        }
        store::RecordInserter inserter(db, table, columns);
        for (const Entry& entry : plan.toAdd) {
            // The inserter asks for values by position, so `columns` here has to be the list it
            // was constructed with. A field the entry lacks is written as an empty text.
            const qint64 key = inserter.add([&](int column) { return entry.values.value(columns[column]); },
                                            foldersAsGroups ? folderGroups.value(entry.folder, groupKey) : groupKey);
            // Works because firstKey starts at -1, so only the first record sets it.
            if (result.firstKey < 0)
                result.firstKey = key;
            result.keys.push_back(key);
            ++result.added;
            // With 1200 entries it hears 500 and 1000, and nothing at the end. Throwing, not
            // returning, is what makes the transaction undo the records written so far.
            if (progress && result.added % 500 == 0 && !progress(result.added, int(plan.toAdd.size())))
                throw ImportCancelled();
        }
    });
    return result;
}

// Walks the whole book even when only a few keys are asked for, then picks those out through `at`,
// which maps a record's key to its position.
std::vector<std::pair<qint64, Record>> bookRecords(store::Database& db, const QString& table,
                                                   const std::optional<std::vector<qint64>>& keys)
{
    // The group is read in addition to the exchanged columns because the bookmark export sorts
    // sites into folders by it.
    const QStringList columns = exchangedColumns(table) << store::kGroupColumn;
    std::vector<std::pair<qint64, Record>> records;
    QHash<qint64, std::size_t> at;
    store::forEachRecord(db, table, columns, [&](qint64 key, const store::Statement& select) {
        // Empty values are left out: a Record answers an empty text for them all the same.
        Record record;
        record.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            if (!select.isNull(c + 1) && !select.textView(c + 1).isEmpty())
                record.append(columns[c], select.text(c + 1));
        }
        at.insert(key, records.size());
        records.push_back({key, std::move(record)});
    });
    if (!keys)
        return records;
    std::vector<std::pair<qint64, Record>> chosen;
    chosen.reserve(keys->size());
    // The answer follows the order of `keys`. A key the book no longer has is passed over, and one
    // given twice yields its record twice, which is why records are copied and not moved.
    for (qint64 key : *keys) {
        if (const auto found = at.find(key); found != at.end())
            chosen.push_back(records[*found]);
    }
    return chosen;
}

int exportRecords(store::Database& db, const QString& table, Format format, const QString& path,
                  const std::vector<std::pair<qint64, Record>>& records, const Progress& progress)
{
    // The text is made a thousand records at a time, so that a long export can be followed and
    // stopped; nothing reaches the disk before it is whole.
    constexpr std::size_t kPiece = 1000;
    const int total = int(records.size());
    // Calls `write` on successive pieces and joins the results. With 2500 records, progress hears
    // 1000, 2000 and 2500 after the pieces are made. With no records neither `write` nor progress
    // is called, and the text stays empty.
    const auto inPieces = [&](const std::function<QString(const std::vector<std::pair<qint64, Record>>&)>& write) {
        QString text;
        for (std::size_t from = 0; from < records.size(); from += kPiece) {
            const std::vector<std::pair<qint64, Record>> piece(
                records.begin() + qsizetype(from),
                records.begin() + qsizetype(std::min(records.size(), from + kPiece)));
            text += write(piece);
            if (progress && !progress(int(std::min(records.size(), from + kPiece)), total))
                throw ExportCancelled();
        }
        return text;
    };
    // Drops the keys for the writers that take plain records; the calendar writer gets the pairs
    // as they are.
    const auto valuesOf = [](const std::vector<std::pair<qint64, Record>>& piece) {
        std::vector<Record> values;
        values.reserve(piece.size());
        for (const auto& [key, record] : piece)
            values.push_back(record);
        return values;
    };
    switch (format) {
    case Format::VCard:
        writeFile(path, inPieces([&](const auto& piece) { return writeVCards(valuesOf(piece)); }).toUtf8());
        break;
    case Format::Csv: {
        // With the mark of UTF-8, so that a spreadsheet reads the characters right.
        const QStringList columns = exchangedColumns(table);
        // The heading is written once, with no records, and the pieces pass false so as not to
        // repeat it. An export without records still has its heading.
        const QString text = writeCsv(columns, {})
            + inPieces([&](const auto& piece) { return writeCsv(columns, valuesOf(piece), false); });
        writeFile(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        break;
    }
    case Format::ICalendar: {
        // Taken once, so that the events of every piece carry the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        writeFile(path,
                  (iCalendarStart() + inPieces([&](const auto& piece) { return iCalendarEvents(piece, now); })
                   + iCalendarEnd())
                      .toUtf8());
        break;
    }
    case Format::Bookmarks: {
        std::vector<BookmarkFolder> folders;
        QHash<QString, std::size_t> byKey;
        for (const store::GroupRow& group : store::groupsOf(db, table)) {
            if (group.name == store::kAllGroups)
                continue;
            // The group is looked up as text because a Record holds its values as text. The stored
            // value is an index into `folders`, so that vector may only grow until every site is
            // placed.
            byKey.insert(QString::number(group.key), folders.size());
            folders.push_back({group.name, {}});
        }
        std::vector<Record> ungrouped;
        for (const auto& [key, site] : records) {
            const auto found = byKey.find(site.value(store::kGroupColumn));
            (found != byKey.end() ? folders[*found].sites : ungrouped).push_back(site);
        }
        // Takes the sites whose group is 全部, missing or unknown, and comes after the real groups.
        if (!ungrouped.empty())
            folders.push_back({QStringLiteral("未分组"), std::move(ungrouped)});
        // Only now may empty folders go, as removing them shifts the positions `byKey` refers to.
        std::erase_if(folders, [](const BookmarkFolder& f) { return f.sites.empty(); });
        const QString text = writeBookmarks(folders);
        // The bookmarks are made in one go, so this is the only call, and the last chance to stop
        // before the file is written.
        if (progress && !progress(total, total))
            throw ExportCancelled();
        writeFile(path, text.toUtf8());
        break;
    }
    case Format::Markdown: {
        // An existing folder gets one file per note; any other path becomes a single file with all
        // the notes.
        if (!QFileInfo(path).isDir()) {
            bool first = true;
            const QString text = inPieces([&](const auto& piece) {
                // Notes are one blank line apart, across the pieces too.
                const QString part = (first ? QString() : QStringLiteral("\n")) + writeNotes(valuesOf(piece));
                first = false;
                return part;
            });
            writeFile(path, text.toUtf8());
            break;
        }
        // Every note made first; the files are written only when none was stopped.
        const std::vector<Record> values = valuesOf(records);
        std::vector<QString> texts;
        texts.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            texts.push_back(writeNote(values[i]));
            if (progress && (i + 1) % kPiece == 0 && !progress(int(i + 1), total))
                throw ExportCancelled();
        }
        const QDir folder(path);
        // Names, texts and values run in parallel: index i means the same note in all three.
        const std::vector<QString> names = noteFileNames(values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Never over a file that is already there.
            QString name = names[i];
            // If "a.md" exists, "a (2).md" is tried, then "a (3).md", until a name is free. Files
            // written earlier in this loop count as well. The check is needed because writeFile
            // replaces an existing file.
            for (int n = 2; folder.exists(name); ++n)
                name = QStringLiteral("%1 (%2).md").arg(QFileInfo(names[i]).completeBaseName()).arg(n);
            writeFile(folder.filePath(name), texts[i].toUtf8());
        }
        break;
    }
    }
    return total;
}

} // namespace jnh::exchange
