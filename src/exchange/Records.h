#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace jnh::exchange {

// A record as a book keeps it: column name to text (dates as yyyy-mm-dd, line ends "\n").
using Record = QHash<QString, QString>;

// A record read from a file, with where it was and, for bookmarks, the folder it was in ("父/子").
struct Entry {
    Record values;
    int line = 0;
    QString folder;
};

// An entry that could not be read: its line and why.
struct Unreadable {
    int line;
    QString why;
    QString file = {}; // set where several files are read at once
};

// What a reader did with values that have no place of their own, for the preview to say.
struct ReadNotes {
    int keptInOther = 0;  // values without a column, kept as "名称：值" lines in 其它
    int droppedMedia = 0; // photos, logos, sounds and keys on cards: the books keep no pictures
    int unknownZones = 0; // times in a zone that is no known one: read as local times
    int deepFolders = 0;  // bookmarks in folders nested too deep, joined to an ancestor

    ReadNotes& operator+=(const ReadNotes& other);
    // One Chinese sentence for each count that is not zero.
    QStringList sentences() const;
};

struct ReadResult {
    std::vector<Entry> entries;
    std::vector<Unreadable> unreadable;
    int skippedLinks = 0; // bookmarks to javascript: and place: addresses
    ReadNotes notes;
};

} // namespace jnh::exchange
