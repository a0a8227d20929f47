#pragma once

#include "session/MainData.h"
#include "store/engine/Background.h"
#include "store/engine/DbError.h"
#include "store/file/Backups.h"
#include "store/file/Compaction.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace jnh::app {

// The data file's life, without a widget: where it is, its key, opening and closing it with its
// cursors, the copies made and put back, the compaction and the whole-file check. Work that takes
// long runs on a thread of Qt's pool while the caller's event loop keeps the windows painted; the
// windows only ask and react to the signals.
class DataFileSession : public QObject {
    Q_OBJECT

public:
    explicit DataFileSession(QObject* parent = nullptr);
    ~DataFileSession() override;

    // A copy in the backups folder as the user is shown it: its records per book, read with the
    // file's key (none when that key does not open it).
    struct CopyListing {
        store::backups::Copy copy;
        std::optional<QList<store::backups::BookCount>> counts;
    };
    // The newest copy that is whole, with its records per book, and where the file it would replace
    // is kept (empty for a file that is not there).
    struct SoundCopy {
        store::backups::Copy copy;
        QList<store::backups::BookCount> counts;
        QString asidePath;
    };
    // Which key a copy opens with: the file's own, the program's (the file has a password), the
    // password given, or none of them.
    enum class CopyKey { FileKey, ProgramKey, Password, None };

    MainData& data() { return data_; }
    const MainData& data() const { return data_; }
    // The data file's place follows from the executable's, anew at every opening. The key goes back
    // to the program's until a password opens the file.
    void setExecutablePath(const QString& executablePath);
    // A data file named outright (the command line's --data): no other place is looked for.
    void setDataFilePath(const QString& dataFilePath);
    const QString& path() const { return path_; }
    bool isPasswordKeyed() const { return passwordKeyed_; }
    // The key of a file that has no password.
    static store::FileKey programKey();
    // The key of a file under the user's password.
    static store::FileKey passwordKey(const QString& password);
    // Compacting, backing up or restoring: the file is not to be touched otherwise meanwhile.
    bool isBusy() const { return busy_; }

    // A connection to the file as it is, no book read (the command line's work). Throws when the
    // file refuses the session's key.
    std::unique_ptr<store::Database> openConnection() const;
    // Makes the folder and, at the first start, the file; opens it and activates every cursor. On
    // a large file the book on the stored active tab is read first and the others behind the
    // window (bookRead says when each is there). Throws, leaving the file as it was.
    void open();
    // Whether the data file refused the program's key in a way that a password may open it: then
    // the user's password is asked for before anything is read.
    bool mayOpenWithPassword(const store::DbError& refusal) const;
    // Whether the user's password opens the file; if so the session takes it as the file's key, for
    // open() to use. False when it does not (the session stays on the program's key); other
    // failures throw.
    bool tryPassword(const QString& password);
    // Whether a file that refused the password is damaged rather than under another password: a
    // copy with the file's own salt (made under the same key) opens with it. The session then
    // holds that password's key, so that the copies can be offered.
    bool damagedUnderPassword(const QString& password);
    // Encrypts the file under the password anew (the empty one: the program's key) by the same safe
    // rewrite as the compaction, and opens it again. Throws, leaving the file under its old key.
    void changePassword(const QString& password);

    // A copy when anything was saved since the newest one (at closing).
    void backUpIfSaved();
    // A copy now.
    void backUpNow();
    QString backupFolder() const;
    bool hasCopies() const;
    QList<CopyListing> copies() const;
    CopyKey copyKey(const QString& copyPath, const QString& password = {}) const;
    // The newest sound copy under the file's key, or under the password given.
    std::optional<SoundCopy> newestSoundCopy(const QString& password = {}) const;
    // Puts a copy in the data file's place before the file is opened (a missing or damaged file at
    // the start): a file there is kept aside at `asidePath`. The key stays the session's; a copy
    // made under a password is opened by that password at the login.
    void putInPlaceBeforeOpening(const SoundCopy& copy, const QString& password = {});
    // Puts a copy in the data file's place (the current file kept as a copy first) and opens it;
    // the file then has the copy's key, found again with the password when given. Throws when no
    // key opens the copy.
    void restore(const store::backups::Copy& copy, const QString& password = {});
    // The same after damage was found: the damaged file is kept aside under `asidePath`.
    void restoreDamaged(const store::backups::Copy& copy, const QString& asidePath);
    // Rewrites the file compactly (a copy first when anything was saved since the newest one).
    void compact();
    // Erases what the books' bins have kept longer than this machine keeps it, on the connection
    // of the writes behind: the window goes on meanwhile, and the file's closing waits for it.
    void purgeBinsBehind();

    // The whole file's check, behind the window once it is shown (one at a time); damage is reported
    // by damageFound, never while the session is busy, and never about a file replaced since.
    void startFileCheck();
    // A test may stand in for the check and make a step of the compaction fail.
    void setFileCheck(std::function<QString(const QString& dataPath)> check) { fileCheck_ = std::move(check); }
    // Also the steps of a change of key.
    void setCompactionCheckpoint(std::function<void(store::CompactionStep)> checkpoint)
    {
        compactionCheckpoint_ = std::move(checkpoint);
    }

Q_SIGNALS:
    // A wait the user cannot act across began or ended: work on the file, or a book still being read
    // when it is needed.
    void busyChanged(bool busy);
    // The file was replaced and opened again: the view is to be restored; the current records are
    // then put back by their keys.
    void reopened();
    // The file was replaced by one of its copies: what this run did to it before is no longer there
    // to be taken back.
    void replacedByCopy();
    // A book read behind the window after open() has opened: its view is to be restored.
    void bookRead(int book);
    void damageFound(const QString& damage);

private:
    // Another opening, of the file beside the program, its folder made first.
    void prepareToOpen();
    void usePath(const QString& path);
    // Runs `work` on the pool; the caller's event loop runs on, without user input, until it ends.
    // Rethrows what the work threw.
    void runInBackground(const std::function<void()>& work);
    void openKeeping(MainData::KeptBooks kept);
    // Closes the file, runs `work` on it, opens it again. `sameRecords`: the work rewrites the file
    // with every record as it was (or fails leaving it so), and the books' rows are kept, not read again.
    void replaceDataFile(const std::function<void(const QList<store::backups::BookCount>&)>& work, bool sameRecords);
    void reportFinding(const QString& damage, int openedAs);
    // Whether a copy made under the file's key (it has the file's salt) opens with `key`.
    bool aCopyWithTheFileSaltOpensWith(const store::FileKey& key) const;
    // The key a copy opens with: the file's own, the program's, or else the password it was made
    // under, if given. Nothing when none opens it.
    std::optional<store::FileKey> keyOpening(const QString& copyPath, const QString& password = {}) const;

    MainData data_;
    QString executablePath_;
    QString namedPath_; // the command line's --data
    QString path_;
    store::FileKey key_;
    bool passwordKeyed_ = false;
    bool busy_ = false;
    bool fileCheckDue_ = false; // asked for while books were still being read
    int opened_ = 0;            // openings: a file opened again after a replace is another file
    std::function<QString(const QString&)> fileCheck_;
    std::function<void(store::CompactionStep)> compactionCheckpoint_;
    // A finding that came while busy, reported once the work is done.
    std::function<void()> pendingFinding_;
    // Owned here, so that a check that ends after the session is gone calls into nothing.
    QFutureWatcher<QString>* fileCheckRun_ = nullptr;
    // Ends before the session does.
    std::optional<store::WorkBeside> keyWarmUp_;
};

} // namespace jnh::app
