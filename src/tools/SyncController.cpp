/*
 * Keeps two books, contacts and memos, in step with a DAV server by deciding when a sync may run
 * and what follows from its outcome. Timers, saves, the menu and the network's return all lead to
 * syncNow(), which waits until the file and both books are ready, obtains a password and hands it
 * to run(). One run exists at a time; its finished signal reaches done(), which drops it,
 * announces the end and chooses the next step: a password question, a deletion question, a retry
 * or another sync. The account is read from the data file at each use, while the password in use
 * stays in memory.
 */
#include "tools/SyncController.h"

#include "session/DataFileSession.h"
#include "session/MainData.h"
#include "store/engine/Background.h"
#include "store/engine/Schema.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/SyncState.h"
#include "tools/GridMenu.h"
#include "tools/SyncDialog.h"
#include "ui/Guarded.h"

#include <QAction>
#include <QFutureInterface>
#include <QMenu>
#include <QNetworkInformation>

namespace jnh::tools {

namespace {

const QString kMenuText = QStringLiteral("同步…");
const QString kMenuTextRunning = QStringLiteral("同步中…");
const QString kMenuTextNeedsPassword = QStringLiteral("同步（需要密码）…");

} // namespace

SyncController::SyncController(app::MainData& data, app::DataFileSession& session, books::Book& contacts,
                               books::Book& memos, ui::Effects& effects, QWidget& window)
    : QObject(&window), data_(data), session_(session), books_{&contacts, &memos}, effects_(effects), window_(window),
      keeper_(effects.secrets())
{
    // Each start() begins the wait afresh, so a string of quick saves leads to one sync after the
    // last of them.
    afterSave_.setSingleShot(true);
    afterSave_.setInterval(kAfterSaveMs);
    connect(&afterSave_, &QTimer::timeout, this, [this] { syncNow(); });
    connect(&interval_, &QTimer::timeout, this, [this] { syncNow(); });
    for (books::Book* book : books_) {
        store::TableCursor& records = book->cursors().records;
        // A save, an addition or a deletion of a synced book goes up half a minute later.
        connect(&records, &store::TableCursor::recordWritten, this, [this] {
            // Noted even before start() or without an account: done() and syncAtClose() read this
            // flag to learn whether something is still unsent.
            changedSinceSync_ = true;
            if (started_ && account())
                afterSave_.start();
        });
        // Records that arrived during an edit are refreshed when it ends. The list is emptied
        // before the refresh, so a state change raised by the refresh itself finds nothing left to
        // do.
        connect(&records, &store::TableCursor::stateChanged, this, [this, book] {
            const std::size_t index = book == books_[0] ? 0 : 1;
            if (!book->cursors().records.isEditing() && !refreshLater_[index].empty())
                refreshWhenBrowsing(*book, std::exchange(refreshLater_[index], {}));
        });
    }
    // A file being replaced or compacted stops the sync; it goes on once the file is back.
    connect(&session_, &app::DataFileSession::busyChanged, this, [this](bool busy) {
        if (busy)
            stop();
        else if (pending_)
            syncNow();
    });
    // Both books must be read before a sync. After the first of them syncNow() finds ready() still
    // false and sets pending_ again; the second one lets it through.
    connect(&session_, &app::DataFileSession::bookRead, this, [this] {
        if (pending_)
            syncNow();
    });
    // The password kept in the file only while the file has a password of its own.
    connect(&session_, &app::DataFileSession::reopened, this, [this] {
        std::optional<sync::Account> kept = account();
        // account() gives nothing without an open database, so testing kept first also makes the
        // dereferences of database() valid.
        if (kept && !kept->password.isEmpty() && !session_.isPasswordKeyed() && !data_.database()->isReadOnly()) {
            kept->password.clear();
            sync::writeAccount(*data_.database(), *kept);
        }
    });
}

void SyncController::watchNetwork()
{
    // Only once a sync has missed the network: a start without trouble loads no backend.
    if (watchingNetwork_)
        return;
    // Set before the backend is loaded, so a failed load is not tried again and the signal is
    // never connected twice.
    watchingNetwork_ = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    // last_ holds the latest outcome only: after a sync that went well, the
                    // network's return starts nothing.
                    if (reachability == QNetworkInformation::Reachability::Online && last_ && last_->worthRetrying())
                        syncNow();
                });
    }
}

SyncController::~SyncController()
{
    // Members are destroyed before QObject's destructor cuts the connections, so a signal from the
    // dying run could still call done() on a half-destroyed object.
    if (run_)
        run_->disconnect(this);
}

// Any table other than the contacts' counts as the memos'.
books::Book& SyncController::bookOf(const QString& table) const
{
    return table == store::tables::kContact ? *books_[0] : *books_[1];
}

// The action is remembered so that showNames() can change its text in each menu it was added to.
void SyncController::addMenuItem(QMenu& menu)
{
    QAction* item = tools::addMenuItem(&menu, QStringLiteral("menu_tb"), menuText());
    ui::connectGuarded(item, &QAction::triggered, this, effects_, &window_, [this] { openDialog(); });
    menuItems_.push_back(item);
}

QString SyncController::menuText() const
{
    // A run under way takes precedence over a missing password.
    return isRunning() ? kMenuTextRunning : needsPassword_ ? kMenuTextNeedsPassword : kMenuText;
}

void SyncController::showNames()
{
    for (QAction* item : menuItems_)
        item->setText(menuText());
}

void SyncController::setNeedsPassword(bool needs)
{
    if (needsPassword_ == needs)
        return;
    needsPassword_ = needs;
    showNames();
    Q_EMIT needsPasswordChanged();
}

// An open dialog is raised, not doubled. The password question comes from a zero timer, once this
// has returned; by then the dialog is visible and askPassword() puts its box over it.
SyncDialog* SyncController::openDialog()
{
    if (!dialog_) {
        dialog_ = new SyncDialog(*this, effects_, &window_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    // The sync waits for its password: the user who opens its dialog is asked for it, over the dialog.
    if (needsPassword_)
        QTimer::singleShot(0, this, [this] { syncNow(true); });
    return dialog_;
}

// Returns a copy: a change to it lasts only when written back with writeAccount(). An account
// without a server counts as none.
std::optional<sync::Account> SyncController::account() const
{
    store::Database* db = data_.database();
    if (!db)
        return std::nullopt;
    std::optional<sync::Account> kept = sync::readAccount(*db);
    if (kept && kept->server.isEmpty())
        return std::nullopt;
    return kept;
}

bool SyncController::ready() const
{
    return data_.database() && !session_.isBusy() && data_.isBookRead(books::ContactBook)
        && data_.isBookRead(books::MemoBook);
}

void SyncController::start()
{
    if (started_)
        return;
    started_ = true;
    applyInterval();
    if (account())
        QTimer::singleShot(0, this, [this] { syncNow(); });
}

void SyncController::applyInterval()
{
    const std::optional<sync::Account> kept = account();
    // An interval of 15 minutes gives 15 * 60 * 1000 = 900000 ms; zero or less turns the timer
    // off.
    if (kept && kept->intervalMinutes > 0)
        interval_.start(kept->intervalMinutes * 60 * 1000);
    else
        interval_.stop();
}

// A request during a run is dropped, one that comes too early is remembered. Say the user asks
// while the file is busy: pendingByHand_ becomes true, and when the file is free the plain
// syncNow() call picks it up, so that sync may still open a password box.
void SyncController::syncNow(bool byHand)
{
    if (isRunning())
        return;
    if (!ready()) {
        pending_ = true;
        pendingByHand_ = pendingByHand_ || byHand;
        return;
    }
    pending_ = false;
    byHand = std::exchange(pendingByHand_, false) || byHand;
    if (!account())
        return;
    withPassword(byHand, [this, byHand](const QString& password) { run(password, byHand); });
}

// Tries the password in memory, then the keeper, then the user; after a refusal the keeper is
// skipped. The callback may run at once or later, and not at all if there is no account, the user
// declines or a box may not be opened.
void SyncController::withPassword(bool byHand, std::function<void(const QString&)> then)
{
    if (password_) {
        then(*password_);
        return;
    }
    const std::optional<sync::Account> kept = account();
    if (!kept)
        return;
    QPointer<SyncController> self(this);
    if (keptRefused_) {
        // The password kept was refused: only the user can give another.
        if (!byHand) {
            setNeedsPassword(true);
            return;
        }
        askPassword(QStringLiteral("服务器拒绝了密码。同步：请输入 %1 在 %2 上的密码：")
                        .arg(kept->user, sync::DavClient::addressOf(kept->server).host()),
                    then);
        return;
    }
    keeper_.find(*kept, session_.isPasswordKeyed(),
                 [self, kept, byHand, then = std::move(then)](std::optional<QString> found) {
                     if (!self)
                         return;
                     if (found) {
                         // Held in memory from here on, so later syncs don't ask the keeper again.
                         self->password_ = found;
                         then(*found);
                         return;
                     }
                     // Only the user's own request asks: a start or a timer never opens a box for the sync.
                     if (!byHand) {
                         self->setNeedsPassword(true);
                         return;
                     }
                     self->askPassword(QStringLiteral("同步：请输入 %1 在 %2 上的密码：")
                                           .arg(kept->user, sync::DavClient::addressOf(kept->server).host()),
                                       then);
                 });
}

void SyncController::askPassword(const QString& prompt, std::function<void(const QString&)> then)
{
    QWidget* over = dialog_ && dialog_->isVisible() ? static_cast<QWidget*>(dialog_) : &window_;
    const std::optional<QString> typed = effects_.askPassword(over, prompt);
    if (!typed) {
        setNeedsPassword(true);
        return;
    }
    // The refusal is cleared and the password stored before the server has judged it; another 401
    // undoes both in done().
    setNeedsPassword(false);
    keptRefused_ = false;
    keepPassword(*typed);
    then(*typed);
}

void SyncController::keepPassword(const QString& password)
{
    password_ = password;
    const std::optional<sync::Account> kept = account();
    if (!kept)
        return;
    QPointer<SyncController> self(this);
    keeper_.keep(*kept, password, session_.isPasswordKeyed(), [self, password](sync::PasswordKeeper::Place place) {
        if (!self)
            return;
        // The account is read again because it may have changed before the keeper answered. The
        // file gets the password only if the keeper chose it as the place; otherwise a copy left
        // there is blanked, and nothing is written when both already agree.
        std::optional<sync::Account> now = self->account();
        store::Database* db = self->data_.database();
        const QString inFile = place == sync::PasswordKeeper::Place::DataFile ? password : QString();
        if (now && db && !db->isReadOnly() && now->password != inFile) {
            now->password = inFile;
            sync::writeAccount(*db, *now);
        }
    });
}

void SyncController::run(const QString& password, bool byHand)
{
    const std::optional<sync::Account> kept = account();
    // Checked again because the password question can take a while, during which a run may have
    // begun or the file become busy.
    if (isRunning() || !kept || !ready())
        return;
    sync::SyncHooks hooks;
    // Only the record currently open for editing is reported; others in the same book can be
    // written.
    hooks.isBeingEdited = [this](const QString& table, qint64 key) {
        const store::TableCursor& records = bookOf(table).cursors().records;
        return records.isEditing() && records.currentKey() == key;
    };
    hooks.recordsWritten = [this](const QString& table, const std::vector<qint64>& keys) {
        refreshWhenBrowsing(bookOf(table), keys);
    };
    hooks.recordsBinned = [this](const QString& table, const std::vector<qint64>& binKeys) {
        Q_EMIT bookOf(table).history().binChanged(binKeys);
    };
    // Cleared before the run starts, so a save made during it sets the flag again and done()
    // schedules another sync.
    changedSinceSync_ = false;
    runByHand_ = byHand;
    client_ = std::make_unique<sync::DavClient>(kept->user, password);
    run_ = std::make_unique<sync::SyncRun>(*client_, *data_.database(), *kept, std::move(hooks));
    // The user's answer serves one run; exchange() puts Ask back for the one after.
    run_->setMassDeletion(std::exchange(massDeletion_, sync::MassDeletion::Ask));
    connect(run_.get(), &sync::SyncRun::finished, this, &SyncController::done);
    showNames();
    // Sent before start(), so even a run that ends at once is announced as begun first and ended
    // second.
    Q_EMIT runningChanged(true);
    run_->start();
}

void SyncController::refreshWhenBrowsing(books::Book& book, const std::vector<qint64>& keys)
{
    store::TableCursor& records = book.cursors().records;
    if (records.isEditing()) {
        // Refreshing would end the edit: the records wait for it.
        std::vector<qint64>& later = refreshLater_[&book == books_[0] ? 0 : 1];
        // Keys are appended unsorted, so a record changed by two syncs during one edit is listed
        // twice.
        later.insert(later.end(), keys.begin(), keys.end());
        return;
    }
    ui::guarded(effects_, &window_, [&] {
        if (!records.isActive())
            return;
        records.refreshRecords(keys);
        book.afterPost();
    });
}

// The run is released first, since the signals and a repeated run() below must find none under
// way. A refused password and a mass deletion each return early, before the retry steps at the
// end.
void SyncController::done(const sync::SyncOutcome& outcome)
{
    // The run ends in its own signal: it goes once the signal has returned.
    run_.release()->deleteLater();
    // Posted after the run's deletion, so the run goes before the client it was given.
    client_.release()->deleteLater();
    last_ = outcome;
    showNames();
    Q_EMIT runningChanged(false);
    Q_EMIT finished(outcome);
    if (outcome.ok() && outcome.received + outcome.sent > 0) {
        QWidget* near = books_[0]->page().grid->isVisible() ? books_[0]->page().grid : books_[1]->page().grid;
        effects_.showTip(near->isVisible() ? near : &window_, outcome.summary());
    }
    if (outcome.status == 401) {
        // The password is dropped from memory and keptRefused_ keeps withPassword() from fetching
        // the same one from the keeper.
        password_.reset();
        keptRefused_ = true;
        if (!runByHand_) {
            setNeedsPassword(true);
            return;
        }
        // Only one new question follows by itself; after a second refusal the flag stops it until
        // a sync succeeds or the account is set.
        if (!reaskedAfterRefusal_) {
            reaskedAfterRefusal_ = true;
            const std::optional<sync::Account> kept = account();
            if (kept) {
                askPassword(QStringLiteral("服务器拒绝了密码。同步：请输入 %1 在 %2 上的密码：")
                                .arg(kept->user, sync::DavClient::addressOf(kept->server).host()),
                            [this](const QString& password) { run(password, true); });
            }
        }
        return;
    }
    if (outcome.ok())
        reaskedAfterRefusal_ = false;
    if (!outcome.massDeletions.empty() && !closing_) {
        // Asked once the run's signal has returned, over whatever window of the program is in front;
        // never while the window closes: the next start's sync asks again.
        QTimer::singleShot(0, this, [this, found = outcome.massDeletions] { askAboutMassDeletion(found); });
        return;
    }
    // The network or the server failed: tried again at the next interval, sooner when the network is back.
    if (outcome.worthRetrying())
        watchNetwork();
    // What waits for an edit, or a save made while the sync ran, goes in the next one.
    if (outcome.held || changedSinceSync_)
        afterSave_.start();
    if (pending_)
        syncNow();
}

void SyncController::askAboutMassDeletion(const std::vector<sync::MassDeletionFound>& found)
{
    if (closing_)
        return;
    QString text;
    for (const sync::MassDeletionFound& book : found)
        text += book.text();
    text += QStringLiteral("要在本机也删除吗？");
    QWidget* over = dialog_ && dialog_->isVisible() ? static_cast<QWidget*>(dialog_) : &window_;
    const int choice = effects_.choose(
        over, text, {QStringLiteral("删除"), QStringLiteral("保留并重新上传"), QStringLiteral("以后再说")});
    if (choice == 2)
        return; // asked again at the next sync: the server's listing is not taken until then
    // The buttons count from 0: the first deletes here too, the second uploads again. run() takes
    // the answer from massDeletion_.
    massDeletion_ = choice == 0 ? sync::MassDeletion::Delete : sync::MassDeletion::Reupload;
    syncNow(true);
}

void SyncController::setAccount(const sync::Account& account, const QString& password)
{
    store::Database* db = data_.database();
    if (!db)
        return;
    stop();
    const std::optional<sync::Account> before = this->account();
    // The old password is forgotten only if server or user changed; a new interval alone leaves
    // it.
    if (before && (before->server != account.server || before->user != account.user))
        keeper_.forget(*before);
    sync::replaceAccount(*db, account);
    reaskedAfterRefusal_ = false;
    keptRefused_ = false;
    setNeedsPassword(false);
    // Must follow replaceAccount(): keepPassword() files the password under the account it reads
    // back from the file.
    if (!password.isEmpty())
        keepPassword(password);
    applyInterval();
    Q_EMIT accountChanged();
}

void SyncController::setInterval(int minutes)
{
    std::optional<sync::Account> kept = account();
    if (!kept || kept->intervalMinutes == minutes)
        return;
    kept->intervalMinutes = minutes;
    // Written before applyInterval(), which reads the minutes from the file.
    sync::writeAccount(*data_.database(), *kept);
    applyInterval();
}

void SyncController::forget()
{
    stop();
    const std::optional<sync::Account> kept = account();
    if (!kept)
        return;
    // Needs the account's details, so it comes before forgetAccount() removes them.
    keeper_.forget(*kept);
    password_.reset();
    keptRefused_ = false;
    setNeedsPassword(false);
    sync::forgetAccount(*data_.database());
    last_.reset();
    applyInterval();
    Q_EMIT accountChanged();
}

void SyncController::discover(const QString& server, const QString& user, const QString& password,
                              const QString& trustedCertificate, std::function<void(const sync::Found&)> done)
{
    // Held as a member so the client outlives this call; a new search replaces the earlier client.
    finder_ = std::make_unique<sync::DavClient>(user, password);
    finder_->trustCertificate(trustedCertificate);
    sync::discover(*finder_, server, std::move(done));
}

void SyncController::syncAtClose()
{
    // Set first, so that a run ending from now on doesn't raise the mass deletion question.
    closing_ = true;
    afterSave_.stop();
    interval_.stop();
    if (!isRunning()) {
        // A last sync starts only for unsent changes and with a password already in memory, so
        // none has to be asked for here.
        if (!changedSinceSync_ || !password_ || !account() || !ready())
            return;
        run(*password_, false);
    }
    if (!isRunning())
        return;
    QFutureInterface<void> ended;
    ended.reportStarted();
    const QMetaObject::Connection onEnd = connect(this, &SyncController::runningChanged, this, [&ended](bool running) {
        if (!running)
            ended.reportFinished();
    });
    QTimer limit;
    limit.setSingleShot(true);
    // The limit only stops the run; the wait itself ends through runningChanged(false), which
    // done() sends.
    connect(&limit, &QTimer::timeout, this, [this] { stop(); });
    limit.start(kAtCloseMs);
    store::waitWithEventsRunning(ended.future());
    // The handler refers to the local variable ended, so it must not outlive this function.
    disconnect(onEnd);
}

void SyncController::stop()
{
    // run_ stays set here; done() releases it when the run reports its end.
    if (run_)
        run_->stop(QStringLiteral("同步被中断，没有做完的部分下次再同步"));
}

} // namespace jnh::tools
