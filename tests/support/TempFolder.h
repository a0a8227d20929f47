#pragma once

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

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

// The key every test data file is made with: the program's own.
QByteArray testKey();

} // namespace jnh::test
