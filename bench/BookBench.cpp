// The books at work on a data file of four books of 100,000 records each, driven through the real main
// window. Run: build/bin/book_bench (the first run generates the data file). Each case also reports
// the time the sqlcipher shell takes for the same rows or statements ("shell_ms") and the ratio of
// the two, and the peak resident memory of the process.
#include "sync/SecretStore.h"
#include "BookGenerator.h"
#include "SqlcipherShell.h"

#include "session/Allocator.h"
#include "session/FirstStart.h"
#include "session/FilePreferences.h"
#include "window/MainWindow.h"
#include "exchange/BookExchange.h"
#include "books/Book.h"
#include "books/BookSearch.h"
#include "books/BookSpec.h"
#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/file/Backups.h"
#include "store/file/DataFile.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"
#include "tools/ExchangeTools.h"
#include "tools/HistoryTools.h"
#include "tools/RecycleBinDialog.h"
#include "store/file/RecycleBin.h"

#include <jnh/BuildSettings.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace jnh;

namespace {

// A bare session: no secret store answers.
class NoSecretStore : public sync::SecretStore {
public:
    void read(const QString&, const QString&, std::function<void(const Answer&)> done) override { done({}); }
    void write(const QString&, const QString&, const QString&, std::function<void(bool)> done) override { done(false); }
    void remove(const QString&, const QString&) override {}
};

class SilentEffects : public ui::Effects {
public:
    sync::SecretStore& secrets() override { return secrets_; }
    void showError(QWidget*, const QString& text) override { errors << text; }
    void showInformation(QWidget*, const QString&) override {}
    bool confirm(QWidget*, const QString&) override { return true; }
    int choose(QWidget*, const QString&, const QStringList& choices) override { return int(choices.size()) - 1; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QString> askPassword(QWidget*, const QString&) override { return std::nullopt; }
    QStringList chooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return saveAnswer; }
    QString chooseFolder(QWidget*, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    QDate today() override { return QDate(2026, 12, 12); }
    QString favoritesBase() override { return {}; }
    void showTip(QWidget*, const QString&) override {}
    void minimize(QWidget*) override {}
    void terminate(int) override {}
    QStringList errors;
    QString saveAnswer;

private:
    NoSecretStore secrets_;
};

const QString& dataFile()
{
    static const QString path = bench::generatedDataFile(QStringLiteral(JNH_BENCH_DATA_DIR), QStringLiteral("books"),
                                                         bench::BookSizes{}, app::firstStartContent());
    return path;
}

QString executableFor(const QString& data)
{
    return data.chopped(4); // beside "x" the program looks for "x.dat"
}

SilentEffects& effects()
{
    static SilentEffects instance;
    return instance;
}

// One main window on the generated file, opened once for all cases but open_all.
// The session of the window the interaction cases share; kept for the whole run.
app::DataFileSession* sharedSession = nullptr;

app::MainWindow& window()
{
    static app::MainWindow* instance = [] {
        auto* session = new app::DataFileSession;
        sharedSession = session;
        session->setExecutablePath(executableFor(dataFile()));
        // Shown for the paging case: the whole-file check behind it would only blur the cases after.
        session->setFileCheck([](const QString&) { return QString(); });
        auto* w = new app::MainWindow(effects(), *session);
        w->startUp();
        session->data().readAllBooks(); // the cases work on every book
        return w;
    }();
    return *instance;
}

// Our time per iteration beside the shell's, and the peak memory of the process.
void setCounters(benchmark::State& state, double ours, double shell)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["shell_ms"] = shell;
    // Our time over the shell's; below 1 means faster than the engine's own tool.
    state.counters["ratio"] = shell > 0 ? ours / shell : 0;
    if (!effects().errors.isEmpty())
        state.SkipWithError(effects().errors.join(QLatin1Char('\n')).toStdString().c_str());
}

double millisecondsPerIteration(const benchmark::State& state, const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6 / double(state.iterations());
}

void report(benchmark::State& state, double ours, const QString& shellSql)
{
    static std::map<QString, double> shellTimes;
    if (!shellTimes.contains(shellSql))
        shellTimes[shellSql] = bench::sqlcipherShellMilliseconds(dataFile(), shellSql);
    setCounters(state, ours, shellTimes[shellSql]);
}

void report(benchmark::State& state, const QElapsedTimer& timer, const QString& shellSql)
{
    // The writes behind the views are part of the cases' work, and the shell needs the file to itself.
    if (sharedSession && sharedSession->data().isOpen())
        sharedSession->data().database()->waitForWritesBehind();
    report(state, millisecondsPerIteration(state, timer), shellSql); // ours before the shell runs
}

books::Book& contacts()
{
    return window().book(books::ContactBook);
}

void chooseGroup(const QString& name, books::Book& book = contacts())
{
    auto* combo = book.page().groupCombo;
    const int index = combo->findText(name);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

void runSearch(const QString& field, const QString& text, books::Book& book = contacts())
{
    auto* fields = book.page().searchFieldCombo;
    const int index = fields->findText(field);
    fields->setCurrentIndex(index);
    Q_EMIT fields->activated(index);
    book.page().searchBox->setText(text);
    book.search();
}

void open_all(benchmark::State& state)
{
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        app::DataFileSession session;
        session.setExecutablePath(executableFor(dataFile()));
        app::MainWindow w(effects(), session);
        w.startUp();
        session.data().readAllBooks();
        benchmark::DoNotOptimize(session.data().book(1).records.recordCount());
    }
    report(state, timer,
           QStringLiteral(
               "SELECT * FROM 用户表; SELECT * FROM 初始化; SELECT * FROM 备忘录分组; SELECT * FROM 备忘录; "
               "SELECT * FROM 通讯录分组; SELECT * FROM 通讯录; SELECT * FROM 葵花宝典分组; SELECT * FROM 葵花宝典; "
               "SELECT * FROM 网站收藏分组; SELECT * FROM 网站收藏;"));
}
BENCHMARK(open_all)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration starts a session and a window on the file beside `executable` (the session's
// `open` opens it, the window's start-up by default), shows and paints the window; the whole-file
// check behind it ends with it, outside the time. Returns milliseconds per start.
double timeStarts(benchmark::State& state, const QString& executable,
                  const std::function<void(app::DataFileSession&, app::MainWindow&)>& open = {})
{
    qint64 nanoseconds = 0; // the starts alone, as the benchmark's own time
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto session = std::make_unique<app::DataFileSession>();
        session->setExecutablePath(executable);
        auto w = std::make_unique<app::MainWindow>(effects(), *session);
        if (open)
            open(*session, *w);
        else
            w->startUp();
        w->show();
        w->repaint(); // paints at once, as the first expose does
        nanoseconds += timer.nsecsElapsed();
        state.PauseTiming();
        w.reset();
        session.reset();
        state.ResumeTiming();
    }
    return double(nanoseconds) / 1e6 / double(state.iterations());
}

// What closing the window keeps on this machine for the next start: the page around the active
// book's pointer. `keep` false: the machine keeps none (a first start here).
void keepFirstPage(bool keep)
{
    app::DataFileSession session;
    session.setExecutablePath(executableFor(dataFile()));
    if (!keep) {
        app::FilePreferences::forgetFirstPage(session.path());
        return;
    }
    app::MainWindow w(effects(), session);
    w.startUp();
    app::MainData& data = session.data();
    data.readAllBooks();
    const int book = data.settings().integer(QStringLiteral("活动窗口"));
    const QString sort = data.settings().text(books::settingsColumn(books::bookSpecs()[std::size_t(book)], u"索引"));
    app::FilePreferences::setFirstPage(session.path(), app::firstPageAround(data.book(book).records, book, sort));
}

// From nothing to the main window shown and painted on its current book, the starts alone timed.
void timeFirstPaints(benchmark::State& state, bool keptPage)
{
    keepFirstPage(keptPage);
    report(state, timeStarts(state, executableFor(dataFile())),
           QStringLiteral("SELECT * FROM 用户表; SELECT * FROM 初始化; SELECT * FROM 通讯录分组; "
                          "SELECT * FROM 通讯录 LIMIT 40;"));
}

// The page kept at the last closing is read and shown, the book read behind the window.
void first_paint(benchmark::State& state)
{
    timeFirstPaints(state, true);
}
BENCHMARK(first_paint)->Unit(benchmark::kMillisecond)->Iterations(3);

// On a machine that kept no page: the active book is read before the window.
void first_paint_no_page(benchmark::State& state)
{
    timeFirstPaints(state, false);
}
BENCHMARK(first_paint_no_page)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new data file as the first start makes it, under the password if one is given.
QString smallDataFile(const QString& name, const QString& password)
{
    static QTemporaryDir folder;
    const QString data = folder.filePath(name);
    app::DataFileSession first;
    first.setExecutablePath(executableFor(data));
    first.open();
    if (!password.isEmpty())
        first.changePassword(password);
    return data;
}

// A start on a small file, the first start's own: from nothing to the window shown and painted,
// the data file opened (three connections) and read.
void open_small(benchmark::State& state)
{
    const QString data = smallDataFile(QStringLiteral("small.dat"), QString());
    const double ours = timeStarts(state, executableFor(data));
    setCounters(state, ours,
                bench::sqlcipherShellMilliseconds(
                    data, QStringLiteral("SELECT * FROM 用户表; SELECT * FROM 初始化; SELECT * FROM 备忘录;")));
}
BENCHMARK(open_small)->Unit(benchmark::kMillisecond)->Iterations(20);

void group_choice(benchmark::State& state)
{
    window();
    bool flip = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        flip = !flip;
        chooseGroup(flip ? QStringLiteral("朋友") : QStringLiteral("同事"));
    }
    report(state, timer, QStringLiteral("SELECT * FROM 通讯录 WHERE 分组=2;"));
}
BENCHMARK(group_choice)->Unit(benchmark::kMillisecond);

QString shellCombined(bool inGroup)
{
    QStringList terms;
    for (const auto& term : books::bookSpecs()[books::ContactBook].combinedTerms)
        terms << (term.equals ? term.column + QStringLiteral("='王芳'")
                              : term.column + QStringLiteral(" LIKE '%王芳%'"));
    if (!inGroup)
        return QStringLiteral("SELECT * FROM 通讯录 WHERE %1;").arg(terms.join(QStringLiteral(" OR ")));
    return QStringLiteral("UPDATE 通讯录 SET 筛选=0 WHERE 筛选; UPDATE 通讯录 SET 筛选=1 WHERE 分组=2 AND (%1); "
                          "SELECT * FROM 通讯录;")
        .arg(terms.join(QStringLiteral(" OR ")));
}

// Searches in turn for a name and for part of a telephone number, in the group given.
void searchCase(benchmark::State& state, const QString& group, const QString& field, const QString& shellSql)
{
    window();
    chooseGroup(group);
    bool flip = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        flip = !flip;
        runSearch(field, flip ? QStringLiteral("王芳") : QStringLiteral("1391"));
    }
    report(state, timer, shellSql);
}

void search_one_column_all_groups(benchmark::State& state)
{
    searchCase(state, QStringLiteral("全部"), QStringLiteral("姓名"),
               QStringLiteral("SELECT * FROM 通讯录 WHERE 姓名 LIKE '%王芳%';"));
}
BENCHMARK(search_one_column_all_groups)->Unit(benchmark::kMillisecond);

void search_combined_all_groups(benchmark::State& state)
{
    searchCase(state, QStringLiteral("全部"), QStringLiteral("综合"), shellCombined(false));
}
BENCHMARK(search_combined_all_groups)->Unit(benchmark::kMillisecond);

void search_combined_in_group(benchmark::State& state)
{
    searchCase(state, QStringLiteral("朋友"), QStringLiteral("综合"), shellCombined(true));
}
BENCHMARK(search_combined_in_group)->Unit(benchmark::kMillisecond);

// Latin letters that spell names in pinyin, searched in turn in 姓名 and in "综合" of the whole book;
// the shell's figure is the literal search for the name they spell.
void pinyinCase(benchmark::State& state, const QString& letters)
{
    window();
    chooseGroup(QStringLiteral("全部"));
    bool flip = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        flip = !flip;
        runSearch(flip ? QStringLiteral("姓名") : QStringLiteral("综合"), letters);
    }
    report(state, timer, QStringLiteral("SELECT * FROM 通讯录 WHERE 姓名 LIKE '%王芳%';") + shellCombined(false));
}

void search_pinyin_initials(benchmark::State& state)
{
    pinyinCase(state, QStringLiteral("zs"));
}
BENCHMARK(search_pinyin_initials)->Unit(benchmark::kMillisecond);

void search_pinyin_full(benchmark::State& state)
{
    pinyinCase(state, QStringLiteral("wangfang"));
}
BENCHMARK(search_pinyin_full)->Unit(benchmark::kMillisecond);

// The same text searched in "综合" of each of the four books in turn, the whole book; the time is per search.
void search_combined_all_books(benchmark::State& state)
{
    window();
    for (int book = 0; book < books::kBookCount; ++book)
        chooseGroup(QStringLiteral("全部"), window().book(book));
    int search = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Each book sees the two texts in turn: a search for the text it shows already would do nothing.
        const bool odd = (search / books::kBookCount) % 2;
        runSearch(QStringLiteral("综合"), odd ? QStringLiteral("王芳") : QStringLiteral("北京"),
                  window().book(search % books::kBookCount));
        ++search;
    }
    QStringList shell;
    for (const books::BookSpec& spec : books::bookSpecs()) {
        QStringList terms;
        for (const auto& term : spec.combinedTerms)
            terms << (term.equals ? term.column + QStringLiteral("='王芳'")
                                  : term.column + QStringLiteral(" LIKE '%王芳%'"));
        shell << QStringLiteral("SELECT * FROM %1 WHERE %2;").arg(spec.recordTable, terms.join(QStringLiteral(" OR ")));
    }
    report(state, timer, shell.join(QLatin1Char(' ')));
    // The shell's figure is for all four books; ours is per book.
    state.counters["ratio"] = state.counters["ratio"] * books::kBookCount;
}
BENCHMARK(search_combined_all_books)->Unit(benchmark::kMillisecond);

// Page Down through the whole contact grid, shown; the time is per page, painting included.
void scroll_grid(benchmark::State& state)
{
    window().show();
    window().resize(1000, 700);
    auto* tabs = window().findChild<QTabWidget*>(QStringLiteral("Page"));
    tabs->setCurrentIndex(books::ContactBook);
    chooseGroup(QStringLiteral("全部"));
    ui::DBGrid* grid = contacts().page().grid;
    store::TableCursor& records = window().data().book(books::ContactBook).records;
    grid->setFocus();
    records.first();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (records.eof() || records.recNo() == records.recordCount())
            records.first();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &press);
        grid->viewport()->repaint();
    }
    report(state, timer, QStringLiteral("SELECT * FROM 通讯录 ORDER BY 姓名 LIMIT 40 OFFSET 50000;"));
    window().hide();
}
BENCHMARK(scroll_grid)->Unit(benchmark::kMillisecond);

void save_under_combined_search(benchmark::State& state)
{
    window();
    chooseGroup(QStringLiteral("朋友"));
    runSearch(QStringLiteral("综合"), QStringLiteral("王芳"));
    store::TableCursor& records = window().data().book(books::ContactBook).records;
    int n = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        records.edit();
        records.setValue(QStringLiteral("手机"), QStringLiteral("1390000%1").arg(++n % 10000, 4, 10, QLatin1Char('0')));
        records.post(); // runs the after-post step: statements, re-read, sort and position
    }
    report(state, timer, QStringLiteral("UPDATE 通讯录 SET 手机='13900000000' WHERE rowid=1;") + shellCombined(true));
}
BENCHMARK(save_under_combined_search)->Unit(benchmark::kMillisecond);

void sort_by_name(benchmark::State& state)
{
    window();
    chooseGroup(QStringLiteral("全部"));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        contacts().titleClick(0);
    report(state, timer, QStringLiteral("SELECT * FROM 通讯录 ORDER BY 姓名;"));
}
BENCHMARK(sort_by_name)->Unit(benchmark::kMillisecond);

// The reminders' choice over the address book and the memo book, as at every start: birthdays by
// both calendars and memos, seven days ahead.
void reminders(benchmark::State& state)
{
    window();
    std::size_t lines = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        lines = window().reminders().select(7, reminders::CalendarMode::Both).size();
    state.counters["lines"] = double(lines);
    report(state, timer, QStringLiteral("SELECT 姓名, 生日 FROM 通讯录; SELECT 日期, 标题 FROM 备忘录;"));
}
BENCHMARK(reminders)->Unit(benchmark::kMillisecond);

// The birthday book over the whole year: every birthday by both calendars, listed in the window.
void reminders_year(benchmark::State& state)
{
    window();
    reminders::ReminderWindow& list = *window().reminders().window();
    list.setChoices(365, reminders::CalendarMode::Both);
    int lines = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        lines = list.refresh();
    state.counters["lines"] = lines;
    report(state, timer, QStringLiteral("SELECT 姓名, 生日 FROM 通讯录; SELECT 日期, 标题 FROM 备忘录;"));
}
BENCHMARK(reminders_year)->Unit(benchmark::kMillisecond)->Iterations(3);

// The vCard file of the whole address book, made once from the generated file.
QString contactCards()
{
    const QString cards = QFileInfo(dataFile()).absolutePath() + QStringLiteral("/contacts-100000.vcf");
    if (!QFileInfo::exists(cards)) {
        store::Database db(dataFile(), app::DataFileSession::programKey());
        exchange::exportRecords(db, store::tables::kContact, exchange::Format::VCard, cards,
                                exchange::bookRecords(db, store::tables::kContact, std::nullopt));
    }
    return cards;
}

// A new data file as the first start makes it, for an import to go into.
QString freshDataFile(const QString& name)
{
    const QString file = QFileInfo(dataFile()).absolutePath() + QLatin1Char('/') + name;
    QFile::remove(file);
    store::createDataFile(file, app::DataFileSession::programKey(), app::firstStartContent());
    return file;
}

// The shell's own INSERT of the address book's rows, in one transaction into a new file: the
// baseline of the import and the export (median of three).
double shellInsertOfContactsMilliseconds()
{
    static const double milliseconds = [] {
        // The same rows as the shell's own INSERT statements.
        QString sql = QStringLiteral("BEGIN;\n");
        {
            store::Database source(dataFile(), app::DataFileSession::programKey());
            const auto quoted = [](const QString& value) {
                return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''"))
                    + QLatin1Char('\'');
            };
            for (const auto& [key, record] : exchange::bookRecords(source, store::tables::kContact, std::nullopt)) {
                QStringList names;
                QStringList values;
                for (const auto& [column, text] : record) {
                    names << store::quotedName(column);
                    values << quoted(text);
                }
                sql += QStringLiteral("INSERT INTO 通讯录 (%1, 筛选) VALUES (%2, 0);\n")
                           .arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
            }
        }
        sql += QStringLiteral("COMMIT;");
        std::vector<double> shell;
        for (int run = 0; run < 3; ++run)
            shell.push_back(
                bench::sqlcipherShellMilliseconds(freshDataFile(QStringLiteral("import-shell.dat")), sql, 1));
        std::sort(shell.begin(), shell.end());
        QFile::remove(QFileInfo(dataFile()).absolutePath() + QStringLiteral("/import-shell.dat"));
        return shell[1];
    }();
    return milliseconds;
}

// The whole address book (100,000 contacts) written out as vCard, beside the shell's INSERT of the
// same rows (and, as shell_select_ms, its SELECT of them).
void export_vcard(benchmark::State& state)
{
    store::Database db(dataFile(), app::DataFileSession::programKey());
    const QString out = QFileInfo(dataFile()).absolutePath() + QStringLiteral("/export-case.vcf");
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        exchange::exportRecords(db, store::tables::kContact, exchange::Format::VCard, out,
                                exchange::bookRecords(db, store::tables::kContact, std::nullopt));
    const double ours = millisecondsPerIteration(state, timer);
    QFile::remove(out);
    state.counters["shell_select_ms"] = bench::sqlcipherShellMilliseconds(dataFile(),
                                                                          QStringLiteral("SELECT * FROM 通讯录;"));
    setCounters(state, ours, shellInsertOfContactsMilliseconds());
}
BENCHMARK(export_vcard)->Unit(benchmark::kMillisecond)->Iterations(3);

// "导出…" of the whole address book as vCard through the window, from the menu item to the file
// written behind it, and `longest_gap_ms`: the longest the window's thread went without serving a
// timer of 1 ms meanwhile, the pause a user would feel.
void export_window_gap(benchmark::State& state)
{
    QWidget* grid = contacts().page().grid;
    QAction* item = nullptr;
    for (QAction* action : window().findChildren<QAction*>(QStringLiteral("menu_dc"))) {
        if (action->parent() && action->parent()->parent() == grid)
            item = action;
    }
    const QList<tools::ExchangeTools*> tools = window().findChildren<tools::ExchangeTools*>();
    const auto underWay = [&] {
        return std::any_of(tools.begin(), tools.end(), [](const tools::ExchangeTools* t) { return t->isBusy(); });
    };
    const QString out = QFileInfo(dataFile()).absolutePath() + QStringLiteral("/export-window-case.vcf");
    effects().saveAnswer = out;
    QTimer answer;
    answer.callOnTimeout([] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("Form_dc"))
            return;
        dialog->findChild<QRadioButton*>(QStringLiteral("RadioButton_dczb"))->setChecked(true);
        dialog->findChild<QComboBox*>(QStringLiteral("ComboBox_dcgs"))->setCurrentIndex(0);
        dialog->findChild<QPushButton*>(QStringLiteral("Button_dc"))->click();
    });
    answer.start(5);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.callOnTimeout([&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QFile::remove(out);
        item->trigger(); // the choices made; the records are now written out behind the window
        sinceTick.start();
        tick.start(1);
        while (underWay())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        tick.stop();
    }
    const double ours = millisecondsPerIteration(state, timer);
    if (!QFileInfo(out).size())
        state.SkipWithError("nothing was exported");
    QFile::remove(out);
    state.counters["longest_gap_ms"] = double(longestGap) / 1e6;
    setCounters(state, ours, shellInsertOfContactsMilliseconds());
}
BENCHMARK(export_window_gap)->Unit(benchmark::kMillisecond)->Iterations(3);

// Those cards into a new data file: read, checked for what is already there and written in one
// transaction; beside the shell's INSERT of the same rows in one transaction into a new file.
void import_vcard(benchmark::State& state)
{
    const QString cards = contactCards();
    double ours = 0;
    int added = 0;
    for (auto _ : state) {
        const QString file = freshDataFile(QStringLiteral("import-case.dat"));
        QElapsedTimer timer;
        timer.start();
        store::Database db(file, app::DataFileSession::programKey());
        const exchange::ImportPlan plan = exchange::planImport(db, store::tables::kContact,
                                                               exchange::readFiles(store::tables::kContact, {cards}));
        added = exchange::applyImport(db, store::tables::kContact, plan, 1, false).added;
        ours += double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    ours /= double(state.iterations());
    state.counters["added"] = added;

    QFile::remove(QFileInfo(dataFile()).absolutePath() + QStringLiteral("/import-case.dat"));
    setCounters(state, ours, shellInsertOfContactsMilliseconds());
}
BENCHMARK(import_vcard)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The median of three runs of the shell's own sqlcipher_export of a file into a new one.
double shellExportMilliseconds(const QString& file)
{
    const QString exported = file + QStringLiteral(".shell-export");
    std::vector<double> shell;
    for (int run = 0; run < 3; ++run) {
        QFile::remove(exported);
        shell.push_back(bench::sqlcipherShellMilliseconds(
            file,
            QStringLiteral("ATTACH DATABASE '%1' AS c KEY '%2'; PRAGMA c.cipher_page_size=4096; "
                           "SELECT sqlcipher_export('c'); DETACH DATABASE c;")
                .arg(exported, QString::fromLatin1(build::kDatabaseKey)),
            1));
    }
    QFile::remove(exported);
    std::sort(shell.begin(), shell.end());
    return shell[1];
}

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// "删除" of the current contact among 100,000, then its "还原" from the bin's window, or its undo
// (Ctrl+Z); each pair timed from the click to the record shown again. `median_ms` is the
// median of the pairs; the shell's time is its DELETE and INSERT of one row.
void deleteAndBringBack(benchmark::State& state, bool byUndo)
{
    window();
    chooseGroup(QStringLiteral("全部"));
    books::Book& book = contacts();
    store::TableCursor& records = book.cursors().records;
    records.moveBy(5000);
    auto* history = book.findChild<tools::HistoryTools*>();
    tools::RecycleBinDialog* bin = history->openBin();
    auto* list = bin->findChild<QTableView*>(QStringLiteral("DBGrid_hsz"));
    auto* restore = bin->findChild<QPushButton*>(QStringLiteral("Button_hsz_hy"));
    const qint64 key = *records.currentKey();
    std::vector<double> pairs;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        book.page().deleteButton->click();
        if (byUndo) {
            history->undo();
        } else {
            list->selectRow(0);
            restore->click();
        }
        pairs.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(pairs.back() / 1000.0);
        if (records.currentKey() != key)
            state.SkipWithError("the record did not come back");
    }
    bin->close();
    // Gone, as the event loop would have it gone, so that it listens to no later case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["median_ms"] = medianOf(pairs);
    const QString oneRow = QStringLiteral("BEGIN; DELETE FROM 通讯录 WHERE rowid=%1; "
                                          "INSERT INTO 通讯录 (rowid, 姓名) VALUES (%1, 'x'); ROLLBACK;")
                               .arg(key);
    report(state, medianOf(pairs), oneRow);
}

void delete_and_restore(benchmark::State& state)
{
    deleteAndBringBack(state, false);
}
BENCHMARK(delete_and_restore)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

void delete_and_undo(benchmark::State& state)
{
    deleteAndBringBack(state, true);
}
BENCHMARK(delete_and_undo)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

// An import of 1,000 contacts into the 100,000 and its undo (Ctrl+Z), which takes all of them into
// the bin again: `write_ms` is the import's own write (one transaction), `undo_ms` the undo from the
// key to the view shown without them, `undo_over_write` the two's ratio (medians of three).
void undo_import(benchmark::State& state)
{
    window();
    chooseGroup(QStringLiteral("全部"));
    books::Book& book = contacts();
    store::TableCursor& records = book.cursors().records;
    store::Database& db = *records.database();
    exchange::ImportPlan plan;
    for (int i = 0; i < 1000; ++i) {
        exchange::Entry entry;
        entry.values.append(QStringLiteral("姓名"), QStringLiteral("导入%1").arg(i));
        entry.values.append(QStringLiteral("手机"), QStringLiteral("1370000%1").arg(i, 4, 10, QLatin1Char('0')));
        plan.toAdd.push_back(entry);
    }
    std::vector<double> writes;
    std::vector<double> undos;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const exchange::ImportResult result = exchange::applyImport(db, store::tables::kContact, plan, 1, false);
        writes.push_back(double(timer.nsecsElapsed()) / 1e6);
        records.reread();
        book.history().recordAdded(QStringLiteral("导入（1000 条）"), result.keys);
        timer.restart();
        book.history().undo();
        undos.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(undos.back() / 1000.0);
        if (records.storedRecordCount() != 100000)
            state.SkipWithError("the undo left records behind");
        // The generated file stays as it was for the cases after.
        db.transaction([&] { store::bin::empty(db, store::tableDef(store::tables::kContact)); });
    }
    state.counters["write_ms"] = medianOf(writes);
    state.counters["undo_ms"] = medianOf(undos);
    state.counters["undo_over_write"] = medianOf(undos) / medianOf(writes);
    // The shell: the same rows written in one transaction and deleted in another.
    QString shellSql = QStringLiteral("BEGIN;");
    for (int i = 0; i < 1000; ++i)
        shellSql +=
            QStringLiteral("INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES ('导入%1', '1370000%1', 1, 0);").arg(i);
    shellSql += QStringLiteral("COMMIT; DELETE FROM 通讯录 WHERE 姓名 GLOB '导入*';");
    report(state, medianOf(undos), shellSql);
}
BENCHMARK(undo_import)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// "压缩" on a copy of the generated file, from the press to the restored window, beside the shell's
// own sqlcipher_export of the same file into a new one.
void compact(benchmark::State& state)
{
    const QString file = QFileInfo(dataFile()).absolutePath() + QStringLiteral("/compact-case.dat");
    if (!QFileInfo::exists(file))
        QFile::copy(dataFile(), file);
    app::DataFileSession session;
    session.setExecutablePath(executableFor(file));
    app::MainWindow w(effects(), session);
    w.startUp();
    session.data().readAllBooks(); // the reading is open_all's
    auto* button = w.findChild<QPushButton*>(QStringLiteral("Button_ys"));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        button->click();
    const double ours = millisecondsPerIteration(state, timer);
    QDir(store::backups::folderOf(file)).removeRecursively(); // the copy made before the first compaction
    setCounters(state, ours, shellExportMilliseconds(file));
}
BENCHMARK(compact)->Unit(benchmark::kMillisecond)->Iterations(3);

// Setting a password on the generated file, then removing it again: each a rewrite of the whole
// file under the new key, beside the shell's export of it.
void set_password(benchmark::State& state)
{
    const QString file = QFileInfo(dataFile()).absolutePath() + QStringLiteral("/password-case.dat");
    if (!QFileInfo::exists(file))
        QFile::copy(dataFile(), file);
    app::DataFileSession session;
    session.setExecutablePath(executableFor(file));
    session.open();
    session.data().readAllBooks();
    bool set = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        set = !set;
        session.changePassword(set ? QStringLiteral("password") : QString());
    }
    const double ours = millisecondsPerIteration(state, timer);
    if (set)
        session.changePassword(QString());
    setCounters(state, ours, shellExportMilliseconds(file));
}
BENCHMARK(set_password)->Unit(benchmark::kMillisecond)->Iterations(2);

// Starts `program` as a user would (its own process, here on the offscreen platform and with a
// settings folder of its own) and returns the milliseconds until its window first painted; the
// process then ends by itself, outside the time. Negative when it never painted.
double millisecondsToFirstPaint(const QString& program, const QString& configFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    environment.insert(QStringLiteral("JINNANGHE_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray said;
    while (!said.contains("painted") && process.waitForReadyRead(30000))
        said += process.readAllStandardOutput();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(30000);
    return said.contains("painted") ? elapsed : -1;
}

// From starting the program's process on a small data file (made by a first start before) to its
// main window painted, beside a bare Qt window started the same way ("bare_ms"). JNH_BENCH_PROGRAM
// names another build of the program to time instead of this one, for comparing builds in one sitting.
void first_paint_small(benchmark::State& state)
{
    static QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("jinnanghe"));
    const QString built = qEnvironmentVariableIsSet("JNH_BENCH_PROGRAM") ? qEnvironmentVariable("JNH_BENCH_PROGRAM")
                                                                         : QStringLiteral(JNH_PROGRAM);
    if (!QFileInfo::exists(program) && !QFile::copy(built, program)) {
        state.SkipWithError("the program could not be copied");
        return;
    }
    const QString config = folder.filePath(QStringLiteral("config"));
    if (millisecondsToFirstPaint(program, config) < 0) { // the first start makes the data file
        state.SkipWithError("the program never painted");
        return;
    }
    std::vector<double> ours;
    std::vector<double> bare;
    for (auto _ : state) {
        ours.push_back(millisecondsToFirstPaint(program, config));
        bare.push_back(millisecondsToFirstPaint(QStringLiteral(JNH_BARE_WINDOW), config));
        state.SetIterationTime(ours.back() / 1000.0);
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters["median_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ours) / median(bare);
}
BENCHMARK(first_paint_small)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// A start on a small file under a password, without the typing: the program's key refused, the
// password stretched once, then as open_small.
void open_small_password(benchmark::State& state)
{
    const QString data = smallDataFile(QStringLiteral("small-password.dat"), QStringLiteral("password"));
    const double ours = timeStarts(state, executableFor(data),
                                   [&state](app::DataFileSession& session, app::MainWindow& w) {
                                       try {
                                           w.startUp(); // as a start does: the program's key is refused first
                                       } catch (const store::DbError&) {
                                       }
                                       if (!session.tryPassword(QStringLiteral("password")))
                                           state.SkipWithError("the password did not open the file");
                                       w.startUp();
                                   });
    setCounters(state, ours, 0);
}
BENCHMARK(open_small_password)->Unit(benchmark::kMillisecond)->Iterations(20);

// One checked copy of the generated file into its backups folder, beside the shell's export of it.
void backup(benchmark::State& state)
{
    const QString file = dataFile();
    QDateTime taken(QDate(2026, 12, 1), QTime(0, 0));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        store::backups::makeCopy(file, app::DataFileSession::programKey(), taken);
        taken = taken.addSecs(60);
    }
    const double ours = millisecondsPerIteration(state, timer);
    QDir(store::backups::folderOf(file)).removeRecursively();
    setCounters(state, ours, shellExportMilliseconds(file));
}
BENCHMARK(backup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    app::tuneAllocator(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the program keeps on this machine goes to a folder of the bench's own.
    const QTemporaryDir configFolder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder.path()));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shared window is never closed: its last writes end here, before the process does.
    if (sharedSession && sharedSession->data().isOpen())
        sharedSession->data().database()->waitForWritesBehind();
    return 0;
}
