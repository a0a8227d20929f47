#include "session/FilePreferences.h"
#include "books/BookSpec.h"
#include "store/engine/Database.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/DBGrid.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

using namespace jnh;
using jnh::test::s;

namespace {

// Holds the reads behind the window until the test lets them go; a book named as failing throws
// as a damaged page would.
class ReadGate {
public:
    void pass(int book)
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
        if (failing_.contains(book))
            throw store::DbError(QStringLiteral("database disk image is malformed"), store::DbError::Cause::Damaged);
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void shut()
    {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void fail(int book) { failing_.insert(book); }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    std::set<int> failing_;
};

// What a user sees of a book: where its pointer stands, on what, in which order.
struct BookView {
    int recNo;
    QString current;
    QString sortText;
    bool operator==(const BookView&) const = default;
};

// Every book holds three records, sorted by its title column backwards, the pointer on the second;
// the knowledge book is on the active tab.
class ReadBehindTest : public test::ProgramFixture {
protected:
    ReadBehindTest()
    {
        for (int i = 1; i <= 3; ++i) {
            const QString title = QStringLiteral("t%1").arg(i);
            db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组, 筛选) VALUES ('2026-01-01', ?, 1, 0)"),
                     {title});
            db->exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 分组, 筛选) VALUES (?, 1, 0)"), {title});
            db->exec(QStringLiteral("INSERT INTO 葵花宝典 (标题, 分组, 筛选) VALUES (?, 1, 0)"), {title});
            db->exec(QStringLiteral("INSERT INTO 网站收藏 (网站, 分组, 筛选) VALUES (?, 1, 0)"), {title});
        }
        for (int book = 0; book < books::kBookCount; ++book) {
            const books::BookSpec& spec = books::bookSpecs()[std::size_t(book)];
            setting(spec.caption + s(u"索引"), titleColumn(book) + QStringLiteral(" DESC"));
            setting(spec.caption + s(u"指针"), 1);
        }
        setting(s(u"活动窗口"), int(books::KnowledgeBook));
    }

    ~ReadBehindTest() override { gate.open(); } // no read is left waiting when the window goes

    static QString titleColumn(int book)
    {
        return book == books::ContactBook ? s(u"姓名") : book == books::SiteBook ? s(u"网站") : s(u"标题");
    }

    // The next start reads every book but the active one behind the window, through the gate.
    void readBehind()
    {
        data.setReadBehindFrom(0);
        data.setReadBehindGate([this](int book) { gate.pass(book); });
    }

    BookView view(int book)
    {
        store::TableCursor& records = data.book(book).records;
        return {records.recNo(), records.value(titleColumn(book)).toString(), records.sortText()};
    }

    QVariant stored(const QString& column)
    {
        store::Database check(dataFile(), test::testKey());
        store::Statement select = check.prepare(QStringLiteral("SELECT %1 FROM 初始化").arg(store::quotedName(column)));
        select.step();
        return select.isNull(0) ? QVariant() : QVariant(select.text(0));
    }

    QTabWidget* page() { return window->findChild<QTabWidget*>(QStringLiteral("Page")); }

    // 303 knowledge records: sorted backwards, t3, t2, t1, then k299 down to k000; the pointer on
    // the 201st, k102. A page around it is only part of the book.
    void seedLongBook()
    {
        db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                                "INSERT INTO 葵花宝典 (标题, 分组, 筛选) SELECT printf('k%03d', i), 1, 0 FROM n"));
        setting(knowledgeSetting(u"指针"), 200);
    }

    static QString knowledgeSetting(const char16_t* suffix)
    {
        return books::settingsColumn(books::bookSpecs()[books::KnowledgeBook], suffix);
    }

    // A whole start and closing, each book read behind the window: the closing keeps its page.
    void startAndClose()
    {
        gate.open();
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return data.allBooksRead(); }));
        closeProgram();
    }

    void closeProgram()
    {
        ASSERT_TRUE(window->close());
        window.reset();
    }

    store::TableCursor& knowledge() { return data.book(books::KnowledgeBook).records; }

    ReadGate gate;
};

// The window comes with the active book alone; a click on another book's tab waits for that book
// under the wait cursor, and every book read behind gets the view an all-at-once start gives it.
TEST_F(ReadBehindTest, BooksReadBehindTheWindowAreWaitedForAndComeWithTheirStoredView)
{
    readBehind();
    start();
    EXPECT_TRUE(data.isBookRead(books::KnowledgeBook));
    EXPECT_EQ(page()->currentIndex(), int(books::KnowledgeBook));
    for (int book : {books::MemoBook, books::ContactBook, books::SiteBook})
        EXPECT_FALSE(data.isBookRead(book)) << book; // no half of a book shown meanwhile
    EXPECT_EQ(data.book(books::MemoBook).records.rowCount(), 0);

    std::optional<Qt::CursorShape> cursorWhileWaiting;
    QTimer::singleShot(100, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorWhileWaiting = cursor ? cursor->shape() : Qt::ArrowCursor;
        gate.open();
    });
    QTabBar* tabs = page()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(books::MemoBook).center());
    EXPECT_EQ(page()->currentIndex(), int(books::MemoBook));
    EXPECT_EQ(cursorWhileWaiting, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(data.isBookRead(books::MemoBook));
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.allBooksRead(); }));

    std::array<BookView, books::kBookCount> behind;
    for (int book = 0; book < books::kBookCount; ++book) {
        behind[std::size_t(book)] = view(book);
        EXPECT_EQ(behind[std::size_t(book)], (BookView{2, s(u"t2"), titleColumn(book) + QStringLiteral(" DESC")}))
            << book;
    }
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

// A close while books are still being read waits for them: the stored pointers and sorts of the
// books never shown are written back as they were, not as an empty book's.
TEST_F(ReadBehindTest, ClosingBeforeTheBooksAreReadKeepsTheirStoredViews)
{
    readBehind();
    start();
    QTimer::singleShot(100, [&] { gate.open(); });
    ASSERT_TRUE(window->close());
    EXPECT_TRUE(data.allBooksRead());
    for (int book = 0; book < books::kBookCount; ++book) {
        const books::BookSpec& spec = books::bookSpecs()[std::size_t(book)];
        EXPECT_EQ(stored(spec.caption + s(u"指针")).toInt(), 1) << book;
        EXPECT_EQ(stored(spec.caption + s(u"索引")).toString(), titleColumn(book) + QStringLiteral(" DESC")) << book;
    }
}

// A compaction asked for while books are being read waits for them and keeps every record.
TEST_F(ReadBehindTest, CompactionWaitsForTheBooksBeingRead)
{
    readBehind();
    start();
    QTimer::singleShot(100, [&] { gate.open(); });
    session.compact();
    for (int book = 0; book < books::kBookCount; ++book) {
        EXPECT_TRUE(data.isBookRead(book)) << book;
        EXPECT_EQ(data.book(book).records.rowCount(), 3) << book;
    }
}

// A page found damaged behind the window is reported as the file check reports damage, once, and
// said again when its book is asked for; the book shows nothing rather than part of itself.
TEST_F(ReadBehindTest, ADamagedBookReadBehindTheWindowIsReportedAndSaidAtItsTab)
{
    gate.fail(books::SiteBook);
    gate.open();
    readBehind();
    QSignalSpy damage(&session, &app::DataFileSession::damageFound);
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return damage.size() == 1; }));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return data.isBookRead(books::MemoBook) && data.isBookRead(books::ContactBook); }));
    EXPECT_TRUE(damage.front().front().toString().contains(s(u"malformed")));
    ASSERT_EQ(effects.errors.size(), 1); // no copy to restore: the damage is said
    EXPECT_TRUE(effects.errors.front().contains(s(u"已损坏")));

    QTabBar* tabs = page()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(books::SiteBook).center());
    ASSERT_EQ(effects.errors.size(), 2);
    EXPECT_TRUE(effects.errors.back().contains(s(u"malformed")));
    EXPECT_FALSE(data.isBookRead(books::SiteBook));
    EXPECT_EQ(data.book(books::SiteBook).records.rowCount(), 0);
    QTest::qWait(50);
    EXPECT_EQ(damage.size(), 1);
}

// Closing keeps the page around the active book's pointer; the next start shows that page at once
// in the stored view, input waiting under the wait cursor, and the whole book takes its place.
TEST_F(ReadBehindTest, AStartShowsThePageKeptAtClosingUntilItsBookIsRead)
{
    seedLongBook();
    readBehind();
    gate.open();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.allBooksRead(); }));
    const BookView whole = view(books::KnowledgeBook);
    ASSERT_EQ(whole, (BookView{201, s(u"k102"), s(u"标题 DESC")}));
    const std::vector<qint64> keys = knowledge().viewKeys();
    closeProgram();
    const std::optional<app::FirstPage> kept = app::FilePreferences::firstPage(dataFile());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->book, int(books::KnowledgeBook));
    EXPECT_EQ(kept->keys, std::vector<qint64>(keys.begin() + 80, keys.end())); // 120 above, all below
    EXPECT_EQ(kept->current, 120);

    struct Seen {
        bool bookRead;
        int rows;
        int gridRows;
        BookView view;
        int tab;
        std::optional<Qt::CursorShape> cursor;
    };
    std::optional<Seen> seen;
    gate.shut();
    QTimer::singleShot(100, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen = Seen{data.isBookRead(books::KnowledgeBook),
                    knowledge().rowCount(),
                    window->findChild<ui::DBGrid*>(QStringLiteral("DBGrid_khbd_bg"))->model()->rowCount(),
                    view(books::KnowledgeBook),
                    page()->currentIndex(),
                    cursor ? std::optional(cursor->shape()) : std::nullopt};
        gate.open();
    });
    start();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->bookRead);
    EXPECT_EQ(seen->rows, 223);
    EXPECT_EQ(seen->gridRows, 223);
    EXPECT_EQ(seen->view, (BookView{121, s(u"k102"), s(u"标题 DESC")}));
    EXPECT_EQ(seen->tab, int(books::KnowledgeBook));
    EXPECT_EQ(seen->cursor, Qt::WaitCursor);

    ASSERT_TRUE(QTest::qWaitFor([&] { return data.allBooksRead(); }));
    EXPECT_EQ(data.firstPageShown(), nullptr);
    EXPECT_EQ(view(books::KnowledgeBook), whole);
    EXPECT_EQ(knowledge().rowCount(), 303);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

// A kept page is shown only while it is the stored view's; otherwise the book is read before the
// window, as when none was kept.
TEST_F(ReadBehindTest, APageThatIsNoLongerTheStoredViewsIsNotShown)
{
    seedLongBook();
    readBehind();
    startAndClose();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a record of the page deleted",
         [&] {
             const std::vector<qint64> keys = app::FilePreferences::firstPage(dataFile())->keys;
             db->exec(QStringLiteral("DELETE FROM 葵花宝典 WHERE rowid=?"), {keys.back()});
         }},
        {"the pointer moved", [&] { setting(knowledgeSetting(u"指针"), 10); }},
        {"the sort changed", [&] { setting(knowledgeSetting(u"索引"), s(u"标题")); }},
        {"another tab active", [&] { setting(s(u"活动窗口"), int(books::MemoBook)); }},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(app::FilePreferences::firstPage(dataFile()));
        db = std::make_unique<store::Database>(dataFile(), test::testKey());
        change.change();
        gate.shut();
        ASSERT_TRUE(startUp());
        EXPECT_EQ(data.firstPageShown(), nullptr);
        EXPECT_TRUE(data.isBookRead(page()->currentIndex()));
        startAndClose(); // keeps the page of the view as it is now
    }
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

// A start shows the view of the chosen group: a search's view at closing keeps no page.
TEST_F(ReadBehindTest, ASearchsViewAtClosingKeepsNoPage)
{
    seedLongBook();
    readBehind();
    gate.open();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.allBooksRead(); }));
    auto* searchBox = window->findChild<QLineEdit*>(QStringLiteral("DBEdit_khbd_ssnr"));
    ASSERT_NE(searchBox, nullptr);
    searchBox->setText(s(u"k1"));
    QTest::keyClick(searchBox, Qt::Key_Return);
    ASSERT_EQ(knowledge().recordCount(), 100);
    closeProgram();
    EXPECT_FALSE(app::FilePreferences::firstPage(dataFile()));
}

// The whole book failing to read behind its page: the page goes, the book shows nothing, and the
// failure is said.
TEST_F(ReadBehindTest, APageWhoseBookFailsToReadGivesWayToNothing)
{
    seedLongBook();
    readBehind();
    startAndClose();
    gate.fail(books::KnowledgeBook);
    QSignalSpy damage(&session, &app::DataFileSession::damageFound);
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.firstPageShown() == nullptr; }));
    EXPECT_FALSE(data.isBookRead(books::KnowledgeBook));
    EXPECT_EQ(knowledge().rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return damage.size() == 1; }));
    EXPECT_TRUE(effects.errors.join(QLatin1Char('\n')).contains(s(u"malformed")))
        << effects.errors.join(QLatin1Char('\n')).toStdString();
}

// What this machine keeps is read back only as a page: anything else kept there is no page.
TEST_F(ReadBehindTest, AKeptPageIsReadBackOnlyWhenItIsAPage)
{
    const app::FirstPage page{int(books::ContactBook), 5, s(u"姓名"), QStringLiteral("分组='1'"), {7, 3, 9}, 1};
    app::FilePreferences::setFirstPage(dataFile(), page);
    const std::optional<app::FirstPage> back = app::FilePreferences::firstPage(dataFile());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keys, page.keys);
    EXPECT_EQ(back->current, 1);
    EXPECT_EQ(back->storedSort, page.storedSort);
    EXPECT_EQ(back->filterText, page.filterText);

    QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"),
                     QStringLiteral("jinnanghe"));
    ASSERT_EQ(stored.childGroups().size(), 1);
    const QString group = stored.childGroups().front() + QStringLiteral("/firstPage/");
    const std::vector<std::pair<const char*, QVariant>> damages = {
        {"keys", QStringLiteral("7,x,9")},
        {"keys", QString()},
        {"keys", QStringList(250, QStringLiteral("1")).join(QLatin1Char(','))},
        {"current", 3},
        {"current", -1},
        {"book", 4},
        {"pointer", QStringLiteral("five")},
    };
    for (const auto& [name, value] : damages) {
        SCOPED_TRACE(std::string(name) + "=" + value.toString().left(20).toStdString());
        app::FilePreferences::setFirstPage(dataFile(), page);
        stored.sync();
        stored.setValue(group + QString::fromLatin1(name), value);
        stored.sync();
        EXPECT_FALSE(app::FilePreferences::firstPage(dataFile()));
    }
}

} // namespace
