#pragma once

#include "session/FirstPage.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace jnh::app {

// The settings this machine keeps for its user, outside the data file: the user's configuration
// folder (QSettings). Never a password.
std::unique_ptr<QSettings> machineSettings();

// What this machine remembers of each data file, by a digest of its resolved path.
class FilePreferences {
public:
    // The user name last used with the data file at `dataPath` on this machine; empty if none.
    static QString lastUserName(const QString& dataPath);
    static void setLastUserName(const QString& dataPath, const QString& userName);
    // The names of the recovery files beside the data file at `dataPath` that a start has told of.
    static QStringList toldRecoveryFiles(const QString& dataPath);
    static void setToldRecoveryFiles(const QString& dataPath, const QStringList& names);
    // The key of the record a book (0 to 3) of the data file at `dataPath` showed when the window last
    // closed here; none when none was kept. The file's own pointer is a row, which a re-sorted book
    // no longer agrees with.
    static std::optional<qint64> currentRecordKey(const QString& dataPath, int book);
    static void setCurrentRecordKey(const QString& dataPath, int book, std::optional<qint64> key);
    // The page of the data file at `dataPath` that the window showed when it last closed here; none
    // when none was kept or what is kept is not a page.
    static std::optional<FirstPage> firstPage(const QString& dataPath);
    static void setFirstPage(const QString& dataPath, const FirstPage& page);
    static void forgetFirstPage(const QString& dataPath);
};

} // namespace jnh::app
