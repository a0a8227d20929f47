#pragma once

#include <QHash>
#include <QString>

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

struct ReadResult {
    std::vector<Entry> entries;
    std::vector<Unreadable> unreadable;
    int skippedLinks = 0; // bookmarks to javascript: and place: addresses
};

} // namespace jnh::exchange
