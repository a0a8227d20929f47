#include "session/DataFileSession.h"

#include "session/BinKeeping.h"
#include "store/file/RecycleBin.h"

#include "session/DataFilePath.h"
#include "session/FilePreferences.h"
#include "store/engine/Background.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/file/DataFile.h"

#include <jnh/BuildSettings.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <optional>

namespace jnh::app {

namespace {

// The engine's quick check of the whole file; only damage counts as a finding: a file the check
// could not read for another cause (locked, say) is no finding.
QString damageOrNothing(const std::function<QString(const QString&)>& check, const store::FileKey& key,
                        const QString& path)
{
    try {
        return check ? check(path) : store::damageIn(path, key);
    } catch (const store::DbError& error) {
        if (error.cause() == store::DbError::Cause::Damaged || error.cause() == store::DbError::Cause::NotADatabase)
            return error.message();
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace

DataFileSession::DataFileSession(QObject* parent) : QObject(parent), key_(programKey())
{
    data_.setBookReadHandler([this](int book) {
        Q_EMIT bookRead(book);
        // The whole file's check waits for the books: both would read the file on the same cores.
        if (fileCheckDue_ && data_.allBooksRead()) {
            fileCheckDue_ = false;
            startFileCheck();
        }
    });
    data_.setWaitHandler([this](bool waiting) { Q_EMIT busyChanged(waiting || busy_); });
    data_.setReadFailureHandler([this](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const store::DbError& error) {
            if (error.cause() == store::DbError::Cause::Damaged || error.cause() == store::DbError::Cause::NotADatabase)
                reportFinding(error.message(), opened_);
        } catch (...) {
            // said to whoever needs the book
        }
    });
}

store::FileKey DataFileSession::passwordKey(const QString& password)
{
    return store::FileKey(password.toUtf8(), store::FileKey::kPasswordKeyIterations);
}

store::FileKey DataFileSession::programKey()
{
    return store::FileKey(QByteArray(build::kDatabaseKey), store::FileKey::kProgramKeyIterations);
}

DataFileSession::~DataFileSession()
{
    // The check reads the file on its own connection; it ends before the session does.
    if (fileCheckRun_)
        fileCheckRun_->waitForFinished();
    keyWarmUp_.reset();
}

void DataFileSession::setExecutablePath(const QString& executablePath)
{
    executablePath_ = executablePath;
    namedPath_.clear();
    usePath(dataFilePath(executablePath_));
}

void DataFileSession::setDataFilePath(const QString& dataFilePath)
{
    namedPath_ = dataFilePath;
    usePath(namedPath_);
}

void DataFileSession::usePath(const QString& path)
{
    path_ = path;
    // Until a password opens it, a file is taken to be under the program's key.
    key_ = programKey();
    passwordKeyed_ = false;
    // Stretching the key, and readying the crypto library for the engine, take a while: both run
    // while the window is being built, and the opening finds them done.
    keyWarmUp_.reset();
    if (QFileInfo::exists(path_)) {
        keyWarmUp_.emplace([key = key_, path = path_] {
            try {
                store::FileKey::prepareCrypto();
                key.engineKeyFor(path);
            } catch (...) {
                // the opening meets it again and says so
            }
        });
    }
}

std::unique_ptr<store::Database> DataFileSession::openConnection() const
{
    return store::openDataFile(path_, key_);
}

void DataFileSession::open()
{
    prepareToOpen();
    // The view last closed here shows at once, while its book is read behind it.
    data_.open(path_, key_, MainData::Reading::ActiveFirst, FilePreferences::firstPage(path_));
}

void DataFileSession::openKeeping(MainData::KeptBooks kept)
{
    prepareToOpen();
    data_.open(path_, key_, std::move(kept));
}

void DataFileSession::prepareToOpen()
{
    ++opened_;
    if (namedPath_.isEmpty())
        path_ = dataFilePath(executablePath_);
    makeDataFolder(path_);
}

bool DataFileSession::mayOpenWithPassword(const store::DbError& refusal) const
{
    // A file that a copy of its own (same salt) shows to be under the program's key is damaged, not
    // under a password.
    return refusal.cause() == store::DbError::Cause::NotADatabase && !passwordKeyed_
        && store::mayBeDataFileUnderAnotherKey(path_) && !aCopyWithTheFileSaltOpensWith(programKey());
}

bool DataFileSession::aCopyWithTheFileSaltOpensWith(const store::FileKey& key) const
{
    const QByteArray salt = store::FileKey::saltOf(path_);
    if (salt.isEmpty())
        return false;
    for (const store::backups::Copy& copy : store::backups::copiesOf(path_)) {
        if (store::FileKey::saltOf(copy.path) != salt)
            continue;
        try {
            store::Database probe(copy.path, key);
            return true;
        } catch (const store::DbError&) {
        }
    }
    return false;
}

bool DataFileSession::tryPassword(const QString& password)
{
    if (password.isEmpty())
        return false; // a file under a password never has the empty one
    key_ = passwordKey(password);
    passwordKeyed_ = true;
    try {
        // One connection tells; the books are read once, by the start-up that follows.
        store::Database probe(path_, key_);
        return true;
    } catch (const store::DbError& refusal) {
        key_ = programKey();
        passwordKeyed_ = false;
        if (refusal.cause() == store::DbError::Cause::NotADatabase)
            return false;
        throw;
    }
}

bool DataFileSession::damagedUnderPassword(const QString& password)
{
    if (password.isEmpty())
        return false;
    const store::FileKey key = passwordKey(password);
    if (!aCopyWithTheFileSaltOpensWith(key))
        return false;
    key_ = key;
    passwordKeyed_ = true;
    return true;
}

void DataFileSession::changePassword(const QString& password)
{
    const store::FileKey newKey = password.isEmpty() ? programKey() : passwordKey(password);
    if (newKey.sameAs(key_))
        return; // the file is under that key already (a password set before files were keyed by it)
    replaceDataFile(
        [&](const QList<store::backups::BookCount>&) {
            store::rekeyDataFile(path_, compactCopyPath(path_), key_, newKey, compactionCheckpoint_);
            // Only the file in place counts: the key follows it before it is opened again.
            key_ = newKey;
            passwordKeyed_ = !password.isEmpty();
        },
        true);
}

void DataFileSession::runInBackground(const std::function<void()>& work)
{
    busy_ = true;
    Q_EMIT busyChanged(true);
    std::exception_ptr failure;
    {
        store::WorkBeside running([&] { work(); });
        store::waitWithEventsRunning(running.future());
        try {
            running.wait();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    busy_ = false;
    Q_EMIT busyChanged(false);
    if (pendingFinding_)
        std::exchange(pendingFinding_, {})();
    if (failure)
        std::rethrow_exception(failure);
}

void DataFileSession::backUpIfSaved()
{
    if (!data_.isOpen() || data_.database()->isReadOnly() || !store::backups::savedSinceNewestCopy(path_))
        return;
    backUpNow();
}

void DataFileSession::backUpNow()
{
    data_.readAllBooks();                    // the copy's record counts are the books'
    data_.database()->waitForWritesBehind(); // the copy holds what the view shows
    const QList<store::backups::BookCount> counts = data_.recordCounts();
    runInBackground([this, counts] { store::backups::makeCopy(path_, key_, QDateTime::currentDateTime(), counts); });
}

void DataFileSession::replaceDataFile(const std::function<void(const QList<store::backups::BookCount>&)>& work,
                                      bool sameRecords)
{
    data_.readAllBooks();
    const QList<store::backups::BookCount> counts = data_.recordCounts();
    // The current records by their keys: the view's stored pointers count rows, and the file read
    // again may sort a record saved this session elsewhere.
    std::array<std::optional<qint64>, books::kBookCount> current;
    for (int i = 0; i < books::kBookCount; ++i)
        current[std::size_t(i)] = data_.book(i).records.currentKey();
    MainData::KeptBooks kept;
    if (sameRecords)
        kept = data_.closeKeepingBooks();
    else
        data_.close();
    std::exception_ptr failure;
    try {
        runInBackground([&] { work(counts); });
    } catch (...) {
        failure = std::current_exception();
    }
    // The new file, or after a failure the untouched one, opened again.
    openKeeping(std::move(kept));
    Q_EMIT reopened();
    for (int i = 0; i < books::kBookCount; ++i) {
        if (current[std::size_t(i)])
            data_.book(i).records.moveToKey(*current[std::size_t(i)]);
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::optional<store::FileKey> DataFileSession::keyOpening(const QString& copyPath, const QString& password) const
{
    std::vector<store::FileKey> candidates{key_, programKey()};
    if (!password.isEmpty())
        candidates.push_back(passwordKey(password));
    for (const store::FileKey& candidate : candidates) {
        try {
            store::Database probe(copyPath, candidate);
            return candidate;
        } catch (const store::DbError& refusal) {
            if (refusal.cause() != store::DbError::Cause::NotADatabase)
                throw;
        }
    }
    return std::nullopt;
}

QString DataFileSession::backupFolder() const
{
    return store::backups::folderOf(path_);
}

bool DataFileSession::hasCopies() const
{
    return !store::backups::copiesOf(path_).isEmpty();
}

QList<DataFileSession::CopyListing> DataFileSession::copies() const
{
    QList<CopyListing> listed;
    for (const store::backups::Copy& copy : store::backups::copiesOf(path_)) {
        CopyListing listing{copy, std::nullopt};
        try {
            listing.counts = store::backups::countsOf(copy, key_);
        } catch (const std::exception&) {
            // listed as unreadable
        }
        listed.push_back(std::move(listing));
    }
    return listed;
}

DataFileSession::CopyKey DataFileSession::copyKey(const QString& copyPath, const QString& password) const
{
    const std::optional<store::FileKey> key = keyOpening(copyPath, password);
    if (!key)
        return CopyKey::None;
    if (key->sameAs(key_))
        return CopyKey::FileKey;
    return key->sameAs(programKey()) ? CopyKey::ProgramKey : CopyKey::Password;
}

std::optional<DataFileSession::SoundCopy> DataFileSession::newestSoundCopy(const QString& password) const
{
    const store::FileKey key = password.isEmpty() ? key_ : passwordKey(password);
    for (const store::backups::Copy& copy : store::backups::copiesOf(path_)) {
        if (!store::backups::problemOf(copy.path, key).isEmpty())
            continue;
        const QString aside = QFileInfo::exists(path_)
            ? store::backups::asidePathFor(path_, QDateTime::currentDateTime())
            : QString();
        return SoundCopy{copy, store::backups::countsOf(copy, key), aside};
    }
    return std::nullopt;
}

void DataFileSession::putInPlaceBeforeOpening(const SoundCopy& copy, const QString& password)
{
    store::backups::putInPlace(copy.copy.path, path_, password.isEmpty() ? key_ : passwordKey(password),
                               copy.asidePath);
}

void DataFileSession::restore(const store::backups::Copy& copy, const QString& password)
{
    const std::optional<store::FileKey> copyKey = keyOpening(copy.path, password);
    if (!copyKey)
        throw store::DbError(
            QStringLiteral("无法打开备份“%1”：密码不对，或它已损坏。").arg(QDir::toNativeSeparators(copy.path)));
    replaceDataFile(
        [this, copy, copyKey = *copyKey](const QList<store::backups::BookCount>& counts) {
            store::backups::putInPlace(copy.path, path_, copyKey, {}, [&] {
                store::backups::makeCopy(path_, key_, QDateTime::currentDateTime(), counts);
            });
            key_ = copyKey;
            passwordKeyed_ = !copyKey.sameAs(programKey());
        },
        false);
    Q_EMIT replacedByCopy();
}

void DataFileSession::restoreDamaged(const store::backups::Copy& copy, const QString& asidePath)
{
    replaceDataFile(
        [this, copy, asidePath](const QList<store::backups::BookCount>&) {
            store::backups::putInPlace(copy.path, path_, key_, asidePath);
        },
        false);
    Q_EMIT replacedByCopy();
}

void DataFileSession::compact()
{
    // What the bins no longer keep is left out of the compacted file.
    if (store::Database* db = data_.database()) {
        store::requireWritable(*db);
        db->transaction([&] { store::bin::purge(*db, QDateTime::currentDateTimeUtc(), binKeepingDays()); });
    }
    replaceDataFile(
        [this](const QList<store::backups::BookCount>& counts) {
            // The file as it was is kept when anything was saved since the last copy. That copy is
            // made and checked on a thread of its own while the compacted one is written; the file
            // is replaced only once the copy stands, and not at all when it fails.
            std::optional<store::WorkBeside> keeping;
            if (store::backups::savedSinceNewestCopy(path_))
                keeping.emplace([&] { store::backups::makeCopy(path_, key_, QDateTime::currentDateTime(), counts); });
            store::compactDataFile(path_, compactCopyPath(path_), key_, [&](store::CompactionStep step) {
                if (step == store::CompactionStep::PutInPlace && keeping)
                    keeping->wait();
                if (compactionCheckpoint_)
                    compactionCheckpoint_(step);
            });
            // The newest copy holds what the compacted file holds.
            store::backups::keepNewestCopyCurrent(path_);
        },
        true);
}

void DataFileSession::purgeBinsBehind()
{
    store::Database* db = data_.database();
    if (!db || db->isReadOnly())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int days = binKeepingDays();
    // A purge that fails leaves the entries for the next start or compaction; nothing is lost by it.
    db->writeBehind(
        [now, days](store::Database& behind) { behind.transaction([&] { store::bin::purge(behind, now, days); }); },
        [](const QString&) {});
}

void DataFileSession::startFileCheck()
{
    if (!data_.isOpen() || (fileCheckRun_ && fileCheckRun_->isRunning()))
        return;
    if (!data_.allBooksRead()) {
        fileCheckDue_ = true;
        return;
    }
    delete fileCheckRun_;
    const int openedAs = opened_;
    auto* check = new QFutureWatcher<QString>(this);
    fileCheckRun_ = check;
    connect(check, &QFutureWatcherBase::finished, this,
            [this, check, openedAs] { reportFinding(check->result(), openedAs); });
    check->setFuture(QtConcurrent::run(damageOrNothing, fileCheck_, key_, path_));
}

void DataFileSession::reportFinding(const QString& damage, int openedAs)
{
    if (damage.isEmpty())
        return;
    if (busy_) {
        // A compaction or restore is under way: the finding waits for it.
        pendingFinding_ = [this, damage, openedAs] { reportFinding(damage, openedAs); };
        return;
    }
    // The file was replaced since (compacted or restored, each copy checked whole before it was put
    // in place): the finding was about a file that is gone.
    if (openedAs != opened_)
        return;
    Q_EMIT damageFound(damage);
}

} // namespace jnh::app
