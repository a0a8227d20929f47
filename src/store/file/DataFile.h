#pragma once

#include "store/engine/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace jnh::store {

// What a new data file holds besides its empty book tables.
struct NewDataFileContent {
    QString userName;
    QString passwordDigest;
    QVariantMap settings; // column name -> value of the single settings row
    struct Groups {
        QString table;
        QStringList names; // keys are given from 0 in this order
    };
    std::vector<Groups> groups;
};

// Opens an existing data file and checks that it holds every table and column the program uses.
// Nothing in the file is changed, whatever fails.
std::unique_ptr<Database> openDataFile(const QString& path, const FileKey& key);

// Creates a complete data file where none exists: it is built under a temporary name in the same
// folder, readable by its owner only, and moved into place only if nothing has appeared there meanwhile.
void createDataFile(const QString& path, const FileKey& key, const NewDataFileContent& content);

// The engine's quick check of a whole data file, on a connection of its own: empty when the file is
// sound, else what the check found. Throws DbError when the file does not open.
QString damageIn(const QString& path, const FileKey& key);

// Whether a file that refuses a key could still be a data file of this program under another key:
// encrypted (not plain SQLite), a whole number of the engine's pages, and a first page that is not
// one byte over and over. Anything else is no data file, whatever the key.
bool mayBeDataFileUnderAnotherKey(const QString& path);

// Throws DbError naming the first table or column of the schema that the open file lacks.
void checkSchema(Database& db);

} // namespace jnh::store
