#pragma once

#include "store/file/BookRows.h"
#include "exchange/Records.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace jnh::store {
class Database;
}

namespace jnh::exchange {

enum class Format { VCard, Csv, Bookmarks, Markdown, ICalendar };

// The format of a file for a book, by its extension; nothing when the book does not take it.
std::optional<Format> importFormatOf(const QString& table, const QString& fileName);
// The same for a file to write; a folder (`toFolder`) is the notes' one file per note.
std::optional<Format> exportFormatOf(const QString& table, const QString& path, bool toFolder);
// "通讯录", "txl", … to the book's table; empty for no book.
QString bookTableNamed(const QString& name);
// The extensions a book reads, for a file dialog's filter ("*.vcf *.csv").
QStringList importPatterns(const QString& table);

// One file's bytes read as the book reads a file of that name. ExchangeError as below.
ReadResult readImport(const QString& table, const QString& fileName, const QByteArray& bytes);

// A book's group: its number and name.
using BookGroup = store::GroupRow;
// The group an import goes into when none is named: the chosen one, or, when that is 全部 (or none is
// chosen), the book's first other group. ExchangeError when the book has no group but 全部.
int defaultImportGroup(const QString& book, const std::vector<BookGroup>& groups, std::optional<int> chosenKey);

// What an import will do: the entries to add, those already in the book (and skipped), those that
// could not be read, and the folders the bookmarks came from.
struct ImportPlan {
    std::vector<Entry> toAdd;
    int duplicates = 0;
    std::vector<Entry> skipped; // the first kShownSkipped of the duplicates, to show
    static constexpr std::size_t kShownSkipped = 200;
    std::vector<Unreadable> unreadable;
    int skippedLinks = 0;
    ReadNotes notes;
    QStringList folders; // distinct, in the order met; empty for the top level
};
ImportPlan planImport(store::Database& db, const QString& table, ReadResult read);

struct ImportResult {
    int added = 0;
    qint64 firstKey = -1;     // the first record written
    std::vector<qint64> keys; // every record written, in order
};
// Writes the plan's entries in one transaction, all or nothing: into group `groupKey`, or, with
// `foldersAsGroups`, into the group named after each entry's folder (made when missing, the top
// level into `groupKey`).
// `progress` hears of every few hundred records written and may stop the import: then nothing is
// written and ImportCancelled is thrown.
ImportResult applyImport(store::Database& db, const QString& table, const ImportPlan& plan, int groupKey,
                         bool foldersAsGroups, const std::function<bool(int done, int total)>& progress = {});

// The user stopped an import or an export.
class Cancelled : public std::exception {};

// The user stopped an import; nothing was written.
class ImportCancelled : public Cancelled {
public:
    const char* what() const noexcept override { return "import cancelled"; }
};

// Hears how far a long piece of work is (`done` of `total`) and may stop it by answering false.
using Progress = std::function<bool(int done, int total)>;

// The files read, every entry kept with the file and line it came from. ExchangeError for a file
// that cannot be read at all (missing, no known encoding, not of its format). `progress` hears of
// each file before it is read; stopped by it, ImportCancelled is thrown.
ReadResult readFiles(const QString& table, const QStringList& paths, const Progress& progress = {});

// The user stopped an export; nothing was written.
class ExportCancelled : public Cancelled {
public:
    const char* what() const noexcept override { return "export cancelled"; }
};

// The records with these keys (in this order), or the whole book when none are given.
std::vector<std::pair<qint64, Record>> bookRecords(store::Database& db, const QString& table,
                                                   const std::optional<std::vector<qint64>>& keys);
// Writes records out in a format; to a folder for the notes' one file per note. The number written.
// Stopped by `progress`, it writes nothing and throws ExportCancelled.
int exportRecords(store::Database& db, const QString& table, Format format, const QString& path,
                  const std::vector<std::pair<qint64, Record>>& records, const Progress& progress = {});

} // namespace jnh::exchange
