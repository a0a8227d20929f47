#include "window/MainWindow.h"

#include "window/IdleLockDialog.h"

#include "window/BookTabs.h"
#include "session/DataFilePath.h"
#include "window/MainWindowLayout.h"
#include "window/Preferences.h"
#include "access/AccountDialogs.h"
#include "access/LoginDialog.h"
#include "access/AccessDialogs.h"
#include "about/AboutDialog.h"
#include "books/Book.h"
#include "books/BookPage.h"
#include "books/BookSpec.h"
#include "contacts/ContactTools.h"
#include "groups/GroupDialog.h"
#include "tools/ExchangeTools.h"
#include "tools/HistoryTools.h"
#include "tools/SyncController.h"
#include "tools/GridMenu.h"
#include "tools/KnowledgeTools.h"
#include "tools/SiteTools.h"
#include "store/engine/DbError.h"
#include "ui/DBGrid.h"
#include "ui/Guarded.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace jnh::app {

namespace {

struct TopButton {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* hint;
};

constexpr std::array<TopButton, 8> kTopButtons = {{
    {u"Button_fz", u"分组", u"设置分组"},
    {u"Button_zt", u"字体", u"设置字体"},
    {u"Button_ys", u"压缩", u"压缩数据文件"},
    {u"Button_yh", u"用户", u"修改用户名"},
    {u"Button_mm", u"密码", u"修改密码"},
    {u"Button_lk", u"离开", u"马上回来"},
    {u"Button_gy", u"关于", u"关于锦囊盒"},
    {u"Button_tch", u"退出", u"退出系统"},
}};
constexpr std::size_t kGroupButton = 0;
constexpr std::size_t kFontButton = 1;
constexpr std::size_t kCompactButton = 2;
constexpr std::size_t kUserButton = 3;
constexpr std::size_t kPasswordButton = 4;
constexpr std::size_t kLockButton = 5;
constexpr std::size_t kAboutButton = 6;
constexpr std::size_t kQuitButton = 7;

// Client size of the design window (outer 965 x 736 with the frame taken off).
constexpr QSize kDesignClientSize(957, 702);
constexpr QPoint kDesignPosition(241, 94);

} // namespace

MainWindow::MainWindow(ui::Effects& effects, DataFileSession& session, QWidget* parent)
    : QWidget(parent), effects_(effects), session_(session), data_(session.data())
{
    setObjectName(QStringLiteral("Form_jnh"));
    setWindowTitle(QStringLiteral("锦囊盒"));
    buildPages();
    buildTopRow();
    buildHiddenCommands();
    move(kDesignPosition);
    resize(kDesignClientSize);
    // A file replaced (compacted, restored) and opened again: the view comes back on it.
    connect(&session_, &DataFileSession::reopened, this, &MainWindow::restoreSettings);
    connect(&session_, &DataFileSession::replacedByCopy, this, [this] {
        for (const auto& book : books_)
            book->history().clear();
    });
    connect(&session_, &DataFileSession::busyChanged, this, &MainWindow::showBusy);
    ui::connectGuarded(&session_, &DataFileSession::bookRead, this, effects_, [this](int book) {
        restoreBookView(book);
        reminders_->remindIfOwed();
    });
    ui::connectGuarded(&session_, &DataFileSession::damageFound, this, effects_,
                       [this](const QString& damage) { fileCheckFound(damage); });
    // With a password set, the window locks itself as "离开" does when left alone, or when the
    // desktop locks or the machine goes to sleep.
    idleLock_ = new IdleLock(this);
    idleLock_->setIdleLimit(Preferences::idleLockMinutes());
    idleLock_->listenTo(QDBusConnection::systemBus());
    ui::connectGuarded(idleLock_, &IdleLock::lockDue, this, effects_, [this] {
        if (isVisible() && data_.isOpen() && !access::isAccountPassword(data_.user(), QString()))
            lock();
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildPages()
{
    Page = new BookTabs(this);
    Page->setObjectName(QStringLiteral("Page"));
    Page->setFocusPolicy(Qt::NoFocus);
    Page->tabBar()->setFocusPolicy(Qt::NoFocus);
    // A book still being read behind the window is waited for before its tab shows: a click waits
    // before the tab changes, any other way of changing it (a reminder's record) right after.
    // A read that failed is said once, when the tab has changed.
    connect(Page->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index < books::kBookCount)
            data_.waitForBook(index);
    });
    // A first page shown at the start waits for its book once the window is there.
    ui::connectGuarded(Page, &QTabWidget::currentChanged, this, effects_, [this](int index) {
        const FirstPage* firstPage = data_.firstPageShown();
        if (index >= 0 && index < books::kBookCount && !(firstPage && firstPage->book == index))
            data_.readBook(index);
    });
    for (int i = 0; i < books::kBookCount; ++i) {
        const books::BookSpec& spec = books::bookSpecs()[std::size_t(i)];
        auto* page = new books::BookPage(spec, data_.book(i), data_.settings(), effects_);
        Page->addTab(page, spec.caption);
        pages_[std::size_t(i)] = page;
        books_[std::size_t(i)] = std::make_unique<books::Book>(*page, data_.book(i), data_.settings(), effects_);
    }
    // Owned by the contact page, whose labels and memos it works with.
    new contacts::ContactTools(*pages_[books::ContactBook], data_.book(books::ContactBook).records, effects_);
    new tools::KnowledgeTools(*books_[books::KnowledgeBook], effects_);
    new tools::SiteTools(*books_[books::SiteBook], effects_);

    reminders_ = new Reminders(*this, data_, effects_, [this](int book, qint64 key) {
        ui::guarded(effects_, this, [&] { showRecord(book, key); });
    });
    // Every grid's menu brings records in and takes them out; the knowledge and site grids' column
    // menus are their whole grids' (one column each).
    sync_ = new tools::SyncController(data_, session_, *books_[books::ContactBook], *books_[books::MemoBook], effects_,
                                      *this);
    const std::array<const char*, books::kBookCount> menuNames = {"PopupMenu_bwl", "PopupMenu_txl",
                                                                  "PopupMenu_khbdshchbt", "PopupMenu_wzhshc"};
    for (int i = 0; i < books::kBookCount; ++i) {
        ui::DBGrid* grid = pages_[std::size_t(i)]->grid;
        const QString name = QString::fromLatin1(menuNames[std::size_t(i)]);
        QMenu* menu = grid->findChild<QMenu*>(name);
        if (!menu)
            menu = tools::attachGridMenu(grid, name);
        new tools::ExchangeTools(*books_[std::size_t(i)], *menu, effects_);
        new tools::HistoryTools(*books_[std::size_t(i)], *menu, effects_);
        if (i == books::ContactBook || i == books::MemoBook)
            sync_->addMenuItem(*menu);
        if (i == books::ContactBook) {
            connect(tools::addMenuItem(menu, QStringLiteral("menu_shrtx"), QStringLiteral("生日提醒…")),
                    &QAction::triggered, reminders_, &Reminders::open);
        }
    }
}

void MainWindow::showRecord(int book, qint64 key)
{
    data_.readBook(book);
    Page->setCurrentIndex(book);
    books::BookPage& page = *pages_[std::size_t(book)];
    if (!books_[std::size_t(book)]->showRecord(key))
        effects_.showInformation(this, QStringLiteral("这条记录已经不在了。"));
    raise();
    activateWindow();
    page.grid->setFocus();
}

void MainWindow::buildHiddenCommands()
{
    // The hidden menu's keyboard commands: Ctrl+S saves the book on the active tab.
    auto* save = new QAction(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("menu_bc"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    ui::connectGuarded(save, &QAction::triggered, this, effects_, [this] { saveActiveBook(); });
    addAction(save);
    // The books from the keyboard, since their tabs take no focus: Alt+1 … Alt+4, and Ctrl+PgUp or
    // Ctrl+PgDn for the book before or after; each waits for its book as a click on its tab does.
    const auto showBook = [this](int index) {
        data_.waitForBook(index);
        Page->setCurrentIndex(index);
    };
    const auto addCommand = [this](const QString& name, const QString& text, const QKeySequence& key,
                                   std::function<void()> work) {
        auto* command = new QAction(text, this);
        command->setObjectName(name);
        command->setShortcut(key);
        command->setShortcutContext(Qt::WindowShortcut);
        ui::connectGuarded(command, &QAction::triggered, this, effects_, std::move(work));
        addAction(command);
    };
    for (int i = 0; i < books::kBookCount; ++i) {
        const QString caption = books::bookSpecs()[std::size_t(i)].caption;
        const QKeySequence key(Qt::ALT | Qt::Key(Qt::Key_1 + i));
        addCommand(QStringLiteral("menu_book%1").arg(i + 1), caption, key, [showBook, i] { showBook(i); });
        Page->setTabToolTip(i,
                            QStringLiteral("%1（%2；Ctrl+PgUp、Ctrl+PgDn 换到前后一本）")
                                .arg(caption, key.toString(QKeySequence::NativeText)));
    }
    addCommand(QStringLiteral("menu_book_before"), QStringLiteral("前一本"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
               [this, showBook] { showBook((Page->currentIndex() + books::kBookCount - 1) % books::kBookCount); });
    addCommand(QStringLiteral("menu_book_after"), QStringLiteral("后一本"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
               [this, showBook] { showBook((Page->currentIndex() + 1) % books::kBookCount); });
    // Ctrl+A is taken and does nothing anywhere in the window, text boxes included.
    qApp->installEventFilter(this);
}

void MainWindow::lock()
{
    // The lock: what is pending in the books is saved first, since the login dialog's "取消" ends the
    // program at once; a refused save leaves the window open. Only the right password brings it back.
    saveBooks();
    // The windows beside this one that show records (the reminders, the 三节律 chart) go with it.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible() && !dialog->isModal())
            dialog->hide();
    }
    hide();
    auto* login = new access::LoginDialog(effects_, *this, data_.user());
    if (!login->closedAtCreation())
        login->raise();
    effects_.minimize(login->closedAtCreation() ? static_cast<QWidget*>(this) : login);
}

void MainWindow::openGroupDialog()
{
    const int tab = Page->currentIndex();
    if (tab < 0 || tab >= books::kBookCount)
        return;
    books::Book& book = *books_[std::size_t(tab)];
    store::TableCursor& groups = data_.groupDialogTable();
    groups.close();
    groups.setTableName(book.spec().groupTable);
    groups.open();
    auto* dialog = new groups::GroupDialog(effects_, groups, *this);
    // The book's group lists follow the dialog's changes when it closes, however it closes.
    ui::connectGuarded(dialog, &QDialog::finished, this, effects_, [&book] { book.reloadGroups(); });
    dialog->open();
}

void MainWindow::saveActiveBook()
{
    const int tab = Page->currentIndex();
    if (tab >= 0 && tab < books::kBookCount)
        books_[std::size_t(tab)]->save();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier && widget && widget->window() == this) {
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::buildTopRow()
{
    CheckBox_zdhh = new QCheckBox(QStringLiteral("自动换行"), this);
    CheckBox_zdhh->setObjectName(QStringLiteral("CheckBox_zdhh"));
    CheckBox_qm = new QCheckBox(QStringLiteral("最前面"), this);
    CheckBox_qm->setObjectName(QStringLiteral("CheckBox_qm"));
    CheckBox_qm->setToolTip(QStringLiteral("使窗口保持在最前面"));

    QWidget* previous = CheckBox_qm;
    setTabOrder(CheckBox_zdhh, CheckBox_qm);
    for (std::size_t i = 0; i < kTopButtons.size(); ++i) {
        auto* button = new QPushButton(QString::fromUtf16(kTopButtons[i].caption), this);
        button->setObjectName(QString::fromUtf16(kTopButtons[i].name));
        button->setToolTip(QString::fromUtf16(kTopButtons[i].hint));
        button->setAutoDefault(false);
        setTabOrder(previous, button);
        previous = button;
        topButtons_[i] = button;
    }
    connect(topButtons_[kQuitButton], &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(topButtons_[kCompactButton], &QPushButton::clicked, this, effects_, [this] { compact(); });
    // The copies of the data file are kept beside compaction: a right-click on its button.
    auto* backupMenu = new QMenu(this);
    backupMenu->setObjectName(QStringLiteral("PopupMenu_ys"));
    QAction* backupItem = backupMenu->addAction(QStringLiteral("备份与恢复…"));
    backupItem->setObjectName(QStringLiteral("N_bfhf"));
    ui::connectGuarded(backupItem, &QAction::triggered, this, effects_, [this] { showBackupDialog(); });
    topButtons_[kCompactButton]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(topButtons_[kCompactButton], &QWidget::customContextMenuRequested, this,
            [this, backupMenu](QPoint at) { backupMenu->popup(topButtons_[kCompactButton]->mapToGlobal(at)); });
    connect(topButtons_[kAboutButton], &QPushButton::clicked, this,
            [this] { (new about::AboutDialog(effects_, about::builtInMakerContacts(), *this))->open(); });
    ui::connectGuarded(topButtons_[kGroupButton], &QPushButton::clicked, this, effects_, [this] { openGroupDialog(); });
    ui::connectGuarded(CheckBox_zdhh, &QCheckBox::clicked, this, effects_, [this] {
        refuseOptionChangeWhenReadOnly(CheckBox_zdhh);
        applyWordWrapOption();
    });
    ui::connectGuarded(CheckBox_qm, &QCheckBox::clicked, this, effects_, [this] {
        refuseOptionChangeWhenReadOnly(CheckBox_qm);
        applyStayOnTopOption();
    });
    ui::connectGuarded(topButtons_[kFontButton], &QPushButton::clicked, this, effects_, [this] {
        refuseOptionChangeWhenReadOnly(nullptr);
        chooseTextFont();
    });
    ui::connectGuarded(topButtons_[kLockButton], &QPushButton::clicked, this, effects_, [this] { lock(); });
    // The minutes after which the window leaves by itself: a right-click on "离开".
    auto* lockMenu = new QMenu(this);
    lockMenu->setObjectName(QStringLiteral("PopupMenu_lk"));
    QAction* idleItem = lockMenu->addAction(QStringLiteral("自动离开时间…"));
    idleItem->setObjectName(QStringLiteral("N_zdlk"));
    connect(idleItem, &QAction::triggered, this, [this] {
        (new IdleLockDialog(*this, Preferences::idleLockMinutes(), [this](int minutes) {
            Preferences::setIdleLockMinutes(minutes);
            idleLock_->setIdleLimit(minutes);
        }))->open();
    });
    topButtons_[kLockButton]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(topButtons_[kLockButton], &QWidget::customContextMenuRequested, this,
            [this, lockMenu](QPoint at) { lockMenu->popup(topButtons_[kLockButton]->mapToGlobal(at)); });
    connect(topButtons_[kPasswordButton], &QPushButton::clicked, this, [this] {
        (new access::ChangePasswordDialog(effects_, data_.user(), this, [this](const QString& password) {
            changePassword(password);
        }))->open();
    });
    connect(topButtons_[kUserButton], &QPushButton::clicked, this,
            [this] { (new access::ChangeUserNameDialog(effects_, data_.user(), this))->open(); });
}

void MainWindow::startUp()
{
    session_.open();
    restoreSettings();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (session_.isBusy()) {
        // The window closes once the file is whole again and open.
        event->ignore();
        return;
    }
    if (!data_.isOpen()) {
        event->accept();
        return;
    }
    try {
        saveAll();
    } catch (const std::exception& error) {
        // A save that fails keeps the window open with its data, so nothing typed is lost, unless
        // the user, told what would be lost, chooses to close all the same (a full disk must not
        // hold the window open for ever).
        if (!effects_.confirm(this, closeWithoutSavingQuestion(ui::errorText(error)))) {
            event->ignore();
            return;
        }
    }
    // What changed goes to the server, for a few seconds at most; the rest goes next time.
    sync_->syncAtClose();
    backUpIfSaved();
    event->accept();
}

QString MainWindow::closeWithoutSavingQuestion(const QString& error) const
{
    QStringList lost;
    for (int i = 0; i < books::kBookCount; ++i) {
        const store::TableCursor& records = data_.book(i).records;
        if (records.isEditing() && records.isModified())
            lost << QStringLiteral("·“%1”中正在编辑、尚未保存的记录").arg(books::bookSpecs()[std::size_t(i)].caption);
    }
    lost << QStringLiteral("·这次的窗口位置、页签、排序、当前记录和搜索设置");
    return error + QStringLiteral("\n\n保存失败。仍要关闭而不保存吗？以下内容将丢失：\n") + lost.join(QLatin1Char('\n'))
        + QStringLiteral("\n\n选“取消”则窗口保持打开，可以再试。");
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void MainWindow::layOut()
{
    const TopRowGeometry g = topRowGeometry(width(), height());
    Page->setGeometry(g.page);
    CheckBox_zdhh->setVisible(g.checkBoxesVisible);
    CheckBox_qm->setVisible(g.checkBoxesVisible);
    CheckBox_zdhh->setGeometry(g.wordWrapBox);
    CheckBox_qm->setGeometry(g.stayOnTopBox);
    for (std::size_t i = 0; i < topButtons_.size(); ++i) {
        topButtons_[i]->setGeometry(g.buttons[i]);
        topButtons_[i]->raise();
    }
    CheckBox_zdhh->raise();
    CheckBox_qm->raise();
    for (books::BookPage* page : pages_)
        page->layoutFor(width(), height());
}

} // namespace jnh::app
