#pragma once

#include <QString>

namespace jnh::app {

// What this machine remembers for its user, outside the data file: the user's configuration folder
// (QSettings). Never a password.
class Preferences {
public:
    // The user name last used with the data file at `dataPath` on this machine; empty if none.
    static QString lastUserName(const QString& dataPath);
    static void setLastUserName(const QString& dataPath, const QString& userName);
    // Minutes without input before a window with a password locks itself; 0: never. 10 at first.
    static int idleLockMinutes();
    static void setIdleLockMinutes(int minutes);
};

} // namespace jnh::app
