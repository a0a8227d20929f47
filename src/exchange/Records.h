#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace jnh::exchange {

// A record as a book keeps it: column name to text (dates as yyyy-mm-dd, line ends "\n"). A short
// flat list, not a hash: a file of a million tiny rows holds a million of them while it is read.
class Record {
public:
    Record() = default;
    Record(std::initializer_list<std::pair<QString, QString>> fields) : fields_(fields) {}

    QString value(const QString& column, const QString& otherwise = {}) const;
    // The column's text, made empty when the record has none yet.
    QString& operator[](const QString& column);
    bool contains(const QString& column) const;
    // A column the record does not have yet, at its end.
    void append(const QString& column, const QString& text) { fields_.append({column, text}); }
    void reserve(qsizetype columns) { fields_.reserve(columns); }
    void remove(const QString& column);
    bool isEmpty() const { return fields_.isEmpty(); }
    qsizetype size() const { return fields_.size(); }
    // The same columns with the same texts, in any order.
    bool operator==(const Record& other) const;
    auto begin() const { return fields_.cbegin(); }
    auto end() const { return fields_.cend(); }

private:
    QList<std::pair<QString, QString>> fields_;
};

// A record read from a file, with where it was and, for bookmarks, the folder it was in ("父/子").
struct Entry {
    Record values;
    int line = 0;
    QString folder;
    int repeats = 0; // rows further on, word for word the same (duplicates by every rule)
};

// An entry that could not be read: its line and why.
struct Unreadable {
    int line;
    QString why;
    QString file = {}; // set where several files are read at once
};

// What a reader did with values that have no place of their own, for the preview to say.
struct ReadNotes {
    int keptInOther = 0;        // values without a column, kept as "名称：值" lines in 其它
    int droppedMedia = 0;       // photos, logos, sounds and keys on cards: the books keep no pictures
    int unknownZones = 0;       // times in a zone that is no known one: read as local times
    int deepFolders = 0;        // bookmarks in folders nested too deep, joined to an ancestor
    int unlistedUnreadable = 0; // entries that could not be read beyond those listed one by one

    ReadNotes& operator+=(const ReadNotes& other);
    // One Chinese sentence for each count that is not zero.
    QStringList sentences() const;
};

struct ReadResult {
    std::vector<Entry> entries;
    std::vector<Unreadable> unreadable;
    int skippedLinks = 0; // bookmarks to javascript: and place: addresses
    ReadNotes notes;

    // Lists an entry that could not be read; past the first thousand it is only counted.
    void refuse(Unreadable entry, int times = 1);
    int unreadableCount() const { return int(unreadable.size()) + notes.unlistedUnreadable; }
};

} // namespace jnh::exchange
