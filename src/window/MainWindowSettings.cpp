// The main window's settings: the save-all at closing, the restore at start-up, the three view
// options and the dated caption.
#include "window/MainWindow.h"
#include "window/InputMethodCheck.h"

#include "tools/SyncController.h"

#include "session/FilePreferences.h"
#include "window/WindowPlacement.h"
#include "books/Book.h"
#include "books/BookPage.h"
#include "books/BookSearch.h"
#include "ui/Guarded.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

namespace jnh::app {

namespace {

constexpr QSize kMinimumOuterSize(498, 309);

QString column(const books::BookSpec& book, const char16_t* suffix)
{
    return books::settingsColumn(book, suffix);
}

} // namespace

QString datedCaption(const QDate& today)
{
    static const QString weekdays = QStringLiteral("日一二三四五六");
    return QStringLiteral("锦囊盒 ") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 星期")
        + weekdays[today.dayOfWeek() % 7];
}

void MainWindow::saveBooks()
{
    // A new row that nothing was typed into is dropped, not saved as a record nobody made.
    for (int i = 0; i < books::kBookCount; ++i)
        data_.book(i).records.endEdit();
}

void MainWindow::saveAll()
{
    // The view of every book is kept, so each must be there.
    data_.readAllBooks();
    saveBooks();
    store::TableCursor& settings = data_.settings();
    if (data_.database()->isReadOnly()) {
        // The view cannot be kept in a file that cannot be written; nothing typed is lost by that.
        settings.cancel();
        return;
    }
    settings.edit();
    const QRect outer = frameGeometry();
    settings.setValue(QStringLiteral("left"), outer.x());
    settings.setValue(QStringLiteral("top"), outer.y());
    settings.setValue(QStringLiteral("width"), outer.width());
    settings.setValue(QStringLiteral("height"), outer.height());
    settings.setValue(QStringLiteral("活动窗口"), Page->currentIndex());
    settings.setValue(QStringLiteral("通讯录活动窗口"), contactPages()->currentIndex());
    for (int i = 0; i < books::kBookCount; ++i) {
        const books::BookSpec& spec = books::bookSpecs()[std::size_t(i)];
        settings.setValue(column(spec, u"指针"), data_.book(i).records.recNo() - 1);
        FilePreferences::setCurrentRecordKey(session_.path(), i, data_.book(i).records.currentKey());
        settings.setValue(column(spec, u"索引"), books::sortToStored(data_.book(i).records.sortText()));
    }
    // The same post writes what the group, search-field and search-text controls put there.
    settings.post();
    keepFirstPage();
}

void MainWindow::keepFirstPage()
{
    const int tab = Page->currentIndex();
    // A start shows the group's view: a page of a search's view would not be the one shown.
    if (tab < 0 || tab >= books::kBookCount || !books_[std::size_t(tab)]->showsGroupChoice()) {
        FilePreferences::forgetFirstPage(session_.path());
        return;
    }
    const store::TableCursor& records = data_.book(tab).records;
    FilePreferences::setFirstPage(
        session_.path(),
        firstPageAround(records, tab, data_.settings().text(column(books::bookSpecs()[std::size_t(tab)], u"索引"))));
}

void MainWindow::restoreSettings()
{
    store::TableCursor& settings = data_.settings();
    const auto integer = [&settings](const QString& name) { return settings.integer(name); };

    // Geometry, as stored: the outer bounds, fitted to the screens there are now. The frame comes
    // off the client size once the window manager has framed the window.
    const QRect outer = fitToScreens(QRect(integer(QStringLiteral("left")), integer(QStringLiteral("top")),
                                           integer(QStringLiteral("width")), integer(QStringLiteral("height"))));
    restoredOuterSize_ = outer.size();
    move(outer.topLeft());
    resize(outer.size() - (frameGeometry().size() - size()));
    fitRestoredSizeToFrame();

    // Tabs: an index outside the tabs there are changes nothing.
    const int tab = integer(QStringLiteral("活动窗口"));
    if (tab >= 0 && tab < Page->count())
        Page->setCurrentIndex(tab);
    const int contactPage = integer(QStringLiteral("通讯录活动窗口"));
    if (contactPage >= 0 && contactPage < contactPages()->count())
        contactPages()->setCurrentIndex(contactPage);

    // The options go through their own handlers when the stored state differs from the box.
    const bool wrap = settings.boolean(QStringLiteral("自动换行"));
    if (CheckBox_zdhh->isChecked() != wrap) {
        CheckBox_zdhh->setChecked(wrap);
        applyWordWrapOption();
    } else {
        applyWordWrap(wrap);
    }
    const bool onTop = settings.boolean(QStringLiteral("最前面"));
    if (CheckBox_qm->isChecked() != onTop) {
        CheckBox_qm->setChecked(onTop);
        applyStayOnTopOption();
    }

    textFont_.restore([&settings](const QString& name) { return settings.value(name); });
    applyTextFont();

    // A book still being read behind the window gets its view when it is there.
    for (int i = 0; i < books::kBookCount; ++i) {
        if (data_.isBookRead(i))
            restoreBookView(i);
    }
    // A page shown for a book still being read: a read that fails is said, as at the book's tab.
    ui::guarded(effects_, this, [this] {
        if (const FirstPage* page = data_.firstPageShown())
            restoreFirstPageView(*page);
        if (isVisible())
            waitForBookUnderFirstPage();
    });
}

void MainWindow::restoreBookView(int book)
{
    restoreBookView(book, data_.settings().integer(column(books::bookSpecs()[std::size_t(book)], u"指针")));
    // The record itself where this machine kept it and it is still there; else the row.
    if (const std::optional<qint64> key = FilePreferences::currentRecordKey(session_.path(), book))
        data_.book(book).records.moveToKey(*key);
}

void MainWindow::restoreBookView(int book, int pointer)
{
    books_[std::size_t(book)]->restoreSort();
    books_[std::size_t(book)]->groupChoice();
    store::TableCursor& records = data_.book(book).records;
    records.first();
    records.moveBy(pointer);
}

void MainWindow::restoreFirstPageView(const FirstPage& page)
{
    restoreBookView(page.book, page.current);
    const store::TableCursor& records = data_.book(page.book).records;
    if (records.filterText() != page.filterText || records.recNo() != page.current + 1)
        data_.readBook(page.book);
}

void MainWindow::waitForBookUnderFirstPage()
{
    if (const FirstPage* page = data_.firstPageShown())
        data_.readBook(page->book);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!fileCheckStarted_) {
        fileCheckStarted_ = true; // once, at the first showing
        session_.startFileCheck();
        session_.purgeBinsBehind();
        QTimer::singleShot(0, this, [this] { tellOfRecoveryFiles(); });
        QTimer::singleShot(0, this, [this] { ui::guarded(effects_, this, [this] { sync_->start(); }); });
        QTimer::singleShot(0, this, [this] {
            const QString note = missingInputMethodNote(QProcessEnvironment::systemEnvironment(),
                                                        inputContextPluginFolders());
            if (!note.isEmpty())
                effects_.showTip(this, note);
        });
    }
    // After the window has been painted: a reminder pops up beside it, not before it, and a first
    // page gives way to its book.
    QTimer::singleShot(0, this, [this] { ui::guarded(effects_, this, [this] { waitForBookUnderFirstPage(); }); });
    QTimer::singleShot(0, reminders_, &Reminders::remindIfOwed);
    setMinimumSize(kMinimumOuterSize - (frameGeometry().size() - size()));
    QTimer::singleShot(0, this, [this] { fitRestoredSizeToFrame(); });
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fitRestoredSizeToFrame();
}

void MainWindow::fitRestoredSizeToFrame()
{
    // Sizes are outer sizes (frame included). The window manager frames the window some time after
    // it is shown (a move of the client follows); only then is the frame known and taken off the
    // client size, so that what is stored at closing is exactly what was restored.
    const QSize frame = frameGeometry().size() - size();
    if (!isVisible() || frame.isEmpty())
        return;
    setMinimumSize(kMinimumOuterSize - frame);
    if (restoredOuterSize_.isEmpty())
        return;
    const QSize client = restoredOuterSize_ - frame;
    restoredOuterSize_ = QSize();
    resize(client);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QString caption = datedCaption(effects_.today());
    if (data_.isOpen() && data_.database()->isReadOnly())
        caption += QStringLiteral(" 只读");
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

QTabWidget* MainWindow::contactPages() const
{
    return pages_[books::ContactBook]->contactPages;
}

QList<QPlainTextEdit*> MainWindow::largeTextFields() const
{
    QList<QPlainTextEdit*> fields;
    for (const books::BookPage* page : pages_)
        fields << page->largeTextFields();
    return fields;
}

void MainWindow::applyWordWrap(bool wrap)
{
    for (QPlainTextEdit* field : largeTextFields()) {
        field->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        field->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }
}

void MainWindow::applyTextFont()
{
    for (QPlainTextEdit* field : largeTextFields()) {
        field->setFont(textFont_.font);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text,
                         textFont_.windowTextColour ? QWidget::palette().color(QPalette::WindowText)
                                                    : textFont_.colour);
        field->setPalette(palette);
    }
}

void MainWindow::postSettings(const std::function<void(store::TableCursor&)>& write)
{
    store::TableCursor& settings = data_.settings();
    settings.edit();
    write(settings);
    settings.post();
}

void MainWindow::refuseOptionChangeWhenReadOnly(QCheckBox* box)
{
    if (!data_.database()->isReadOnly())
        return;
    if (box)
        box->setChecked(!box->isChecked()); // the click is undone: the option stays as it is
    store::requireWritable(*data_.database());
}

void MainWindow::applyWordWrapOption()
{
    const bool wrap = CheckBox_zdhh->isChecked();
    applyWordWrap(wrap);
    postSettings([wrap](store::TableCursor& settings) { settings.setValue(QStringLiteral("自动换行"), wrap); });
}

void MainWindow::applyStayOnTopOption()
{
    const bool onTop = CheckBox_qm->isChecked();
    const bool wasVisible = isVisible();
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop); // hides the window; show it again where it was
    if (wasVisible) {
        setGeometry(place);
        show();
    }
    postSettings([onTop](store::TableCursor& settings) { settings.setValue(QStringLiteral("最前面"), onTop); });
}

void MainWindow::chooseTextFont()
{
    const std::optional<QFont> font = effects_.chooseFont(this, textFont_.font);
    if (!font)
        return;
    // Qt's font dialog has no colour; the colour is asked for beside it (cancelled: kept).
    const QColor current = textFont_.windowTextColour ? palette().color(QPalette::WindowText) : textFont_.colour;
    textFont_.choose(*font, effects_.chooseColor(this, current));
    applyTextFont();
    postSettings([this](store::TableCursor& settings) {
        for (const TextFont::Column& column : textFont_.columns())
            settings.setValue(column.name, column.value);
    });
}

} // namespace jnh::app
