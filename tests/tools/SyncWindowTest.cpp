/*
 * Runs the sync from the main window against a real server, with the user's part played by clicks
 * and by answers queued in effects. A test usually seeds contacts and an account through db,
 * starts the program, lets a sync begin and waits for SyncController's finished signal, whose
 * SyncOutcome it checks. The other device is played by direct HTTP requests, which also show what
 * really reached the server. Order matters throughout: seeds go in before the start, answers are
 * queued before the step that asks, and a wait begins before the event loop can deliver the
 * signal.
 */
#include "books/Book.h"
#include "books/BookSpec.h"
#include "store/engine/Schema.h"
#include "support/ProgramFixture.h"
#include "support/RadicaleServer.h"
#include "support/SelfSignedServer.h"
#include "support/Text.h"
#include "sync/SyncState.h"
#include "tools/SyncController.h"
#include "tools/SyncDialog.h"
#include "ui/DBGrid.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The sync through the real window: its menu item, its dialog and its timers, against a real server.
class SyncWindowTest : public test::ProgramFixture {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may rely on a
        // running server that has its collections.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(server.makeCollections());
    }

    void seedContact(const QString& name, const QString& mobile)
    {
        // Seeding goes straight into the table, so it belongs before the start. The group is 1,
        // and the first contact seeded is the one the tests later find under key 1.
        db->exec(s(u"INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES (?, ?, 1, 0)"), {name, mobile});
    }
    // The phone changes the first card's mobile number from 139 to 186: the server's status.
    int phoneChangesTheMobile(const QString& path)
    {
        // The whole card is fetched, changed in this one place and put back, so its other lines
        // stay as the server had them. There must be a card on the server, and `path` must be that
        // of the first one.
        const QString changed = cardsOnServer().front().replace(QStringLiteral("CELL:139"), QStringLiteral("CELL:186"));
        return server.request("PUT", path, changed.toUtf8()).status;
    }
    // 张三 (139) synced by the first sync after a start, the password kept in the secret store.
    void startSyncedWithKeptPassword()
    {
        seedContact(s(u"张三"), QStringLiteral("139"));
        seedAccount();
        keepPassword(test::RadicaleServer::password());
        // This tells only that a sync ended, not that it went well. As the ASSERT leaves just this
        // helper, callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(startAndWaitForTheFirstSync().has_value());
    }
    // The start, and the end of the sync that follows it, caught even when it comes while the
    // window is still being shown.
    std::optional<sync::SyncOutcome> startAndWaitForTheFirstSync()
    {
        std::optional<sync::SyncOutcome> outcome;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // by hand and an empty outcome returned.
        if (!startUp()) {
            ADD_FAILURE() << effects.errors.join(QLatin1Char('\n')).toStdString();
            return outcome;
        }
        // Connected between startUp() and show(), so no outcome can slip by while the window
        // appears. The first outcome is kept even if another sync ends during the wait.
        const QMetaObject::Connection c = QObject::connect(&controller(), &tools::SyncController::finished,
                                                           [&](const sync::SyncOutcome& o) {
                                                               if (!outcome)
                                                                   outcome = o;
                                                           });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30000));
        // The lambda refers to a local variable, so the connection must not outlive this call.
        QObject::disconnect(c);
        return outcome;
    }
    // The password the desktop's secret store keeps for the account.
    void keepPassword(const QString& password)
    {
        effects.secretStore.available = true;
        // Passwords are filed under the user name, an @ and the server's address. The address must
        // be written exactly as seedAccount writes it, or the account's password is not found.
        effects.secretStore.passwords.insert(test::RadicaleServer::user() + QLatin1Char('@') + server.url().toString(),
                                             password);
    }
    // The account kept in the file before the start, with no password anywhere.
    void seedAccount()
    {
        // The password is left unset, so a start has to get it from the secret store or wait for
        // the user.
        sync::Account account;
        account.server = server.url().toString();
        account.user = test::RadicaleServer::user();
        account.addressbook = server.url(QStringLiteral("/alice/contacts/")).toString();
        account.tasks = server.url(QStringLiteral("/alice/tasks/")).toString();
        sync::writeAccount(*db, account);
    }

    tools::SyncController& controller() { return window->sync(); }
    ui::DBGrid* grid(int book)
    {
        // The grid's name is built from the book's stem, so `book` must be a valid index into
        // bookSpecs().
        return window->findChild<ui::DBGrid*>(
            QStringLiteral("DBGrid_%1_bg").arg(books::bookSpecs()[std::size_t(book)].stem));
    }
    QAction* menuItem(int book)
    {
        // Several books have an item of this name. The one wanted sits in the menu that belongs to
        // the book's grid, and a null result means that the book has none.
        for (QAction* action : window->findChildren<QAction*>(QStringLiteral("menu_tb"))) {
            if (action->parent() && action->parent()->parent() == grid(book))
                return action;
        }
        return nullptr;
    }
    tools::SyncDialog* openDialog()
    {
        // The dialog does not block: trigger() returns while it is open, and the test goes on
        // working with it.
        menuItem(books::ContactBook)->trigger();
        auto* dialog = window->findChild<tools::SyncDialog*>(QStringLiteral("Form_tb"));
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    template <class T> T* in(QWidget* dialog, const char* name)
    {
        // Gives null when the name is unknown or belongs to a widget of another type.
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Waits for the sync under way, or the next one, to end.
    std::optional<sync::SyncOutcome> waitForSync()
    {
        // Listening begins with this call, so a sync that has already ended goes unnoticed. Call
        // it right after the step that starts a sync, before anything else lets the event loop
        // run. After 30 seconds it records a failure and returns an empty outcome.
        std::optional<sync::SyncOutcome> outcome;
        QMetaObject::Connection c = QObject::connect(&controller(), &tools::SyncController::finished,
                                                     [&](const sync::SyncOutcome& o) { outcome = o; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30000));
        QObject::disconnect(c);
        return outcome;
    }
    std::vector<QString> cardsOnServer()
    {
        // Depth 1 lists the collection's members, and each card is then fetched on its own. The
        // result keeps the order of the listing, so front() belongs to the path pathOfFirstCard()
        // returns.
        const auto answer = server.request("PROPFIND", QStringLiteral("/alice/contacts/"), {}, {{"Depth", "1"}});
        std::vector<QString> cards;
        static const QRegularExpression href(QStringLiteral("<(?:\\w+:)?href>([^<]*\\.vcf)</"));
        for (const QRegularExpressionMatch& m : href.globalMatch(QString::fromUtf8(answer.body)))
            cards.push_back(QString::fromUtf8(server.request("GET", m.captured(1)).body));
        return cards;
    }
    QString pathOfFirstCard()
    {
        const auto answer = server.request("PROPFIND", QStringLiteral("/alice/contacts/"), {}, {{"Depth", "1"}});
        static const QRegularExpression href(QStringLiteral("<(?:\\w+:)?href>([^<]*\\.vcf)</"));
        // With no card on the server nothing matches and the path is empty.
        return href.match(QString::fromUtf8(answer.body)).captured(1);
    }
    store::TableCursor& contacts() { return data.book(books::ContactBook).records; }
    // With nothing keeping the password, a start asks nothing: the sync waits, and says so, until the
    // user opens its dialog, which asks for the password (the first answer queued).
    void startThenGiveThePassword()
    {
        start();
        // Waiting for a password is a state of the controller and not a finished sync, so there is
        // no outcome to wait for here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller().needsPassword(); }, 10000));
        EXPECT_TRUE(effects.passwordPrompts.isEmpty());
        EXPECT_EQ(menuItem(books::ContactBook)->text(), s(u"同步（需要密码）…"));
        EXPECT_FALSE(controller().lastOutcome().has_value());
        tools::SyncDialog* dialog = openDialog();
        EXPECT_TRUE(in<QLabel>(dialog, "Label_tb_zt")->text().startsWith(s(u"同步（需要密码）")));
        // The prompt comes after the dialog has opened. The caller must have filled
        // passwordAnswers by now, and then waits for the sync itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !effects.passwordPrompts.isEmpty(); }, 10000));
    }
    // `count` contacts synced at the start, then deleted from the server by another device.
    void syncedThenEmptiedOnServer(int count)
    {
        for (int i = 0; i < count; ++i)
            seedContact(s(u"甲") + QString::number(i), QString::number(i));
        seedAccount();
        effects.passwordAnswers = {test::RadicaleServer::password()};
        startThenGiveThePassword();
        // The upload has to be complete before the deletions, or there would be nothing on the
        // server to delete.
        const auto first = waitForSync();
        ASSERT_TRUE(first && first->ok()) << (first ? first->failure.toStdString() : "no sync");
        ASSERT_EQ(cardsOnServer().size(), std::size_t(count));
        // The listing is read anew for each deletion, so the first card is a different one each
        // time and `count` rounds empty the collection. Callers check HasFatalFailure(), since an
        // ASSERT here does not end their test.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(server.request("DELETE", pathOfFirstCard()).status, 200);
    }

    // Made anew for each test along with the fixture, so no cards are carried over. The addresses
    // in the seeded account are built from it.
    test::RadicaleServer server;
};

TEST_F(SyncWindowTest, TheDialogFindsTheCollectionsAndSyncsBothWays)
{
    seedContact(s(u"张三"), QStringLiteral("139"));
    start();
    // The memo book's menu has the item too, although these tests open the dialog from the address
    // book.
    ASSERT_NE(menuItem(books::MemoBook), nullptr);
    EXPECT_EQ(menuItem(books::ContactBook)->text(), s(u"同步…"));
    tools::SyncDialog* dialog = openDialog();
    EXPECT_EQ(in<QLabel>(dialog, "Label_tb_zt")->text(), s(u"没有设置同步账户。"));

    in<QLineEdit>(dialog, "Edit_tb_fwq")->setText(server.url().toString());
    in<QLineEdit>(dialog, "Edit_tb_yh")->setText(test::RadicaleServer::user());
    in<QLineEdit>(dialog, "Edit_tb_mm")->setText(test::RadicaleServer::password());
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_cz"), Qt::LeftButton);
    auto* addressbooks = in<QComboBox>(dialog, "ComboBox_tb_txl");
    auto* tasks = in<QComboBox>(dialog, "ComboBox_tb_bwl");
    // Two entries are the address book found on the server and the choice not to sync, which comes
    // last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return addressbooks->count() == 2; }, 10000))
        << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(addressbooks->currentText(), s(u"通讯录"));
    EXPECT_EQ(tasks->currentText(), s(u"任务"));
    EXPECT_EQ(addressbooks->itemText(1), s(u"不同步"));
    tasks->setCurrentIndex(tasks->count() - 1); // the memo book is not synced

    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_tb"), Qt::LeftButton);
    // The click itself switches both texts. They are checked before waitForSync() lets the event
    // loop run and the sync end.
    EXPECT_EQ(menuItem(books::ContactBook)->text(), s(u"同步中…"));
    EXPECT_EQ(in<QLabel>(dialog, "Label_tb_zt")->text(), s(u"同步中…"));
    const auto first = waitForSync();
    ASSERT_TRUE(first && first->ok()) << (first ? first->failure.toStdString() : "no sync");
    EXPECT_EQ(cardsOnServer().size(), 1u);
    // The server was empty and the book had one contact, hence 0 received and 1 sent.
    EXPECT_TRUE(effects.tips.contains(s(u"同步：收到 0 条，发出 1 条")))
        << effects.tips.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(in<QLabel>(dialog, "Label_tb_zt")->text().startsWith(s(u"上次同步：")))
        << in<QLabel>(dialog, "Label_tb_zt")->text().toStdString();
    EXPECT_EQ(menuItem(books::ContactBook)->text(), s(u"同步…"));
    // The choice not to sync the memo book is kept as an empty address.
    EXPECT_TRUE(controller().account()->tasks.isEmpty());
    // No secret store here and no password on the file: the password is kept in this run's memory only.
    EXPECT_TRUE(controller().account()->password.isEmpty());

    // The phone changes the card: the next sync brings it into the open book without asking anything.
    const QString path = pathOfFirstCard();
    ASSERT_EQ(phoneChangesTheMobile(path), 201);
    // Called without an argument, as opposed to the syncNow(true) used below where the user asks
    // for a sync.
    controller().syncNow();
    const auto second = waitForSync();
    ASSERT_TRUE(second && second->ok());
    EXPECT_EQ(second->received, 1);
    EXPECT_TRUE(effects.passwordPrompts.isEmpty());
    ASSERT_TRUE(contacts().moveToKey(1));
    EXPECT_EQ(contacts().value(s(u"手机")).toString(), QStringLiteral("186"));
}

TEST_F(SyncWindowTest, ARecordBeingEditedWaitsAndASaveGoesUpHalfAMinuteLater)
{
    seedContact(s(u"张三"), QStringLiteral("139"));
    seedAccount();
    effects.passwordAnswers = {test::RadicaleServer::password()};
    startThenGiveThePassword();
    auto first = waitForSync();
    ASSERT_TRUE(first && first->ok()) << (first ? first->failure.toStdString() : "no sync");
    EXPECT_EQ(effects.passwordPrompts.size(), 1);
    // Shortened so that the sync after the save comes well within the 30 seconds waitForSync()
    // allows.
    controller().setAfterSaveDelay(50);

    // The user is editing 张三 when the phone changes his number.
    ASSERT_TRUE(contacts().moveToKey(1));
    // The record is opened and changed but not saved, so the cursor is still editing when the sync
    // runs.
    contacts().edit();
    contacts().setValue(s(u"备注"), s(u"老同学"));
    const QString path = pathOfFirstCard();
    ASSERT_EQ(phoneChangesTheMobile(path), 201);
    controller().syncNow();
    const auto held = waitForSync();
    ASSERT_TRUE(held && held->ok());
    // The sync succeeds but reports that something was held back. The open record keeps the typed
    // remark and still shows 139, not the phone's 186.
    EXPECT_TRUE(held->held);
    EXPECT_TRUE(contacts().isEditing());
    EXPECT_EQ(contacts().value(s(u"备注")).toString(), s(u"老同学"));
    EXPECT_EQ(contacts().value(s(u"手机")).toString(), QStringLiteral("139"));

    // Saved: both changes meet, here and on the server.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_txlbc")), Qt::LeftButton);
    // No syncNow() here: the save alone has to bring on this sync.
    const auto merged = waitForSync();
    ASSERT_TRUE(merged && merged->ok()) << (merged ? merged->failure.toStdString() : "no sync");
    ASSERT_TRUE(contacts().moveToKey(1));
    EXPECT_EQ(contacts().value(s(u"手机")).toString(), QStringLiteral("186"));
    EXPECT_EQ(contacts().value(s(u"备注")).toString(), s(u"老同学"));
    const QString card = cardsOnServer().front();
    // The two sides changed different columns, so neither overwrites the other: 186 comes from the
    // phone and the remark from here, and the card carries both.
    EXPECT_TRUE(card.contains(QStringLiteral("CELL:186")) && card.contains(s(u"X-JNH-REMARK:老同学")))
        << card.toStdString();
    // One prompt served all three syncs, so the password was remembered after the first.
    EXPECT_EQ(effects.passwordPrompts.size(), 1);
}

TEST_F(SyncWindowTest, ClosingSendsWhatChanged)
{
    ASSERT_NO_FATAL_FAILURE(startSyncedWithKeptPassword());
    EXPECT_TRUE(effects.passwordPrompts.isEmpty()); // the secret store had it
    ASSERT_TRUE(contacts().moveToKey(1));
    contacts().edit();
    contacts().setValue(s(u"手机"), QStringLiteral("135"));
    // The delay after a save is left as it is in this test, so the change is still waiting to be
    // sent when the window closes.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_txlbc")), Qt::LeftButton);
    window->close();
    // Checked without any further wait, so close() must not return before the closing sync has
    // sent the card.
    ASSERT_EQ(cardsOnServer().size(), 1u);
    EXPECT_TRUE(cardsOnServer().front().contains(QStringLiteral("CELL:135")));
}

TEST_F(SyncWindowTest, AWrongPasswordIsAskedAgainOnceAndStopSyncingForgetsTheAccount)
{
    seedContact(s(u"张三"), QStringLiteral("139"));
    seedAccount();
    // Used in order: the first prompt gets the wrong password and the second the right one.
    effects.passwordAnswers = {QStringLiteral("wrong"), test::RadicaleServer::password()};
    startThenGiveThePassword();
    const auto refused = waitForSync();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 401);
    // Nothing starts this second sync from the test; it follows from the refusal, the new prompt
    // and its answer.
    const auto synced = waitForSync();
    ASSERT_TRUE(synced && synced->ok()) << (synced ? synced->failure.toStdString() : "no sync");
    EXPECT_EQ(effects.passwordPrompts.size(), 2);
    EXPECT_TRUE(effects.passwordPrompts.back().startsWith(s(u"服务器拒绝了密码。")));

    tools::SyncDialog* dialog = openDialog();
    EXPECT_EQ(in<QLineEdit>(dialog, "Edit_tb_fwq")->text(), server.url().toString());
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_tz"), Qt::LeftButton);
    ASSERT_EQ(effects.confirmations.size(), 1);
    EXPECT_TRUE(effects.confirmations.front().startsWith(s(u"停止同步？")));
    EXPECT_EQ(effects.boxesThatTookTheFocus, 3); // the two passwords' boxes and the question's
    EXPECT_FALSE(controller().account().has_value());
    // Stopping removes the account and what was remembered about the synced contacts. The contact
    // itself stays, both here and on the server.
    EXPECT_TRUE(sync::readStates(*data.database(), store::tables::kContact).empty());
    EXPECT_EQ(contacts().recordCount(), 1);
    EXPECT_EQ(cardsOnServer().size(), 1u);
    EXPECT_EQ(in<QLineEdit>(dialog, "Edit_tb_fwq")->text(), QString());
}

TEST_F(SyncWindowTest, PlainHttpToAnotherMachineIsRefusedInTheDialog)
{
    start();
    tools::SyncDialog* dialog = openDialog();
    in<QLineEdit>(dialog, "Edit_tb_fwq")->setText(QStringLiteral("http://dav.example.com/"));
    in<QLineEdit>(dialog, "Edit_tb_yh")->setText(QStringLiteral("a"));
    in<QLineEdit>(dialog, "Edit_tb_mm")->setText(QStringLiteral("b"));
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_cz"), Qt::LeftButton);
    // The error has to point to https, and the refused address must not be kept as an account.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !effects.errors.isEmpty(); }, 5000));
    EXPECT_TRUE(effects.errors.front().contains(QStringLiteral("https"))) << effects.errors.front().toStdString();
    EXPECT_FALSE(controller().account().has_value());
}

} // namespace

namespace {

// A user and password typed into the server's address: the user goes to its box, the password is
// dropped, and the account is found all the same.
TEST_F(SyncWindowTest, AUserInTheAddressGoesToItsBoxAndThePasswordIsDropped)
{
    start();
    tools::SyncDialog* dialog = openDialog();
    QUrl typed = server.url();
    // This puts a user and a password in front of the host. The password box is filled separately
    // with the one the search should use.
    typed.setUserInfo(QStringLiteral("alice:in-the-url"));
    in<QLineEdit>(dialog, "Edit_tb_fwq")->setText(typed.toString());
    in<QLineEdit>(dialog, "Edit_tb_mm")->setText(test::RadicaleServer::password());
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_cz"), Qt::LeftButton);
    // The boxes are put right during the click, so they can be checked before any wait.
    EXPECT_EQ(in<QLineEdit>(dialog, "Edit_tb_yh")->text(), test::RadicaleServer::user());
    EXPECT_EQ(in<QLineEdit>(dialog, "Edit_tb_fwq")->text(), server.url().toString());
    ASSERT_EQ(effects.informations.size(), 1);
    EXPECT_TRUE(effects.informations.front().contains(s(u"密码没有用"))) << effects.informations.front().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QComboBox>(dialog, "ComboBox_tb_txl")->count() == 2; }, 10000))
        << effects.errors.join(QLatin1Char('\n')).toStdString();
}

// The server's listing would empty the address book: the window asks, "以后再说" takes nothing, and
// "删除" takes them into the bin.
TEST_F(SyncWindowTest, AnEmptiedBookIsAskedAbout)
{
    syncedThenEmptiedOnServer(6);
    // A fatal failure in the helper ends only the helper, so the test has to stop itself.
    if (HasFatalFailure())
        return;

    controller().syncNow(true);
    const auto later = waitForSync();
    ASSERT_TRUE(later && later->ok());
    // No answer is queued this time, which the window takes as putting the matter off: the 6
    // records must still be there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return effects.questions.size() == 1; }, 5000));
    EXPECT_EQ(effects.questions.front(),
              s(u"服务器上的通讯录里 6 条中的 6 条不见了。要在本机也删除吗？ / 删除 / 保留并重新上传 / 以后再说"));
    EXPECT_EQ(contacts().recordCount(), 6);

    // Index 0 is the first button offered, 删除.
    effects.chooseAnswers = {0};
    controller().syncNow(true);
    // The first of these two syncs finds the deletions again and asks. The records go only in the
    // second one.
    ASSERT_TRUE(waitForSync());
    const auto deleted = waitForSync(); // the sync the answer asked for
    ASSERT_TRUE(deleted && deleted->ok());
    // One question from each syncNow(true): the sync that carries out the deletion does not ask a
    // third time.
    EXPECT_EQ(effects.questions.size(), 2);
    EXPECT_EQ(contacts().recordCount(), 0);
    EXPECT_EQ(effects.boxesThatTookTheFocus, 3); // the password's box and both questions
}

// The closing sync meets a book the server emptied: the window closes without a question, and the
// records stay for the next start to ask about.
TEST_F(SyncWindowTest, TheClosingSyncAsksNothing)
{
    syncedThenEmptiedOnServer(8);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(contacts().moveToKey(1));
    // A saved change gives the closing sync something to send, so closing really does run one.
    contacts().edit();
    contacts().setValue(s(u"手机"), QStringLiteral("135"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_txlbc")), Qt::LeftButton);
    window->close();
    // A question that came late, after close() had returned, would show up during this wait.
    QTest::qWait(100);
    ASSERT_TRUE(controller().lastOutcome().has_value());
    // The address book is the one book that was emptied, so there is one entry.
    EXPECT_EQ(controller().lastOutcome()->massDeletions.size(), 1u); // the closing sync met it
    EXPECT_TRUE(effects.questions.isEmpty()) << effects.questions.join(QLatin1Char('\n')).toStdString();
    // Counted by a query of its own on the table, not through the cursor the closed window was
    // using.
    store::Statement count = data.database()->prepare(s(u"SELECT count(*) FROM 通讯录"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 8);
}

} // namespace

TEST_F(SyncWindowTest, TheCollectionsKeepTheirNamesAfterARestart)
{
    start();
    tools::SyncDialog* dialog = openDialog();
    in<QLineEdit>(dialog, "Edit_tb_fwq")->setText(server.url().toString());
    in<QLineEdit>(dialog, "Edit_tb_yh")->setText(test::RadicaleServer::user());
    in<QLineEdit>(dialog, "Edit_tb_mm")->setText(test::RadicaleServer::password());
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_cz"), Qt::LeftButton);
    auto* addressbooks = in<QComboBox>(dialog, "ComboBox_tb_txl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return addressbooks->count() == 2; }, 10000));
    // The account is saved without a sync, so what the dialog shows after the restart comes from
    // what was saved with it.
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_bc"), Qt::LeftButton);
    ASSERT_TRUE(controller().account().has_value());

    stopAndReopenFile();
    start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller().needsPassword(); }, 10000));
    // Opening the dialog asks for the password, so the answer is queued first.
    effects.passwordAnswers = {test::RadicaleServer::password()};
    dialog = openDialog();
    // No search has been made since the restart, so the names themselves must have been kept and
    // not just the addresses.
    EXPECT_EQ(in<QComboBox>(dialog, "ComboBox_tb_txl")->currentText(), s(u"通讯录"));
    EXPECT_EQ(in<QComboBox>(dialog, "ComboBox_tb_bwl")->currentText(), s(u"任务"));
    // The entry's data is the collection's full address, while its text is the name shown.
    EXPECT_EQ(in<QComboBox>(dialog, "ComboBox_tb_txl")->currentData().toString(),
              server.url(QStringLiteral("/alice/contacts/")).toString());
}

TEST_F(SyncWindowTest, AStartWithAWrongKeptPasswordAsksNothing)
{
    seedContact(s(u"张三"), QStringLiteral("139"));
    seedAccount();
    keepPassword(QStringLiteral("wrong"));
    const auto refused = startAndWaitForTheFirstSync();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 401);
    // The refusal at a start leaves the controller waiting and the menu item marked. A prompt here
    // would interrupt a user who had asked for nothing.
    EXPECT_TRUE(controller().needsPassword());
    EXPECT_TRUE(effects.passwordPrompts.isEmpty());
    EXPECT_EQ(menuItem(books::MemoBook)->text(), s(u"同步（需要密码）…"));
    // "立即同步" asks, and the sync goes on.
    effects.passwordAnswers = {test::RadicaleServer::password()};
    // The true marks a sync the user asked for, and that one may prompt.
    controller().syncNow(true);
    const auto synced = waitForSync();
    ASSERT_TRUE(synced && synced->ok()) << (synced ? synced->failure.toStdString() : "no sync");
    EXPECT_EQ(effects.passwordPrompts.size(), 1);
    EXPECT_FALSE(controller().needsPassword());
    EXPECT_EQ(menuItem(books::MemoBook)->text(), s(u"同步…"));
}

TEST_F(SyncWindowTest, AServerChangeToTheRecordShownAtTheStartArrivesAtTheFirstSync)
{
    ASSERT_NO_FATAL_FAILURE(startSyncedWithKeptPassword());
    // The phone's change comes after this card was synced, so the next start has one change to
    // receive.
    ASSERT_EQ(cardsOnServer().size(), 1u);
    const QString path = pathOfFirstCard();
    ASSERT_EQ(phoneChangesTheMobile(path), 201);

    // The next start shows 张三 on the address book's page, and nothing opens it for change.
    stopAndReopenFile();
    setting(s(u"活动窗口"), books::ContactBook);
    const auto first = startAndWaitForTheFirstSync();
    // Showing a record must not open it for editing, or the sync would hold the phone's change
    // back as it does for a record being edited.
    EXPECT_EQ(contacts().state(), store::TableCursor::State::Browse);
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(first->received, 1);
    EXPECT_FALSE(first->held);
    // Read without moving the cursor: the record on show has taken the new number.
    EXPECT_EQ(contacts().value(s(u"手机")).toString(), QStringLiteral("186"));
    // A change that came from the server is not the user's own and gives them nothing to undo.
    EXPECT_FALSE(window->book(books::ContactBook).history().canUndo());
}

TEST_F(SyncWindowTest, TheUserMayTrustTheCertificateOfTheirOwnServer)
{
    // A home server with a certificate of its own, which asks for another password.
    test::SelfSignedServer home;
    ASSERT_TRUE(home.isListening());
    // Kept to check that the question shows the fingerprint of this very certificate.
    const QString fingerprint = home.fingerprint();

    start();
    tools::SyncDialog* dialog = openDialog();
    in<QLineEdit>(dialog, "Edit_tb_fwq")->setText(home.url().toString());
    in<QLineEdit>(dialog, "Edit_tb_yh")->setText(test::RadicaleServer::user());
    // Wrong on purpose: a 401 can come only from a server that was reached, so it proves that the
    // connection went ahead once the certificate was accepted.
    in<QLineEdit>(dialog, "Edit_tb_mm")->setText(QStringLiteral("wrong"));
    effects.chooseAnswers = {0}; // "信任这个证书"
    QTest::mouseClick(in<QPushButton>(dialog, "Button_tb_cz"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !effects.errors.isEmpty(); }, 20000));
    // One question is enough for the whole search; accepting the certificate must not lead to a
    // second.
    ASSERT_EQ(effects.questions.size(), 1);
    EXPECT_TRUE(effects.questions.front().contains(fingerprint)) << effects.questions.front().toStdString();
    EXPECT_TRUE(effects.questions.front().endsWith(s(u" / 信任这个证书 / 取消")))
        << effects.questions.front().toStdString();
    // Trusted, the search reached the server, which refused the password.
    EXPECT_TRUE(effects.errors.front().contains(QStringLiteral("401"))) << effects.errors.front().toStdString();
}
