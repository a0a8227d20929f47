/*
 * Drives the real main window and its dialogs with simulated clicks and keys, then compares the
 * visible windows, the messages recorded in effects and the stored data with what is expected.
 * AccessTest supplies the steps that find dialogs and boxes by object name; PasswordFileTest adds
 * ways to open the data file under a chosen key. A typical case prepares the file, calls start,
 * works a dialog and lets closed dialogs be deleted before the next lookup. Cases that start the
 * program again drop the window first and queue the answers to the questions that the start will
 * ask.
 */
#include "access/AccessDialogs.h"
#include "access/AccountDialogs.h"
#include "access/LoginDialog.h"
#include "access/PasswordDigest.h"
#include "store/engine/DbError.h"
#include "store/file/Compaction.h"
#include "store/file/Backups.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The real main window on a data file whose account has the password "secret" (or none), with the
// login dialog created as the program creates it.
class AccessTest : public test::ProgramFixture {
protected:
    // The user row has to be in the file before startUp, which loads it for the login dialog. An
    // empty password is stored as the digest of the empty text, not as an empty column. A failed
    // ASSERT_TRUE leaves only this function; the calling test goes on without a login dialog.
    void start(const QString& password)
    {
        db->exec(QStringLiteral("UPDATE 用户表 SET 用户=?, 密码=?"), {s(u"老王"), access::passwordDigest(password)});
        ASSERT_TRUE(startUp());
        // The pointer is not kept: tests look the dialog up by object name, and with an empty
        // password they expect to find none.
        new access::LoginDialog(effects, *window, data.user());
        settle();
    }

    // Lets closed dialogs free themselves.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Gives null when no visible top-level window has the name, and also when the one found is not
    // a T, since qobject_cast then yields null.
    template <class T = QDialog> T* shown(const QString& name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return qobject_cast<T*>(widget);
        }
        return nullptr;
    }

    // A missing child is recorded as a failure with its name, but the test is not stopped and the
    // caller gets null.
    template <class T> T* part(QWidget* dialog, const char* name)
    {
        T* control = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }

    // Replaces what the box holds; an empty text just leaves it empty. Keys are simulated only
    // when the Latin-1 and UTF-8 bytes agree, which is true of pure ASCII. The round trip through
    // Latin-1 alone would let é pass, but its bytes are E9 in one and C3 A9 in the other, so it is
    // inserted whole.
    void typeInto(QWidget* dialog, const char* box, const QString& text)
    {
        auto* edit = part<QLineEdit>(dialog, box);
        edit->clear();
        // Characters beyond ASCII come as an input method gives them: a whole text at once.
        if (QString::fromLatin1(text.toLatin1()) == text && text.toLatin1() == text.toUtf8())
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }

    // If the click closes the dialog, settle deletes it before this returns. Pointers to it or its
    // boxes are then invalid, so a reopened dialog must be looked up again.
    void press(QWidget* dialog, const char* button)
    {
        QTest::mouseClick(part<QPushButton>(dialog, button), Qt::LeftButton);
        settle();
    }

    void clickTopButton(const char* name)
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        settle();
    }

    // Reads through a second connection, so the answer comes from the file and not from the
    // program's cursor. It works only while the file is under the test key; the case using it gets
    // its password from start, which writes the digest alone.
    QString storedUser()
    {
        store::Database check(dataFile(), test::testKey());
        store::Statement user = check.prepare(QStringLiteral("SELECT 用户 FROM 用户表"));
        user.step();
        return user.text(0);
    }
};

// Minimising goes through effects, which only counts it, so the window still reports itself
// visible after the lock button is pressed.
TEST_F(AccessTest, NoPasswordShowsTheMainWindowAtOnceAndTheLockOnlyMinimises)
{
    start(QString());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("Form_dl")));
    clickTopButton("Button_lk");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("Form_dl")));
    EXPECT_EQ(effects.minimizeCount, 1);
}

// Left alone, a window with a password locks itself as "离开" does; one without has nothing to lock.
TEST_F(AccessTest, AWindowWithAPasswordLocksItselfWhenLeftAlone)
{
    for (const QString& password : {QStringLiteral("secret"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        start(password);
        // Only the round with a password has a login to pass; the other finds the window open
        // already.
        if (QDialog* login = shown(QStringLiteral("Form_dl"))) {
            typeInto(login, "Edit_mm", password);
            press(login, "Button_dl");
        }
        ASSERT_TRUE(window->isVisible());
        qint64 now = 0;
        // The clock refers to the local variable now, so the window must be gone before this round
        // ends; the reset below sees to that.
        window->idleLock().setClock([&now] { return now; });
        window->idleLock().setIdleLimit(10);
        // The limit is in minutes and the clock in milliseconds: 10 minutes are 600000. Reaching
        // the limit exactly is enough to lock.
        now = 10 * 60 * 1000;
        window->idleLock().check();
        settle();
        EXPECT_EQ(window->isVisible(), password.isEmpty());
        EXPECT_EQ(shown(QStringLiteral("Form_dl")) != nullptr, !password.isEmpty());
        // The round with a password leaves a login dialog open, which has to go along with the
        // window. The file is then reopened so that the next start can write its user row through
        // db.
        window.reset();
        access::deleteOpenLoginDialogs();
        stopAndReopenFile();
    }
}

TEST_F(AccessTest, LoginAsksForThePasswordAndCountsWrongOnes)
{
    start(QStringLiteral("secret"));
    EXPECT_FALSE(window->isVisible());
    QDialog* login = shown(QStringLiteral("Form_dl"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->windowTitle(), s(u"登录"));
    EXPECT_EQ(part<QLineEdit>(login, "Edit_yhm")->text(), s(u"老王"));
    EXPECT_TRUE(part<QLineEdit>(login, "Edit_yhm")->isReadOnly());
    EXPECT_EQ(part<QLineEdit>(login, "Edit_mm")->maxLength(), 20);
    EXPECT_EQ(part<QLineEdit>(login, "Edit_mm")->echoMode(), QLineEdit::Password);

    // Wrong passwords 1 to 8: the contact message follows the 4th and the 8th.
    QStringList expected;
    for (int attempt = 1; attempt <= 8; ++attempt) {
        // The first attempt is an empty box, the other seven differ from the password only in the
        // case of one letter.
        typeInto(login, "Edit_mm", attempt == 1 ? QString() : QStringLiteral("Secret"));
        press(login, "Button_dl");
        expected << s(u"密码错误,请重新输入!");
        if (attempt % 4 == 0)
            expected << s(u"如果重试仍无法进入系统,请联系作者!");
        // The whole history is compared each time, so an extra or early message shows at once: 5
        // texts after attempt 4, 10 after attempt 8.
        EXPECT_EQ(effects.informations, expected) << attempt;
        EXPECT_TRUE(part<QLineEdit>(login, "Edit_mm")->text().isEmpty());
    }
    EXPECT_FALSE(window->isVisible());

    // Enter in the password box logs in.
    auto* box = part<QLineEdit>(login, "Edit_mm");
    // The last refusal emptied the box, so the keys can go in without clearing it first.
    QTest::keyClicks(box, QStringLiteral("secret"));
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("Form_dl")));
}

TEST_F(AccessTest, LockHidesTheWindowBehindAFreshDialogThatCountsFromNothing)
{
    start(QStringLiteral("secret"));
    QDialog* login = shown(QStringLiteral("Form_dl"));
    // Three presses on an empty box are three wrong passwords, one short of the contact message.
    for (int attempt = 0; attempt < 3; ++attempt)
        press(login, "Button_dl");
    typeInto(login, "Edit_mm", QStringLiteral("secret"));
    press(login, "Button_dl");
    ASSERT_TRUE(window->isVisible());

    clickTopButton("Button_lk");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(effects.minimizeCount, 1);
    // The first dialog was deleted after the successful login, so the old pointer must be replaced
    // before use.
    login = shown(QStringLiteral("Form_dl"));
    ASSERT_TRUE(login);
    effects.informations.clear();
    press(login, "Button_dl"); // a fourth wrong password overall, the first of this dialog
    // A count carried over from the first dialog would reach 4 here and add the contact message as
    // a second text.
    EXPECT_EQ(effects.informations, QStringList{s(u"密码错误,请重新输入!")});
    typeInto(login, "Edit_mm", QStringLiteral("secret"));
    press(login, "Button_dl");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AccessTest, TheLockSavesWhatWasTypedSoThatCancelLosesNothing)
{
    start(QString());
    store::TableCursor& memo = data.book(0).records;
    memo.insert();
    memo.setValue(s(u"标题"), s(u"锁前输入"));
    // Taken before the resize: if the lock stored the view too, the file would hold the new width
    // at the end.
    const QVariant storedWidth = data.settings().value(QStringLiteral("width"));
    window->resize(700, 500);
    {
        // A password set elsewhere makes the lock ask for it.
        data.user().edit();
        data.user().setValue(access::kPasswordColumn, access::passwordDigest(QStringLiteral("pw")));
        data.user().post();
    }
    clickTopButton("Button_lk");
    QDialog* login = shown(QStringLiteral("Form_dl"));
    ASSERT_TRUE(login);
    // The memo was never posted by the test, so Browse shows that the lock itself posted the
    // pending insert.
    EXPECT_EQ(memo.state(), store::TableCursor::State::Browse);
    QTest::keyClick(part<QLineEdit>(login, "Edit_mm"), Qt::Key_Escape);
    // Escape at the login ends the program. The exit code is only recorded, so the test can go on
    // and look at the file.
    EXPECT_EQ(effects.terminatedWith, 0);

    // Started again: the memo is there; the view was not saved, only the books.
    stopAndReopenFile();
    store::Statement saved = db->prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 标题=?"));
    saved.bind(1, s(u"锁前输入"));
    ASSERT_TRUE(saved.step());
    EXPECT_EQ(saved.integer(0), 1);
    store::Statement width = db->prepare(QStringLiteral("SELECT width FROM 初始化"));
    ASSERT_TRUE(width.step());
    EXPECT_EQ(width.integer(0), storedWidth.toLongLong());
}

TEST_F(AccessTest, ARefusedSaveShowsTheErrorAndDoesNotLock)
{
    // The trigger makes each insert into 备忘录 fail with this text. The password update below goes
    // to another table and still succeeds.
    db->exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 备忘录 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    start(QString());
    // Without a password the lock would show no dialog anyway, and its absence at the end would
    // prove nothing.
    data.user().edit();
    data.user().setValue(access::kPasswordColumn, access::passwordDigest(QStringLiteral("pw")));
    data.user().post();
    store::TableCursor& memo = data.book(0).records;
    memo.insert();
    memo.setValue(s(u"标题"), s(u"存不进去"));

    clickTopButton("Button_lk");
    EXPECT_EQ(effects.errors, QStringList{s(u"磁盘已满")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("Form_dl")));
    // The cursor stays in Insert with its title, so the typed text is kept and can be posted
    // again.
    EXPECT_EQ(memo.state(), store::TableCursor::State::Insert);
    EXPECT_EQ(memo.text(s(u"标题")), s(u"存不进去"));
}

TEST_F(AccessTest, ChangePasswordChecksInOrderAndStoresTheNewDigest)
{
    start(QString());
    clickTopButton("Button_mm");
    QDialog* dialog = shown(QStringLiteral("Form_xgmm"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), s(u"修改密码"));
    EXPECT_EQ(dialog->focusWidget(), part<QLineEdit>(dialog, "Edit_jmm"));

    // A wrong current password is reported first, and only its box is emptied.
    typeInto(dialog, "Edit_jmm", QStringLiteral("wrong"));
    typeInto(dialog, "Edit_xmm", QStringLiteral("a"));
    typeInto(dialog, "Edit_qrxmm", QStringLiteral("b"));
    press(dialog, "Button_dl");
    // The new passwords "a" and "b" differ as well, yet only one message appears: checking stops
    // at the current password.
    EXPECT_EQ(effects.informations, QStringList{s(u"密码错误,请重新输入!")});
    EXPECT_TRUE(part<QLineEdit>(dialog, "Edit_jmm")->text().isEmpty());
    EXPECT_EQ(part<QLineEdit>(dialog, "Edit_xmm")->text(), QStringLiteral("a"));

    // New passwords that differ by case or a trailing blank do not match; both boxes are emptied.
    for (const auto& [first, second] : {std::pair{QStringLiteral("Pass"), QStringLiteral("pass")},
                                        std::pair{QStringLiteral("pass"), QStringLiteral("pass ")}}) {
        effects.informations.clear();
        // The stored password is still the empty one, so an empty box is the correct current
        // password and the check reaches the new pair.
        typeInto(dialog, "Edit_jmm", QString());
        typeInto(dialog, "Edit_xmm", first);
        typeInto(dialog, "Edit_qrxmm", second);
        press(dialog, "Button_dl");
        EXPECT_EQ(effects.informations, QStringList{s(u"您两次输入的新密码不匹配,请重新输入!")});
        EXPECT_TRUE(part<QLineEdit>(dialog, "Edit_xmm")->text().isEmpty());
        EXPECT_TRUE(part<QLineEdit>(dialog, "Edit_qrxmm")->text().isEmpty());
    }

    effects.informations.clear();
    // The current password box is still empty from the loop, which is still correct, so only the
    // two new boxes need text.
    typeInto(dialog, "Edit_xmm", QStringLiteral("new pw"));
    typeInto(dialog, "Edit_qrxmm", QStringLiteral("new pw"));
    press(dialog, "Button_dl");
    EXPECT_EQ(effects.informations, QStringList{s(u"修改密码成功!")});
    EXPECT_FALSE(shown(QStringLiteral("Form_xgmm")));
    EXPECT_EQ(data.user().text(access::kPasswordColumn), access::passwordDigest(QStringLiteral("new pw")));

    // An empty new password typed twice removes the password again.
    clickTopButton("Button_mm");
    dialog = shown(QStringLiteral("Form_xgmm"));
    // Only the current password is typed; the reopened dialog's other two boxes are empty and
    // therefore match.
    typeInto(dialog, "Edit_jmm", QStringLiteral("new pw"));
    press(dialog, "Button_dl");
    EXPECT_EQ(data.user().text(access::kPasswordColumn), access::passwordDigest(QString()));
    clickTopButton("Button_lk");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AccessTest, ChangeUserNameStoresItExactlyAndTheNextLoginShowsIt)
{
    start(QStringLiteral("secret"));
    QDialog* login = shown(QStringLiteral("Form_dl"));
    typeInto(login, "Edit_mm", QStringLiteral("secret"));
    press(login, "Button_dl");

    // The first name has blanks at both ends and inside, which must not be trimmed or joined; the
    // empty name must be accepted too.
    for (const QString& name : {QStringLiteral("  新 名字 "), QString()}) {
        clickTopButton("Button_yh");
        QDialog* dialog = shown(QStringLiteral("Form_xgyhm"));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->focusWidget(), part<QLineEdit>(dialog, "Edit_xyhm"));
        // ClickFocus keeps the old name's box out of the Tab order while a click can still reach
        // it.
        EXPECT_EQ(part<QLineEdit>(dialog, "Edit_jyhm")->focusPolicy(), Qt::ClickFocus);
        part<QLineEdit>(dialog, "Edit_xyhm")->setText(name);
        // A refused password leaves the dialog open with the new name in its box, so the second
        // try needs only the password.
        typeInto(dialog, "Edit_jmm", QStringLiteral("nope"));
        press(dialog, "Button_dl");
        EXPECT_EQ(effects.informations.last(), s(u"密码错误,请重新输入!"));
        typeInto(dialog, "Edit_jmm", QStringLiteral("secret"));
        press(dialog, "Button_dl");
        EXPECT_EQ(effects.informations.last(), s(u"修改用户名成功!"));
        EXPECT_EQ(storedUser(), name);
    }
    clickTopButton("Button_lk");
    login = shown(QStringLiteral("Form_dl"));
    ASSERT_TRUE(login);
    EXPECT_EQ(part<QLineEdit>(login, "Edit_yhm")->text(), QString());

    // Esc closes an account dialog without a change.
    typeInto(login, "Edit_mm", QStringLiteral("secret"));
    press(login, "Button_dl");
    clickTopButton("Button_yh");
    QDialog* dialog = shown(QStringLiteral("Form_xgyhm"));
    part<QLineEdit>(dialog, "Edit_xyhm")->setText(QStringLiteral("x"));
    QTest::keyClick(part<QLineEdit>(dialog, "Edit_xyhm"), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("Form_xgyhm")));
    // The empty name comes from the last round of the loop, so "x" was not stored.
    EXPECT_EQ(storedUser(), QString());
}

} // namespace

namespace {

// The password keys the data file itself; without it the file is noise.
class PasswordFileTest : public AccessTest {
protected:
    // Follows the program's rule for the file's key: its own key when there is no password,
    // otherwise one derived from the password's UTF-8 bytes. The iteration count must be the
    // program's, or the right password would look wrong here.
    static store::FileKey keyOf(const QString& password)
    {
        return password.isEmpty() ? test::testKey()
                                  : store::FileKey(password.toUtf8(), store::FileKey::kPasswordKeyIterations);
    }

    // The memos the file holds, read through a connection of its own; -1 when the key does not open it.
    qint64 memosUnder(const store::FileKey& key)
    {
        // Opening and reading both belong inside the try, since a wrong key may show only when the
        // first page is read.
        try {
            store::Database check(dataFile(), key);
            store::Statement count = check.prepare(QStringLiteral("SELECT count(*) FROM 备忘录"));
            count.step();
            return count.integer(0);
        } catch (const store::DbError& error) {
            // Only NotADatabase counts as a wrong key. Another cause also returns -1 but fails the
            // test, so a locked or unreadable file cannot pass for one under a different key.
            EXPECT_EQ(error.cause(), store::DbError::Cause::NotADatabase) << error.message().toStdString();
            return -1;
        }
    }

    // Goes through the dialog, so the file itself is rekeyed, whereas start writes only the
    // digest. The outcome is left to the caller, which lets the failing case use this too.
    void changePassword(const QString& from, const QString& to)
    {
        clickTopButton("Button_mm");
        QDialog* dialog = shown(QStringLiteral("Form_xgmm"));
        ASSERT_TRUE(dialog);
        typeInto(dialog, "Edit_jmm", from);
        typeInto(dialog, "Edit_xmm", to);
        typeInto(dialog, "Edit_qrxmm", to);
        press(dialog, "Button_dl");
    }

    // Call this before start, because the rows go in through db behind the program's cursors.
    // Three memos tell the seeded file from a new one, which gives 0, and from one the key does
    // not open, which gives -1.
    void seedMemos()
    {
        for (const char16_t* title : {u"甲", u"乙", u"丙"})
            db->exec(
                QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, '', 1, 0)"),
                {s(title)});
    }
};

TEST_F(PasswordFileTest, SettingChangingAndRemovingThePasswordRekeysTheFile)
{
    seedMemos();
    start(QString());
    // Each change begins with the password the one before it set. Together they cover program key
    // to password, password to password, and password back to program key.
    const std::vector<std::pair<QString, QString>> changes = {{QString(), s(u"第一个密码")},
                                                              {s(u"第一个密码"), QStringLiteral("second")},
                                                              {QStringLiteral("second"), QString()}};
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(to.toStdString());
        effects.informations.clear();
        changePassword(from, to);
        EXPECT_EQ(effects.informations, QStringList{s(u"修改密码成功!")});
        EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(memosUnder(keyOf(to)), 3);
        // The old key must fail as well: a file that was never rekeyed would still open with it.
        EXPECT_EQ(memosUnder(keyOf(from)), -1);
        EXPECT_EQ(session.isPasswordKeyed(), !to.isEmpty());
        EXPECT_EQ(data.user().text(access::kPasswordColumn), access::passwordDigest(to));
        // The running program still reads its memos after the key has changed beneath it.
        EXPECT_EQ(data.book(0).records.recordCount(), 3);
    }
}

TEST_F(PasswordFileTest, AFailedRekeyKeepsTheOldKeyAndTheOldPassword)
{
    seedMemos();
    start(QString());
    // Changing the password runs through the compaction steps, so this hook can stop it at
    // PutInPlace while the other steps run as usual.
    session.setCompactionCheckpoint([](store::CompactionStep step) {
        if (step == store::CompactionStep::PutInPlace)
            throw store::DbError(QStringLiteral("磁盘已满"));
    });
    changePassword(QString(), QStringLiteral("pw"));
    EXPECT_FALSE(effects.informations.contains(s(u"修改密码成功!")));
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"磁盘已满"))) << effects.errors.front().toStdString();
    // The file's key, the session's flag and the stored digest must stay in agreement. If the
    // digest alone moved on, it would name a password that does not open the file.
    EXPECT_EQ(memosUnder(test::testKey()), 3);
    EXPECT_FALSE(session.isPasswordKeyed());
    EXPECT_EQ(data.user().text(access::kPasswordColumn), access::passwordDigest(QString()));
    EXPECT_TRUE(shown(QStringLiteral("Form_xgmm"))); // the user may try again
}

// The file cannot be read before the password: the login comes first, with the name last used on
// this machine; each password is tried as the file's key.
TEST_F(PasswordFileTest, AStartOnAPasswordFileOpensItWithTheTypedPassword)
{
    seedMemos();
    start(QString());
    changePassword(QString(), QStringLiteral("pw"));
    ASSERT_TRUE(session.isPasswordKeyed());
    window.reset();
    effects.informations.clear();

    // Four refusals, the empty answer among them, and then the right password. The fourth also
    // brings the contact message.
    loginAnswers = {QStringLiteral("wrong"), QStringLiteral("x"), QString(), QStringLiteral("y"), QStringLiteral("pw")};
    ASSERT_TRUE(startUp());
    // One name for five answers: the login is shown once and stays through the refusals.
    EXPECT_EQ(loginNamesShown, QStringList{s(u"老王")});
    const QString refused = s(u"密码错误，或这不是本程序的数据文件");
    // The count takes whole entries only, so the contact message is an entry of its own after the
    // four refusals.
    EXPECT_EQ(effects.informations.count(refused), 4);
    EXPECT_TRUE(effects.informations.last().contains(s(u"如果重试仍无法进入系统,请联系作者!")))
        << effects.informations.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(session.isPasswordKeyed());
    EXPECT_EQ(data.book(0).records.recordCount(), 3);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PasswordFileTest, CancelAtTheLoginEndsTheStartWithTheFileUntouched)
{
    seedMemos();
    start(QString());
    changePassword(QString(), QStringLiteral("pw"));
    window.reset();
    // Read after the window is gone, so that anything written while it closes is already included.
    const QByteArray before = test::readAll(dataFile());

    // No login answer is queued, which acts as a cancel.
    EXPECT_FALSE(startUp());
    EXPECT_TRUE(endedByUser);
    EXPECT_EQ(loginNamesShown.size(), 1);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    // Comparing bytes is stricter than counting memos: even a changed header would show.
    EXPECT_EQ(test::readAll(dataFile()), before);
}

// A copy keeps the key it was made under: one made under an older password asks for that
// password, and the file has it again once the copy is back.
TEST_F(PasswordFileTest, ACopyUnderAnOldPasswordIsRestoredWithThatPassword)
{
    seedMemos();
    start(QString());
    changePassword(QString(), QStringLiteral("old"));
    session.backUpNow();
    // Keeps the copy and the save that follows from sharing one instant.
    QThread::msleep(20);
    changePassword(QStringLiteral("old"), QStringLiteral("new"));
    ASSERT_EQ(memosUnder(keyOf(QStringLiteral("new"))), 3);

    // The signal is emitted directly in place of a real right-click; its handler provides the menu
    // looked up next.
    Q_EMIT window->findChild<QPushButton*>(QStringLiteral("Button_ys"))->customContextMenuRequested(QPoint(5, 5));
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenu_ys"));
    ASSERT_TRUE(menu);
    // An open popup would grab the mouse clicks sent later, and the action can be triggered
    // without it.
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("N_bfhf"))->trigger();
    auto* list = window->findChild<QTableWidget*>(QStringLiteral("ListView_bf"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rowCount(), 1);
    list->selectRow(0);
    auto* restore = window->findChild<QPushButton*>(QStringLiteral("Button_hf"));

    effects.informations.clear();
    // One wrong answer ends this attempt: a message follows, not a second prompt, so the button
    // must be clicked again.
    effects.passwordAnswers = {QStringLiteral("wrong")};
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(effects.passwordPrompts, QStringList{s(u"该备份使用旧密码加密，请输入当时的密码")});
    EXPECT_EQ(effects.informations, QStringList{s(u"密码错误,请重新输入!")});
    EXPECT_EQ(memosUnder(keyOf(QStringLiteral("new"))), 3); // nothing restored

    effects.passwordAnswers = {QStringLiteral("old")};
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_FALSE(effects.confirmations.isEmpty());
    EXPECT_TRUE(effects.confirmations.last().contains(s(u"恢复以后，数据文件的密码是这份备份当时的密码。")))
        << effects.confirmations.last().toStdString();
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    // The key comes back with the file: the old password opens it, the newer one no longer does,
    // and the digest in the restored user row agrees.
    EXPECT_EQ(memosUnder(keyOf(QStringLiteral("old"))), 3);
    EXPECT_EQ(memosUnder(keyOf(QStringLiteral("new"))), -1);
    EXPECT_TRUE(session.isPasswordKeyed());
    EXPECT_EQ(data.user().text(access::kPasswordColumn), access::passwordDigest(QStringLiteral("old")));
    // The file as it was, under the newer password, is a copy now: two of them.
    EXPECT_EQ(list->rowCount(), 2);
}

// A damaged file under a password refuses the password like any other; when the password opens a
// copy made under the same key, the damage is said and the copy offered.
TEST_F(PasswordFileTest, ADamagedFileUnderAPasswordOffersTheCopyThePasswordOpens)
{
    seedMemos();
    start(QString());
    changePassword(QString(), QStringLiteral("pw"));
    session.backUpNow();
    window.reset();
    QByteArray bytes = test::readAll(dataFile());
    // The salt in front is left alone, so it still matches the copy's. The rest of the first 4096
    // bytes become a pattern that no key opens; at i = 100 the product 700 is cut to the byte 188.
    for (int i = store::FileKey::kSaltSize; i < 4096; ++i)
        bytes[i] = char(i * 7);
    test::writeAll(dataFile(), bytes);

    // One answer is enough: the damaged file refuses it, but the copy opens with it.
    loginAnswers = {QStringLiteral("pw")};
    effects.confirmAnswers = {true};
    ASSERT_TRUE(startUp()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(effects.confirmations.size(), 1);
    EXPECT_TRUE(effects.confirmations.front().contains(s(u"已损坏"))) << effects.confirmations.front().toStdString();
    EXPECT_EQ(data.book(0).records.recordCount(), 3);
    EXPECT_EQ(memosUnder(keyOf(QStringLiteral("pw"))), 3);
}

// A data file gone while its copies are under a password: the start says so and asks for the
// password; the copy it opens is offered, and "取消" makes a new file as a first start does.
TEST_F(PasswordFileTest, AMissingFileWithCopiesUnderAPasswordAsksForIt)
{
    seedMemos();
    start(QString());
    changePassword(QString(), QStringLiteral("pw"));
    session.backUpNow();
    window.reset();
    // This connection must be closed before the file is removed, as some platforms refuse to
    // delete an open file.
    db.reset();
    ASSERT_TRUE(QFile::remove(dataFile()));

    // These answer the prompts about the copies; the login has its own queue below. The wrong one
    // makes the prompt come back with a different text.
    effects.passwordAnswers = {QStringLiteral("wrong"), QStringLiteral("pw")};
    effects.confirmAnswers = {true};
    loginAnswers = {QStringLiteral("pw")};
    ASSERT_TRUE(startUp()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(effects.passwordPrompts.size(), 2);
    EXPECT_TRUE(effects.passwordPrompts[0].contains(s(u"找不到数据文件"))) << effects.passwordPrompts[0].toStdString();
    EXPECT_TRUE(effects.passwordPrompts[1].contains(s(u"密码错误"))) << effects.passwordPrompts[1].toStdString();
    EXPECT_EQ(effects.confirmations.size(), 1);
    EXPECT_EQ(data.book(0).records.recordCount(), 3);
    EXPECT_EQ(memosUnder(keyOf(QStringLiteral("pw"))), 3);
    window.reset();

    // "取消": a new, empty file under the program's key; the copies stay.
    ASSERT_TRUE(QFile::remove(dataFile()));
    effects.passwordPrompts.clear();
    // With no answer queued the prompt counts as cancelled, and it is not repeated.
    effects.passwordAnswers.clear();
    ASSERT_TRUE(startUp()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(effects.passwordPrompts.size(), 1);
    // Zero means that the program's key opened an empty file; -1 would mean that it did not open.
    EXPECT_EQ(memosUnder(keyOf(QString())), 0);
    EXPECT_FALSE(store::backups::copiesOf(dataFile()).isEmpty());
}

} // namespace
