#pragma once

#include "session/DataFileSession.h"
#include "window/IdleLock.h"
#include "window/Reminders.h"
#include "window/TextFont.h"
#include "ui/Effects.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace jnh::books {
class Book;
class BookPage;
} // namespace jnh::books

namespace jnh::tools {
class SyncController;
}

namespace jnh::app {

// The caption: "锦囊盒 yyyy-mm-dd 星期X".
QString datedCaption(const QDate& today);

// The main window: the four book tabs and the top row of options and commands.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The session and its data outlive the window: the window asks it and reacts to what it reports.
    MainWindow(ui::Effects& effects, DataFileSession& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: opens the data file (making it at the first start) and restores the view. Throws on
    // failure.
    void startUp();

    MainData& data() { return data_; }
    DataFileSession& session() { return session_; }
    const TextFont& textFont() const { return textFont_; }

    // Writes the window's place, tabs, record pointers and sorts to the settings record, after
    // saving what is pending in the books. Run when the window closes and before the file is replaced.
    void saveAll();
    // Saves what is pending in the four books (the first step of saveAll).
    void saveBooks();
    // The closing save when the desktop session ends: nothing is asked, what a refused save could not
    // keep is written beside the data file (and told of at the next start); then `then` runs. A
    // compaction or restore under way ends first.
    void saveAtSessionEnd(const std::function<void()>& then);
    books::Book& book(int index) const { return *books_[std::size_t(index)]; }
    // Locks the window by itself when a password is set.
    IdleLock& idleLock() { return *idleLock_; }
    Reminders& reminders() { return *reminders_; }
    // The sync of the address book and the memo book with the user's CardDAV/CalDAV server.
    tools::SyncController& sync() { return *sync_; }
    // Brings a book's record into view: its tab, the search cleared, 全部 where its group is not the
    // chosen one, the record current and the grid focused.
    void showRecord(int book, qint64 key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildTopRow();
    void buildPages();
    void layOut();
    void buildHiddenCommands();
    void saveActiveBook();
    void restoreSettings();
    // The stored sort, group, search and current record of one book; the pointer may be given.
    void restoreBookView(int book);
    void restoreBookView(int book, int pointer);
    // The page a start shows of a book still being read: its view, at the page's own pointer. A page
    // whose view is not what the group choice now gives waits for its book at once.
    void restoreFirstPageView(const FirstPage& page);
    // The page shown is no book to work on: input waits, under the wait cursor, until its book is
    // read and shown in its place.
    void waitForBookUnderFirstPage();
    // Kept at closing for the next start: the page around the pointer of the active book.
    void keepFirstPage();
    void fitRestoredSizeToFrame();
    QList<QPlainTextEdit*> largeTextFields() const;
    void applyWordWrap(bool wrap);
    void applyTextFont();
    // A user's change of an option to a file that cannot be written is refused before it applies.
    void refuseOptionChangeWhenReadOnly(QCheckBox* box);
    void applyWordWrapOption();
    void applyStayOnTopOption();
    void chooseTextFont();
    void postSettings(const std::function<void(store::TableCursor&)>& write);
    QTabWidget* contactPages() const;
    void lock();
    void openGroupDialog();
    void compact();
    // Encrypts the file under the password (the empty one: the program's key), everything saved first.
    void changePassword(const QString& password);
    void showBackupDialog();
    // At closing: a copy when anything was saved since the last one; a failure is said and closing goes on.
    void backUpIfSaved();
    void showBusy(bool busy);
    void fileCheckFound(const QString& damage);
    // Tells of what a failed save at the last session end kept beside the data file.
    void tellOfRecoveryFiles();
    // The records being edited, field by field, for a recovery file.
    QString unsavedText() const;
    QString closeWithoutSavingQuestion(const QString& error) const;

    ui::Effects& effects_;
    TextFont textFont_ = TextFont::designFont();
    bool fileCheckStarted_ = false;
    QSize restoredOuterSize_; // set at start-up, until the window's frame is known
    DataFileSession& session_;
    MainData& data_;
    IdleLock* idleLock_ = nullptr;
    Reminders* reminders_ = nullptr;
    tools::SyncController* sync_ = nullptr;

    QTabWidget* Page = nullptr;
    QCheckBox* CheckBox_zdhh = nullptr;
    QCheckBox* CheckBox_qm = nullptr;
    // 分组, 字体, 压缩, 用户, 密码, 离开, 关于, 退出
    std::array<QPushButton*, 8> topButtons_{};
    std::array<books::BookPage*, books::kBookCount> pages_{};
    std::array<std::unique_ptr<books::Book>, books::kBookCount> books_;
};

} // namespace jnh::app
