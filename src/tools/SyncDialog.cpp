/*
 * Builds the form for the sync account and carries what the user enters to the SyncController,
 * which keeps the account and runs the searches and syncs. The boxes are filled from the
 * controller's account when the dialog is made and after the account is forgotten; a change in the
 * controller refreshes just the state line, the problem list and two buttons, so typing is not
 * overwritten. A search fills the two collection boxes, and save() reads them back with the rest.
 * An accepted certificate waits in trusted_ for the next search or save. A sync by hand saves
 * first, so it runs with what the form shows.
 */
#include "tools/SyncDialog.h"

#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "tools/SyncController.h"
#include "ui/Guarded.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace jnh::tools {

namespace {

// The words are for the user; what marks the entry in code is its empty data, which save() reads
// as "no collection".
const QString kNotSynced = QStringLiteral("不同步");

// A collection's box: the found ones by name, then "不同步"; the chosen one by its address, shown by
// the name it was chosen by.
void fillCollections(QComboBox* box, const std::vector<sync::FoundCollection>& found, const QString& chosen,
                     const QString& chosenName = {})
{
    box->clear();
    for (const sync::FoundCollection& collection : found)
        box->addItem(collection.name, collection.url.toString());
    // A chosen address the search did not bring still gets an entry, so findData below finds it
    // and the box can show it. Without a name the address itself is shown.
    if (!chosen.isEmpty() && box->findData(chosen) < 0)
        box->addItem(chosenName.isEmpty() ? chosen : chosenName, chosen);
    box->addItem(kNotSynced, QString());
    // With nothing chosen the first found collection is selected, or the last entry, "不同步", when
    // nothing was found. Two found and none chosen gives three entries and index 0; none found
    // gives one entry and index 0, which is then "不同步".
    box->setCurrentIndex(chosen.isEmpty() ? (found.empty() ? box->count() - 1 : 0) : box->findData(chosen));
}

} // namespace

SyncDialog::SyncDialog(SyncController& controller, ui::Effects& effects, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), controller_(controller), effects_(effects)
{
    setObjectName(QStringLiteral("Form_tb"));
    setWindowTitle(QStringLiteral("同步"));
    setModal(false);
    resize(560, 480);

    const auto edit = [this](const char* name, const char16_t* hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(QString::fromUtf16(hint));
        return e;
    };
    const auto button = [this](const char* name, const char16_t* caption) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so Enter in a line edit would press one of
        // them. Here Enter presses none.
        b->setAutoDefault(false);
        return b;
    };
    server_ = edit("Edit_tb_fwq", u"dav.example.com 或 https://dav.example.com/dav/");
    server_->setAccessibleName(QStringLiteral("服务器"));
    user_ = edit("Edit_tb_yh", u"");
    password_ = edit("Edit_tb_mm", u"");
    password_->setEchoMode(QLineEdit::Password);
    find_ = button("Button_tb_cz", u"查找");
    addressbook_ = new QComboBox(this);
    addressbook_->setObjectName(QStringLiteral("ComboBox_tb_txl"));
    tasks_ = new QComboBox(this);
    tasks_->setObjectName(QStringLiteral("ComboBox_tb_bwl"));
    interval_ = new QSpinBox(this);
    interval_->setObjectName(QStringLiteral("SpinEdit_tb_jg"));
    interval_->setRange(0, 24 * 60);
    interval_->setSuffix(QStringLiteral(" 分钟"));
    // Qt shows this text in place of the number at the minimum, so 0 reads "只手动同步" and 1 reads "1
    // 分钟".
    interval_->setSpecialValueText(QStringLiteral("只手动同步"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("Label_tb_zt"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problems_ = new QTreeWidget(this);
    problems_->setObjectName(QStringLiteral("ListView_tb_wt"));
    problems_->setAccessibleName(QStringLiteral("上次同步的问题"));
    problems_->setHeaderLabels({QStringLiteral("条目"), QStringLiteral("原因")});
    problems_->setRootIsDecorated(false);
    problems_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    QPushButton* save = button("Button_tb_bc", u"保存");
    syncNow_ = button("Button_tb_tb", u"立即同步");
    stop_ = button("Button_tb_tz", u"停止同步");
    QPushButton* close = button("Button_tb_gb", u"关闭");

    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(server_, 1);
    serverRow->addWidget(find_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器"), serverRow);
    form->addRow(QStringLiteral("用户名"), user_);
    form->addRow(QStringLiteral("密码"), password_);
    form->addRow(QStringLiteral("通讯录"), addressbook_);
    form->addRow(QStringLiteral("备忘录"), tasks_);
    form->addRow(QStringLiteral("自动同步间隔"), interval_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(syncNow_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(state_);
    layout->addWidget(new QLabel(QStringLiteral("上次同步的问题："), this));
    layout->addWidget(problems_, 1);
    layout->addLayout(buttons);

    ui::connectGuarded(find_, &QPushButton::clicked, this, effects_, this, [this] { find(); });
    // The local button "save" hides the method of that name in this constructor, hence
    // this->save(). The tip appears when save() accepted the form; otherwise save() has already
    // said why not.
    ui::connectGuarded(save, &QPushButton::clicked, this, effects_, this, [this] {
        if (this->save())
            effects_.showTip(syncNow_, QStringLiteral("同步账户已保存"));
    });
    ui::connectGuarded(syncNow_, &QPushButton::clicked, this, effects_, this, [this] { syncNow(); });
    ui::connectGuarded(stop_, &QPushButton::clicked, this, effects_, this, [this] { stopSyncing(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&controller_, &SyncController::runningChanged, this, [this] { showState(); });
    // showState() and not showAccount(): the account may change while the user is typing, and
    // showAccount() would replace the text in the boxes.
    connect(&controller_, &SyncController::accountChanged, this, [this] { showState(); });
    connect(&controller_, &SyncController::needsPasswordChanged, this, [this] { showState(); });
    // A sync the user watches that meets a certificate no one trusts: the same offer as the search's.
    ui::connectGuarded(
        &controller_, &SyncController::finished, this, effects_, this, [this](const sync::SyncOutcome& outcome) {
            // A hidden dialog asks nothing, and without a fingerprint there is nothing to trust.
            if (!isVisible() || !outcome.certificateRefused || outcome.certificate.isEmpty())
                return;
            // The order counts: offerToTrust() puts the fingerprint in trusted_, save() hands it
            // to the controller with the account, and then the sync is started again. A refusal at
            // either step ends it here.
            if (offerToTrust(QStringLiteral("同步失败：") + outcome.failure, outcome.certificate) && this->save())
                controller_.syncNow(true);
        });
    showAccount();
}

void SyncDialog::showAccount()
{
    const std::optional<sync::Account> account = controller_.account();
    server_->setText(account ? account->server : QString());
    user_->setText(account ? account->user : QString());
    password_->clear();
    // The password box starts empty even when an account exists; the hint tells that leaving it so
    // is no change.
    password_->setPlaceholderText(account ? QStringLiteral("不改就不用再输入") : QString());
    // No search has run yet, so each box gets at most two entries: the collection the account
    // names and "不同步".
    fillCollections(addressbook_, {}, account ? account->addressbook : QString(),
                    account ? account->addressbookName : QString());
    fillCollections(tasks_, {}, account ? account->tasks : QString(), account ? account->tasksName : QString());
    // 15 minutes is the interval offered while there is no account.
    interval_->setValue(account ? account->intervalMinutes : 15);
    trusted_ = account ? account->trustedCertificate : QString();
    showState();
}

void SyncDialog::showState()
{
    const std::optional<sync::Account> account = controller_.account();
    stop_->setEnabled(account.has_value());
    syncNow_->setEnabled(!controller_.isRunning());
    // Cleared before the early returns below, so the problems of an earlier sync do not stand
    // beside "同步中…" or a missing account.
    problems_->clear();
    if (controller_.isRunning()) {
        state_->setText(QStringLiteral("同步中…"));
        return;
    }
    // Put before either text below, so the need for a password shows whether or not there was a
    // sync before.
    const QString waiting = account && controller_.needsPassword()
        ? QStringLiteral("同步（需要密码）：按“立即同步”输入密码。\n")
        : QString();
    if (!account || account->lastSync.isEmpty()) {
        state_->setText(account ? waiting + QStringLiteral("还没有同步过。") : QStringLiteral("没有设置同步账户。"));
        return;
    }
    const QDateTime at = QDateTime::fromString(account->lastSync, Qt::ISODate);
    // Both values go into one arg() call, which replaces the markers in a single pass: a "%1"
    // inside lastResult stays as it is.
    state_->setText(waiting
                    + QStringLiteral("上次同步：%1　%2")
                          .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), account->lastResult));
    for (const QString& problem : account->problems) {
        // The split is at the first full-width colon, one QChar long, hence colon + 1. "张三：拒绝"
        // gives "张三" and "拒绝"; a problem without the colon goes whole into the first column.
        const qsizetype colon = problem.indexOf(QStringLiteral("："));
        problems_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{colon < 0 ? problem : problem.left(colon), colon < 0 ? QString() : problem.mid(colon + 1)}));
    }
}

// A user and password typed into the address: the user goes to its box, the password is dropped.
void SyncDialog::takeUserFromAddress()
{
    const QUrl typed = sync::DavClient::addressOf(server_->text());
    if (typed.userInfo().isEmpty())
        return;
    // A user name already in its box wins over the one in the address.
    if (user_->text().isEmpty())
        user_->setText(typed.userName());
    server_->setText(typed.adjusted(QUrl::RemoveUserInfo).toString());
    if (!typed.password().isEmpty())
        effects_.showInformation(this, QStringLiteral("服务器地址里的密码没有用，也不会保存：请把密码填在“密码”里。"));
}

void SyncDialog::find()
{
    takeUserFromAddress();
    // Checked after the address was taken apart, since that may just have filled the user box. The
    // password must be in its box: save() empties it, so a search after a save needs it typed
    // again.
    if (server_->text().trimmed().isEmpty() || user_->text().isEmpty() || password_->text().isEmpty()) {
        effects_.showInformation(this, QStringLiteral("请先输入服务器、用户名和密码。"));
        return;
    }
    // Disabled until found() runs, so a second press cannot start another search meanwhile.
    find_->setEnabled(false);
    state_->setText(QStringLiteral("正在查找通讯录和任务列表…"));
    // The answer comes later and the controller may outlive the dialog; the QPointer turns null
    // when the dialog is destroyed, and the result is then dropped.
    QPointer<SyncDialog> self(this);
    controller_.discover(server_->text(), user_->text(), password_->text(), trusted_,
                         [self](const sync::Found& result) {
                             if (self)
                                 self->found(result);
                         });
}

bool SyncDialog::offerToTrust(const QString& failure, const QString& fingerprint)
{
    const int choice = effects_.choose(
        this,
        failure
            + QStringLiteral("\n\n只有确认这是你自己的服务器的证书（比如在服务器上看到了同样的指纹）时，才信任它。"),
        {QStringLiteral("信任这个证书"), QStringLiteral("取消")});
    // The choice is an index into the list above: 0 is trusting, and every other answer leaves
    // trusted_ as it was.
    if (choice != 0)
        return false;
    // Held in the dialog for now: find() passes it on at once, but it reaches the account through
    // save().
    trusted_ = fingerprint;
    return true;
}

void SyncDialog::found(const sync::Found& result)
{
    // Before the branches, so the button comes back whatever the result. showState() likewise
    // takes away the "正在查找" text before a question may open.
    find_->setEnabled(true);
    showState();
    if (!result.failure.isEmpty() && !result.elsewhere.isEmpty()) {
        // The server sent the search elsewhere, without the password: the user may go there.
        const int choice = effects_.choose(this, QStringLiteral("查找失败：") + result.failure,
                                           {QStringLiteral("使用这个地址"), QStringLiteral("取消")});
        if (choice == 0) {
            // The new address is put in the box, so the next search and a later save() both use
            // it. find() runs its checks again and reads the user and password from their boxes.
            server_->setText(result.elsewhere.toString());
            find();
        }
        return;
    }
    if (result.certificateRefused && !result.certificate.isEmpty()) {
        // The same search again, now with the accepted fingerprint in trusted_.
        if (offerToTrust(QStringLiteral("查找失败：") + result.failure, result.certificate))
            find();
        return;
    }
    if (!result.failure.isEmpty()) {
        effects_.showError(this, QStringLiteral("查找失败：") + result.failure);
        return;
    }
    // Reached on success, so a failed search leaves both boxes as they were. No choice is passed:
    // the first collection found is selected in each box, or "不同步" where none was.
    fillCollections(addressbook_, result.addressbooks, QString());
    fillCollections(tasks_, result.taskLists, QString());
    state_->setText(QStringLiteral("找到 %1 个通讯录、%2 个任务列表。")
                        .arg(result.addressbooks.size())
                        .arg(result.taskLists.size()));
}

bool SyncDialog::save()
{
    takeUserFromAddress();
    sync::Account account;
    account.server = server_->text().trimmed();
    account.user = user_->text();
    account.addressbook = addressbook_->currentData().toString();
    account.tasks = tasks_->currentData().toString();
    account.trustedCertificate = trusted_;
    // A name is kept only where it is not the address itself.
    const auto nameOf = [](const QComboBox* box) {
        // An entry without a name shows its address, as fillCollections() does; an empty name kept
        // here brings the same display back when the account is shown again.
        return box->currentText() == box->currentData().toString() ? QString() : box->currentText();
    };
    account.addressbookName = account.addressbook.isEmpty() ? QString() : nameOf(addressbook_);
    account.tasksName = account.tasks.isEmpty() ? QString() : nameOf(tasks_);
    QString why;
    if (account.server.isEmpty() || account.user.isEmpty())
        why = QStringLiteral("请输入服务器和用户名。");
    else if (account.addressbook.isEmpty() && account.tasks.isEmpty())
        why = QStringLiteral("请用“查找”选出要同步的通讯录或任务列表。");
    // The password goes only where it may: the server, and each collection chosen.
    QList<QUrl> addresses{sync::DavClient::addressOf(account.server)};
    // "不同步" has no address and is left out; QUrl takes each collection's address as it was stored
    // in the box.
    for (const QString& collection : {account.addressbook, account.tasks}) {
        if (!collection.isEmpty())
            addresses << QUrl(collection);
    }
    // The first reason found is the one shown: a missing field comes before a refused address, and
    // the server before the collections.
    for (const QUrl& address : addresses) {
        if (why.isEmpty())
            why = sync::DavClient::refusalOf(address);
    }
    if (!why.isEmpty()) {
        effects_.showInformation(this, why);
        return false;
    }
    const std::optional<sync::Account> before = controller_.account();
    // The interval is not compared, as it has its own setter below: a change of interval alone
    // does not set the account again.
    const bool same = before && before->server == account.server && before->user == account.user
        && before->addressbook == account.addressbook && before->tasks == account.tasks
        && before->addressbookName == account.addressbookName && before->tasksName == account.tasksName
        && before->trustedCertificate == account.trustedCertificate;
    // A typed password counts as a change even when all else is equal.
    if (!same || !password_->text().isEmpty())
        controller_.setAccount(account, password_->text());
    // After setAccount(), because the account built here does not carry the interval of the box.
    controller_.setInterval(interval_->value());
    // Handed over above, so it need not stay in the form; an empty box at the next save means no
    // new password.
    password_->clear();
    password_->setPlaceholderText(QStringLiteral("不改就不用再输入"));
    return true;
}

void SyncDialog::syncNow()
{
    // An account that cannot be saved is not synced either; save() has told the reason.
    if (!save())
        return;
    controller_.syncNow(true);
    showState();
}

void SyncDialog::stopSyncing()
{
    if (!effects_.confirm(this,
                          QStringLiteral("停止同步？同步账户和同步记录将被忘记；本机的记录和服务器上的条目都保留。")))
        return;
    controller_.forget();
    // The controller's signal refreshes the state alone, so the boxes and trusted_ are emptied
    // here, from an account that is now gone.
    showAccount();
}

} // namespace jnh::tools
