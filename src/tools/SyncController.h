#pragma once

#include "books/Book.h"
#include "sync/PasswordKeeper.h"
#include "sync/SyncRun.h"
#include "ui/Effects.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace jnh::app {
class DataFileSession;
class MainData;
} // namespace jnh::app

namespace jnh::sync {
class DavClient;
struct Found;
} // namespace jnh::sync

namespace jnh::tools {

class SyncDialog;

// The sync of the address book and the memo book while the window is open: after the window shows,
// every interval, 30 s after the last save of a synced book, and at closing (at most 5 s). Nothing of
// the window waits for the network; a sync shows only in its dialog and the grids' menus, and a tip
// tells what it brought or sent.
class SyncController : public QObject {
    Q_OBJECT

public:
    SyncController(app::MainData& data, app::DataFileSession& session, books::Book& contacts, books::Book& memos,
                   ui::Effects& effects, QWidget& window);
    ~SyncController() override;

    // "同步…" on a synced book's grid menu; "同步中…" while a sync runs.
    void addMenuItem(QMenu& menu);
    SyncDialog* openDialog();

    // The account as the data file keeps it; none when there is none (or no file).
    std::optional<sync::Account> account() const;
    bool isRunning() const { return run_ != nullptr; }
    // No password is known and the sync waits for the user to give it ("立即同步", the dialog).
    bool needsPassword() const { return needsPassword_; }
    const std::optional<sync::SyncOutcome>& lastOutcome() const { return last_; }

    // The first sync once the window shows, then the timers.
    void start();
    // A sync now unless one runs. Without a password known it is asked for only when the user asks
    // for the sync by hand; otherwise the sync waits, and says that it needs the password.
    void syncNow(bool byHand = false);
    // The dialog's account: kept in the file with its password kept where it can be.
    void setAccount(const sync::Account& account, const QString& password);
    void setInterval(int minutes);
    // "停止同步": the account and the state forgotten; the records stay.
    void forget();
    // The dialog's "查找", trusting the certificate of that fingerprint where Qt trusts none.
    void discover(const QString& server, const QString& user, const QString& password,
                  const QString& trustedCertificate, std::function<void(const sync::Found&)> done);
    // At closing: what changed goes up, for at most 5 s; what could not be sent goes next time.
    void syncAtClose();
    // The file is about to be replaced or closed: a sync under way stops.
    void stop();

    static constexpr int kAfterSaveMs = 30000;
    static constexpr int kAtCloseMs = 5000;
    // For a test: the wait after a save.
    void setAfterSaveDelay(int ms) { afterSave_.setInterval(ms); }

Q_SIGNALS:
    void runningChanged(bool running);
    void finished(const jnh::sync::SyncOutcome& outcome);
    void accountChanged();
    void needsPasswordChanged();

private:
    books::Book& bookOf(const QString& table) const;
    bool ready() const;
    void withPassword(bool byHand, std::function<void(const QString&)> then);
    void askPassword(const QString& prompt, std::function<void(const QString&)> then);
    void keepPassword(const QString& password);
    void run(const QString& password, bool byHand);
    QString menuText() const;
    void setNeedsPassword(bool needs);
    void done(const sync::SyncOutcome& outcome);
    void askAboutMassDeletion(const std::vector<sync::MassDeletionFound>& found);
    void applyInterval();
    void watchNetwork();
    void refreshWhenBrowsing(books::Book& book, const std::vector<qint64>& keys);
    void showNames();

    app::MainData& data_;
    app::DataFileSession& session_;
    std::array<books::Book*, 2> books_;
    ui::Effects& effects_;
    QWidget& window_;
    sync::PasswordKeeper keeper_;
    std::optional<QString> password_; // of this run, once known
    bool needsPassword_ = false;
    bool runByHand_ = false;   // the run under way was asked for by the user
    bool keptRefused_ = false; // the server refused the password known: it is not tried again
    bool reaskedAfterRefusal_ = false;
    bool started_ = false;
    bool watchingNetwork_ = false;
    bool pending_ = false;          // wanted while the file was busy or a book still being read
    bool pendingByHand_ = false;    // and by the user
    bool changedSinceSync_ = false; // a synced book saved since the last sync
    sync::MassDeletion massDeletion_ = sync::MassDeletion::Ask; // of the next run only
    bool closing_ = false;                                      // the closing sync asks nothing
    std::unique_ptr<sync::DavClient> client_;
    std::unique_ptr<sync::SyncRun> run_;
    std::unique_ptr<sync::DavClient> finder_;
    std::optional<sync::SyncOutcome> last_;
    QTimer interval_;
    QTimer afterSave_;
    std::vector<QAction*> menuItems_;
    std::array<std::vector<qint64>, 2> refreshLater_;
    QPointer<SyncDialog> dialog_;
};

} // namespace jnh::tools
