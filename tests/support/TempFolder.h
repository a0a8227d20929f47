#pragma once

#include "store/engine/FileKey.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace jnh::test {

// A scratch folder for data files, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder();
    QString path(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Makes a file or folder one that this user may read but not write, for as long as it lives:
// owner-only read permission, or for root, whom permissions do not stop, the immutable flag.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(QString path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    // False where this file system cannot do it for this user.
    bool holds() const { return holds_; }

private:
    QString path_;
    bool immutable_ = false;
    bool holds_ = false;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

// The key every test data file is made with: the program's own.
const store::FileKey& testKey();

} // namespace jnh::test
