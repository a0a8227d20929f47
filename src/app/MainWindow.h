#pragma once

#include "app/MainData.h"
#include "app/TextFont.h"
#include "store/file/Compaction.h"
#include "ui/Effects.h"

#include <QWidget>

#include <array>
#include <functional>
#include <future>
#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace jnh::books {
class Book;
class BookPage;
}

namespace jnh::app {

// The caption: "锦囊盒 yyyy-mm-dd 星期X".
QString datedCaption(const QDate& today);

// The main window: the four book tabs and the top row of options and commands.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The data outlive the window: the window reads and writes them, the entry owns them.
    MainWindow(ui::Effects& effects, MainData& data, QString executablePath, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: finds the data file beside the executable (making it at the first start), opens it
    // and activates every table. Throws on failure. Running it again reopens everything.
    void startUp();

    MainData& data() { return data_; }
    const TextFont& textFont() const { return textFont_; }

    // Writes the window's place, tabs, record pointers and sorts to the settings record, after
    // saving what is pending in the books. Run when the window closes.
    void saveAll();
    // Saves what is pending in the four books (the first step of saveAll).
    void saveBooks();
    books::Book& book(int index) const { return *books_[std::size_t(index)]; }
    const QString& dataFilePath() const { return dataFilePath_; }
    // A copy of the data file now, after saving what is pending (the dialog's "立即备份").
    void backUpNow();
    // Puts a copy in the data file's place: what is pending saved, the current file kept as a copy
    // first, the chosen one put in place, and the start-up run again on it.
    void restoreCopy(const store::backups::Copy& copy);
    // The whole file's check (the engine's quick check) runs behind the window once it is first shown;
    // damage found is reported and the newest sound copy offered. A test may stand in for the check.
    void setFileCheck(std::function<QString(const QString& dataPath)> check) { fileCheck_ = std::move(check); }
    // Runs before each step of the file's compaction; a test makes a step fail through it.
    void setCompactionCheckpoint(std::function<void(store::CompactionStep)> checkpoint)
    {
        compactionCheckpoint_ = std::move(checkpoint);
    }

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
    void showBackupDialog();
    // At closing, and before a compaction: a copy when anything was saved since the last one.
    void backUpIfSaved();
    // Runs work on a thread of its own while the window stays painted, takes no input and shows that
    // it is busy; rethrows what the work threw.
    void runWhileBusy(const std::function<void()>& work);
    // Closes the data, lets `work` replace the data file (given each book's records) while the window
    // stays painted, and runs the start-up again on whatever file is then in place, so the user goes
    // on where they were; the work's failure is rethrown after.
    void replaceDataFile(const std::function<void(const QList<store::backups::BookCount>&)>& work);
    void startFileCheck();
    void fileCheckFound(const QString& damage, int openedAs);
    QString closeWithoutSavingQuestion(const QString& error) const;

    ui::Effects& effects_;
    QString executablePath_;
    TextFont textFont_ = TextFont::designFont();
    QSize restoredOuterSize_; // set at start-up, until the window's frame is known
    QString dataFilePath_;
    MainData& data_;
    std::function<void(store::CompactionStep)> compactionCheckpoint_;
    bool busy_ = false; // compacting, backing up or restoring: the window waits to close

    QTabWidget* Page = nullptr;
    QCheckBox* CheckBox_zdhh = nullptr;
    QCheckBox* CheckBox_qm = nullptr;
    // 分组, 字体, 压缩, 用户, 密码, 离开, 关于, 退出
    std::array<QPushButton*, 8> topButtons_{};
    std::array<books::BookPage*, books::kBookCount> pages_{};
    std::array<std::unique_ptr<books::Book>, books::kBookCount> books_;
    std::function<QString(const QString&)> fileCheck_;
    int opened_ = 0; // start-ups run: a file reopened after compaction or restore is another file
    // Last: the check is waited for before anything else of the window goes.
    std::future<void> fileCheckRun_;
};

} // namespace jnh::app
