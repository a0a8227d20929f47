// What a screen reader is told of every window the program opens, through Qt's accessibility
// interfaces on the offscreen platform, and what the keyboard reaches.
#include "access/AccessDialogs.h"
#include "access/LoginDialog.h"
#include "access/PasswordDigest.h"
#include "books/BookSpec.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/Accessibility.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"
#include "ui/LinkLabel.h"
#include "window/DesktopEffects.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace jnh;
using jnh::test::s;

namespace {

// A control a screen reader reaches and names: not a window itself, nor a cell or an entry, which
// their view says.
bool isControl(QAccessible::Role role)
{
    // The roles to leave out are listed, not those to check, so a control with a role not named
    // here is still asked for its name.
    switch (role) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::Cell:
    case QAccessible::Row:
    case QAccessible::RowHeader:
    case QAccessible::ColumnHeader:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
        return false;
    default:
        return true;
    }
}

// Tells which control a problem is about: its object name, or its class name when it has none. An
// interface without an object behind it gives an empty string.
QString nameOf(const QAccessibleInterface* iface)
{
    const QObject* object = iface->object();
    const QString name = object ? object->objectName() : QString();
    return name.isEmpty() && object ? QString::fromLatin1(object->metaObject()->className()) : name;
}

// What a screen reader would find wanting in a window: a control it can reach with no name, a
// one-line box said to be many lines, a label that works as a tool with no key in its field.
QStringList problemsOf(QWidget* window)
{
    // Two passes fill this list: a walk down the accessibility tree from the window, then a look
    // at the labels that carry a tool.
    QStringList problems;
    // A std::function, because the lambda calls itself for the children and needs a name to do so.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        // Hidden controls too: a screen reader lists a page's controls before the page shows.
        const QAccessible::State state = iface->state();
        const QAccessible::Role role = iface->role();
        // A name of blanks alone counts as no name.
        if (state.focusable && isControl(role) && iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << QStringLiteral("%1 (role %2) has no name").arg(nameOf(iface)).arg(int(role));
        if (const auto* memo = qobject_cast<const ui::DBMemo*>(iface->object());
            memo && memo->isOneLine() && state.multiLine)
            problems << QStringLiteral("%1 is one line but said to be many").arg(nameOf(iface));
        // The cells of a grid and the entries of a list are the view's to read.
        if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree
            || role == QAccessible::ComboBox)
            return;
        // child() may give null for an index below childCount(), so each one is checked before
        // going down.
        for (int i = 0; i < iface->childCount(); ++i) {
            if (QAccessibleInterface* child = iface->child(i))
                walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(window));
    // Unlike the walk, this pass skips what is hidden within the window, such as the labels on a
    // tab page that is not current. A caller who wants them all has to turn to each page and ask
    // again.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const auto* link = label->findChild<ui::LinkLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (!label->isVisibleTo(window) || !link)
            continue;
        // The tool goes by the link's own name for it, or by the label's tooltip when the link has
        // none. That same text must be among the actions looked for below.
        const QString tool = link->fieldTool().isEmpty() ? label->toolTip() : link->fieldTool();
        // The keyboard gets to a tool through the field the label belongs to; a label without a
        // buddy has to take the focus itself.
        QWidget* reached = label->buddy() ? label->buddy() : label;
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(reached)->actionInterface();
        if (!actions || !actions->actionNames().contains(tool) || reached->focusPolicy() == Qt::NoFocus)
            problems << QStringLiteral("%1 (%2) is reached by no key").arg(label->objectName(), tool);
    }
    return problems;
}

class ScreenReaderTest : public test::ProgramFixture {
protected:
    // The tab widget whose index is the book's number, as in books::ContactBook.
    QTabWidget* books() const { return window->findChild<QTabWidget*>(QStringLiteral("Page")); }

    // The window named `name` that `open` shows (modal or not) is checked and then closed.
    QStringList problemsOfWindowShownBy(const QString& name, const std::function<void()>& open)
    {
        QStringList problems;
        // Set once the window has been found. It ends the wait below and keeps later ticks of the
        // timer from checking a second window.
        bool checked = false;
        const auto checkShown = [&] {
            if (checked)
                return;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() != name || !top->isVisible())
                    continue;
                // Set before the window is closed, so a tick that comes during the closing does
                // nothing.
                checked = true;
                problems = problemsOf(top);
                // reject() also ends the event loop of a dialog run with exec(), so that open()
                // can return.
                if (auto* dialog = qobject_cast<QDialog*>(top))
                    dialog->reject();
                else
                    top->close();
                return;
            }
        };
        // The timer must run before open() is called: a modal window does not return from open()
        // until it is closed, and only a tick inside its own event loop can check and close it.
        // For a window that is not modal the ticks come during the wait after open(). If nothing
        // shows within 10 seconds, the test fails with the window's name.
        QTimer poll;
        poll.callOnTimeout(checkShown);
        poll.start(10);
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return checked; }, 10000)) << name.toStdString() << " did not show";
        return problems;
    }

    // A key as the keyboard sends it, shortcuts included; no text, which QTest cannot make for these keys.
    static void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(), modifiers);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(), modifiers);
    }

    // Gives the first action of that name in the window. Where several grids have an action of the
    // same name, the right one must be picked by its parent, as gridItem does below.
    QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ScreenReaderTest, EveryControlOfTheMainWindowIsNamedOnEveryBookAndPage)
{
    start();
    QStringList problems;
    // Each book and each inner page is made current in turn, because problemsOf() looks at
    // label-tools only where they are showing. A book without inner pages counts as one page, so
    // it is still checked once. The text before a problem names the book that was open; as the
    // walk takes in hidden controls too, the control may belong to another.
    for (int book = 0; book < books::kBookCount; ++book) {
        books()->setCurrentIndex(book);
        auto* pages = books()->currentWidget()->findChild<QTabWidget*>(QStringLiteral("PageControl_txl"));
        for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
            if (pages)
                pages->setCurrentIndex(page);
            for (const QString& problem : problemsOf(window.get()))
                problems << books()->tabText(book) + QStringLiteral(": ") + problem;
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    EXPECT_EQ(application->text(QAccessible::Name), s(u"锦囊盒"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.get())->role(), QAccessible::Window);
    // A combo is named by its label and says its entry as its value.
    books()->setCurrentIndex(books::ContactBook);
    auto* sex = window->findChild<QComboBox*>(QStringLiteral("DBComboBox_gr_xb"));
    QAccessibleInterface* sexBox = QAccessible::queryAccessibleInterface(sex);
    EXPECT_EQ(sexBox->text(QAccessible::Name), s(u"性别"));
    sex->setCurrentIndex(1);
    EXPECT_EQ(sexBox->text(QAccessible::Value), s(u"男"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(QStringLiteral("DBComboBox_txlsszd")))
                  ->text(QAccessible::Name),
              s(u"搜索范围"));
}

TEST_F(ScreenReaderTest, EveryDialogsControlsAreNamed)
{
    // Written before start(), so the program finds the contact when it opens. The record's group
    // and the group setting are both 2, and the birthday gives the birthday tools something to
    // work on.
    db->exec(s(u"INSERT INTO 通讯录 (姓名, 生日, 分组, 筛选) VALUES ('甲', '1980-05-03', 2, 0)"));
    setting(s(u"通讯录分组"), 2);
    setting(s(u"活动窗口"), 1);
    start();
    const QString cards = folder.path(QStringLiteral("phone.vcf"));
    QFile file(cards);
    // The import window needs a real file to read. It is closed before any case runs, so its bytes
    // are no longer in the buffer.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArrayLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:New\r\nEND:VCARD\r\n"));
    file.close();
    // Returns a function instead of clicking, so the button is looked up and clicked only when the
    // case is run, with the timer already going.
    const auto click = [this](const char* button) {
        return [this, button] { window->findChild<QPushButton*>(QString::fromLatin1(button))->click(); };
    };
    const auto trigger = [this](const char* item) { return [this, item] { action(item)->trigger(); }; };
    // Several grids can have an action of this name. The one wanted has a menu as its parent and
    // the current book's grid as that menu's parent, so the book has to be made current before the
    // search. If none fits, the failure names the action.
    const auto gridItem = [this](int book, const char* item) {
        return [this, book, item] {
            books()->setCurrentIndex(book);
            for (QAction* a : window->findChildren<QAction*>(QString::fromLatin1(item))) {
                if (a->parent() && a->parent()->parent() == books()->currentWidget()->findChild<ui::DBGrid*>())
                    return a->trigger();
            }
            ADD_FAILURE() << item;
        };
    };
    // Stands in for the user's choice in the file dialog, and is there for the menu_dr case.
    effects.openFileAnswers = {{cards}};
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    // The order matters for the login case: it sets a password in the user's data, which stays
    // set, so it comes last.
    const std::vector<Case> cases = {
        {"Form_fz", click("Button_fz")},
        {"Form_gy", click("Button_gy")},
        {"Form_xgmm", click("Button_mm")},
        {"Form_xgyhm", click("Button_yh")},
        {"Form_bf", trigger("N_bfhf")},
        {"Form_zdlk", trigger("N_zdlk")},
        {"Form_dc", gridItem(books::ContactBook, "menu_dc")},
        {"Form_hsz", gridItem(books::MemoBook, "menu_hsz")},
        {"Form_tb", gridItem(books::ContactBook, "menu_tb")},
        {"Form_tx", trigger("menu_shrtx")},
        {"Form_dr", gridItem(books::ContactBook, "menu_dr")},
        {"Form_sjl",
         [this] {
             books()->setCurrentIndex(books::ContactBook);
             QLabel* birthday = window->findChild<QLabel*>(QStringLiteral("Label_gr_shr"));
             // The event carries the same point twice, in the label's coordinates and in the
             // screen's, as a real right-click does.
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), birthday->mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(birthday, &event);
         }},
        {"message box",
         [this] {
             const auto box = app::makeMessageBox(window.get(), QMessageBox::Question, s(u"锦囊盒"), s(u"删除吗？"),
                                                  QMessageBox::Yes | QMessageBox::No);
             // The windows are found by object name, so the box gets the one its case is listed
             // under.
             box->setObjectName(QStringLiteral("message box"));
             // Blocks until the timer's tick rejects the box; the box is destroyed only after
             // that.
             box->exec();
         }},
        {"Form_dl",
         [this] {
             data.user().edit();
             data.user().setValue(access::kPasswordColumn, access::passwordDigest(QStringLiteral("pw")));
             data.user().post();
             new access::LoginDialog(effects, *window, data.user());
         }},
    };
    QStringList problems;
    for (const Case& c : cases) {
        // One window is checked and closed before the next is opened, and problems are gathered
        // over all cases, so one run reports them together.
        for (const QString& problem : problemsOfWindowShownBy(QString::fromLatin1(c.name), c.open))
            problems << QString::fromLatin1(c.name) + QStringLiteral(": ") + problem;
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The label-tools from their fields, the books from anywhere, and the grid's row mark in words.
TEST_F(ScreenReaderTest, TheToolsAndTheBooksAreReachedByKeys)
{
    db->exec(s(u"INSERT INTO 通讯录 (姓名, 生日, 分组, 筛选) VALUES ('甲', '1980-05-03', 2, 0)"));
    setting(s(u"通讯录分组"), 2);
    setting(s(u"活动窗口"), 1);
    start();
    auto* analysis = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo_gr_shr"));
    auto* birthday = window->findChild<ui::DBMemo*>(QStringLiteral("DBMemo_gr_shr"));
    birthday->setFocus();
    // F4 in the field does what its label's tool does: the analysis appears, with text worked out
    // for the contact's birthday.
    press(birthday, Qt::Key_F4);
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_TRUE(analysis->toPlainText().contains(s(u"体力"))) << analysis->toPlainText().toStdString();

    // The same tool as an action of the field, by the name its label gives it.
    analysis->hide();
    // The analysis was hidden just above, so seeing it again can only come from the action.
    auto* name = window->findChild<ui::DBMemo*>(QStringLiteral("DBMemo_gr_xm"));
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(name)->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(s(u"生成常用信息")));
    // Both keys are told to the screen reader, in this order.
    EXPECT_EQ(actions->keyBindingsForAction(s(u"生成常用信息")), QStringList({"F4", "Ctrl+Return"}));
    actions->doAction(s(u"生成常用信息"));
    EXPECT_TRUE(analysis->isVisible());
    name->setFocus();
    press(name, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(name)->state().multiLine);

    // The books: Alt+number, Ctrl+PgDn and Ctrl+PgUp, from a text box of a page.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        int book;
    } moves[] = {
        {Qt::Key_1, Qt::AltModifier, books::MemoBook},
        {Qt::Key_PageUp, Qt::ControlModifier, books::SiteBook},
        {Qt::Key_PageDown, Qt::ControlModifier, books::MemoBook},
        {Qt::Key_PageDown, Qt::ControlModifier, books::ContactBook},
        {Qt::Key_3, Qt::AltModifier, books::KnowledgeBook},
    };
    // The moves form a chain, each starting from the book the one before it opened. Ctrl+PgUp on
    // the first book goes round to the last, and Ctrl+PgDn from there comes back to the first.
    for (const auto& move : moves) {
        // Changing the book can leave no widget with the focus; the key then goes to the window.
        QWidget* focus = QApplication::focusWidget();
        press(focus ? focus : window.get(), move.key, move.modifier);
        EXPECT_EQ(books()->currentIndex(), move.book)
            << QKeySequence(move.key | move.modifier).toString().toStdString();
    }
    EXPECT_TRUE(books()->tabToolTip(books::ContactBook).contains(QStringLiteral("Alt+2")));

    // The row mark in words: browsing, changing, new.
    books()->setCurrentIndex(books::ContactBook);
    // The moves ended on the knowledge book, so the contact book was opened again for its grid to
    // be the one found here.
    auto* grid = books()->currentWidget()->findChild<ui::DBGrid*>();
    // The text is asked of the model for row 0, the row of the only contact put in. It is read
    // anew at each call, so the same lambda serves before and after the change.
    const auto mark = [grid] { return grid->model()->headerData(0, Qt::Vertical, Qt::AccessibleTextRole).toString(); };
    EXPECT_EQ(mark(), s(u"当前记录"));
    name->setFocus();
    // One typed letter is enough to turn the record from browsed to being changed; nothing is
    // saved in between.
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_EQ(mark(), s(u"正在修改"));
}
