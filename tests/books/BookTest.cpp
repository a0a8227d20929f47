/*
 * Exercises the books of the main window through the controls a user touches. A test first seeds
 * the data file through db, then calls start(), which brings up the window on it, and from there
 * acts by clicks, keys and combo choices. Results are read at three levels: the record cursor
 * (filter, sort, state), the grid's model (what is shown, in which order) and the file itself
 * through stored(). The levels can differ for a while, since some writes run behind the view, so
 * many tests check more than one.
 */
#include "session/FirstStart.h"
#include "window/Program.h"
#include "books/Book.h"
#include "store/file/DataFile.h"
#include "support/ProgramFixture.h"
#include "support/RecordingEffects.h"
#include "support/TempFolder.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <functional>

#include <gtest/gtest.h>
#include "support/Text.h"

using namespace jnh;

using jnh::test::s;

namespace {

// Drives the real main window on a data file seeded by each test.
class BookTest : public test::ProgramFixture {
protected:
    // Must run before start() for the window to read the record. The group number isn't checked
    // against the groups, which lets a test seed a record whose group doesn't exist. 筛选, the mark
    // left by a combined search, starts at 0.
    void memo(const QString& date, const QString& title, const QString& text, int group)
    {
        db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES (?, ?, ?, ?, 0)"),
                 {date, title, text, group});
    }
    void contact(const QString& name, const QString& sex, const QString& marriage, int group)
    {
        db->exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 性别, 婚否, 分组, 筛选) VALUES (?, ?, ?, ?, 0)"),
                 {name, sex, marriage, group});
    }
    // Looks up by name and by type, so a control of another class counts as missing. A miss fails
    // the test here, which is why some tests call this for the check alone and drop the result.
    template <class T> T* find(const QString& name)
    {
        T* control = window->findChild<T*>(name);
        EXPECT_TRUE(control) << name.toStdString();
        return control;
    }

    // Books are numbered as the tabs of Page are: 0 is 备忘录, 1 通讯录, 2 葵花宝典 and 3 网站收藏.
    books::Book& book(int index) { return window->book(index); }
    store::TableCursor& records(int index) { return data.book(index).records; }

    void showTab(int index) { find<QTabWidget>(QStringLiteral("Page"))->setCurrentIndex(index); }

    // Chooses an entry of a combo as a user does and lets the combo report the choice.
    void choose(QComboBox* combo, const QString& entry)
    {
        // findText() gives -1 for an entry that isn't there. The ASSERT leaves just this helper;
        // the calling test goes on.
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        // Takes the focus from wherever it was, as a user's click would, so a control that saves
        // when it is left does so before the choice.
        combo->setFocus();
        combo->setCurrentIndex(index);
        // Qt sends activated() for a user's choice but not for setCurrentIndex(), so it is raised
        // by hand.
        Q_EMIT combo->activated(index);
    }

    // Chinese text arrives as an input method's commit, as it does from a real input method.
    static void typeText(QWidget* widget, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(widget, &commit);
    }

    // Picks the column, replaces the text in the search box and presses Return, which starts the
    // search. An empty text ends a search and brings the chosen group back.
    void searchFor(const QString& stem, const QString& field, const QString& text)
    {
        choose(find<QComboBox>(QStringLiteral("DBComboBox_%1sszd").arg(stem)), field);
        auto* box = find<QLineEdit>(QStringLiteral("DBEdit_%1_ssnr").arg(stem));
        box->setFocus();
        // A commit replaces the selection, so the new text takes the place of the old instead of
        // being added to it.
        box->selectAll();
        // A commit with an empty string would leave the old text standing; Delete removes the
        // selection.
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            typeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    ui::CursorTableModel& gridModel(int bookIndex)
    {
        return find<ui::DBGrid>(QStringLiteral("DBGrid_%1_bg").arg(book(bookIndex).spec().stem))->cursorModel();
    }

    // The texts of one grid column from top to bottom, in the order the user sees. The number
    // counts grid columns, not table fields: in 备忘录 0 is the date and 1 the title.
    QStringList shown(int bookIndex, int gridColumn)
    {
        auto& model = gridModel(bookIndex);
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row, gridColumn), Qt::DisplayRole).toString();
        return values;
    }

    // Header texts as drawn, with the sort marker if there is one, such as "标题 ▲".
    QStringList titles(int bookIndex)
    {
        auto& model = gridModel(bookIndex);
        QStringList result;
        for (int column = 0; column < model.columnCount(); ++column)
            result << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        return result;
    }

    void clickTitle(const QString& gridName, int column)
    {
        QHeaderView* header = find<ui::DBGrid>(gridName)->horizontalHeader();
        // The header's viewport is what receives the mouse, so the place is worked out in viewport
        // coordinates, a few pixels into the section and at half height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    // What the file holds once the program's writes behind the view have run.
    int stored(const QString& sql, const QVariantList& params = {})
    {
        // Without the wait the query could overtake a write still in the queue and see the old
        // state. Once the program has closed its file there is no queue to wait for.
        if (data.isOpen())
            data.database()->waitForWritesBehind();
        // A connection of its own sees what has really been written, not what the program holds in
        // memory.
        store::Database check(dataFile(), test::testKey());
        store::Statement statement = check.prepare(sql);
        statement.bindAll(params);
        // One step and one column, so the query has to be a count or pick out a single value.
        statement.step();
        return int(statement.integer(0));
    }
};

TEST_F(BookTest, EveryBookHasItsNamedControls)
{
    start();
    // Control names are put together from the book's stem, so one loop covers every book; with the
    // stem txl the add button is Button_txlzj.
    for (const books::BookSpec& spec : books::bookSpecs()) {
        const QString& stem = spec.stem;
        for (const QString& name : {QStringLiteral("DBLookupComboBox_%1fz"), QStringLiteral("DBLookupComboBox_%1zhdfz"),
                                    QStringLiteral("DBComboBox_%1sszd")})
            find<QComboBox>(name.arg(stem));
        EXPECT_EQ(find<QPushButton>(QStringLiteral("Button_%1zj").arg(stem))->text(), s(u"增加"));
        EXPECT_EQ(find<QPushButton>(QStringLiteral("Button_%1shch").arg(stem))->text(), s(u"删除"));
        EXPECT_EQ(find<QPushButton>(QStringLiteral("Button_%1bc").arg(stem))->text(), s(u"保存"));
        find<QLineEdit>(QStringLiteral("DBEdit_%1_ssnr").arg(stem));
        find<ui::DBGrid>(QStringLiteral("DBGrid_%1_bg").arg(stem));
        for (const books::FieldSpec& field : spec.fields) {
            find<QWidget>(field.objectName);
            // A field without a label has an empty labelName.
            if (!field.labelName.isEmpty()) {
                EXPECT_EQ(find<QLabel>(field.labelName)->text(), field.caption);
            }
        }
    }
    EXPECT_EQ(books::bookSpecs()[1].fields.size(), 26u);
    auto* sex = find<QComboBox>(QStringLiteral("DBComboBox_gr_xb"));
    ASSERT_EQ(sex->count(), 3);
    // The blank entry is one full-width space, not an empty string.
    EXPECT_EQ(sex->itemText(0), QString(QChar(0x3000)));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("DBComboBox_gr_xl"))->count(), 10);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("DBComboBox_txlsszd"))->count(), 27);
    auto* pages = find<QTabWidget>(QStringLiteral("PageControl_txl"));
    // The three titles joined in tab order: 个人, 家庭, 公司.
    EXPECT_EQ(pages->tabText(0) + pages->tabText(1) + pages->tabText(2), s(u"个人家庭公司"));
}

TEST_F(BookTest, GroupChoiceSetsTheFilterAndTheGroupViewFlag)
{
    memo(QStringLiteral("2026-01-01"), s(u"工作一"), {}, 1);
    memo(QStringLiteral("2026-01-02"), s(u"生活一"), {}, 2);
    memo(QStringLiteral("2026-01-03"), s(u"孤儿"), {}, 9); // a group that does not exist
    start();
    // A new data file shows its first starter group.
    EXPECT_EQ(records(0).filterText(), s(u"分组='1'"));
    EXPECT_TRUE(book(0).groupView());
    EXPECT_EQ(shown(0, 1), QStringList{s(u"工作一")});

    auto* groups = find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz"));
    choose(groups, s(u"生活"));
    EXPECT_EQ(records(0).filterText(), s(u"分组='2'"));
    EXPECT_EQ(shown(0, 1), QStringList{s(u"生活一")});

    choose(groups, s(u"全部"));
    // An empty filter text means that no record is held back.
    EXPECT_EQ(records(0).filterText(), QString());
    EXPECT_TRUE(book(0).groupView()); // "全部" leaves the flag as it was
    // The record of group 9 shows up here alone. Its group has no entry in the combo, so no
    // group's filter can reach it, but under 全部 nothing is filtered.
    EXPECT_EQ(shown(0, 1).size(), 3);

    // The choice reaches the file with the settings record when the window closes.
    EXPECT_TRUE(window->close());
    // 全部 is kept as group 0, which is no group's number.
    EXPECT_EQ(stored(QStringLiteral("SELECT 备忘录分组 FROM 初始化")), 0);
}

TEST_F(BookTest, StoredGroupThatNoLongerExistsShowsAllGroups)
{
    memo(QStringLiteral("2026-01-01"), s(u"一"), {}, 1);
    memo(QStringLiteral("2026-01-02"), s(u"二"), {}, 2);
    // No group has the number 77. Filtering by it would show an empty grid although there are
    // records, so the view has to fall back to 全部.
    setting(s(u"备忘录分组"), 77);
    start();
    auto* groups = find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz"));
    EXPECT_EQ(groups->currentText(), s(u"全部"));
    EXPECT_EQ(records(0).filterText(), QString());
    EXPECT_EQ(shown(0, 1).size(), 2);
    // It stays so when the settings record is written meanwhile.
    QTest::mouseClick(find<QCheckBox>(QStringLiteral("CheckBox_zdhh")), Qt::LeftButton);
    EXPECT_EQ(groups->currentText(), s(u"全部"));
}

TEST_F(BookTest, AddAndDayCountSayWhyTheyDoNothingAndWorkAgainAtOnce)
{
    start();
    auto* add = find<QPushButton>(QStringLiteral("Button_bwlzj"));
    auto* days = find<QLabel>(QStringLiteral("Label_bwl_tsh"));
    auto* group = find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz"));
    // One change to the view with the tooltip expected after it; the text of why doubles as the
    // flag for whether the controls are disabled.
    struct Step {
        const char* what;
        std::function<void()> act;
        QString why; // empty: they act
    };
    // The steps build on each other and can't be reordered: clearing the search enables the button
    // again because the group 工作 was chosen two steps before. In the last step both reasons apply,
    // and the missing group is the one given.
    const std::vector<Step> steps = {
        {"a group chosen at start", [] {}, {}},
        {"全部 chosen", [&] { choose(group, s(u"全部")); }, s(u"请先选择一个分组")},
        {"a group again", [&] { choose(group, s(u"工作")); }, {}},
        {"a search shown", [&] { searchFor(QStringLiteral("bwl"), s(u"标题"), s(u"标")); }, s(u"请先清除搜索")},
        {"the search cleared", [&] { searchFor(QStringLiteral("bwl"), s(u"标题"), QString()); }, {}},
        {"全部 with a search text",
         [&] {
             choose(group, s(u"全部"));
             searchFor(QStringLiteral("bwl"), s(u"标题"), s(u"标"));
         },
         s(u"请先选择一个分组")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(add->isEnabled(), step.why.isEmpty());
        EXPECT_EQ(add->toolTip(), step.why);
        EXPECT_EQ(days->isEnabled(), step.why.isEmpty());
        // When it is usable the day label goes back to its usual tooltip, while the add button has
        // none.
        EXPECT_EQ(days->toolTip(), step.why.isEmpty() ? s(u"用模板生成") : step.why);
    }
    // The other books' buttons follow their own book.
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("Button_txlzj"))->isEnabled());
}

TEST_F(BookTest, AddWorksOnlyInAGroupViewAndSetsTheDefaults)
{
    start();
    auto* add = find<QPushButton>(QStringLiteral("Button_bwlzj"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(shown(0, 0), QStringList{QStringLiteral("2026-12-12")});
    EXPECT_EQ(shown(0, 1), QStringList{s(u"标题")});
    // Edit and not Insert: the new record is already in the file, as the count below shows, and is
    // open again so that its title can be typed over.
    EXPECT_EQ(records(0).state(), store::TableCursor::State::Edit);
    auto* grid = find<ui::DBGrid>(QStringLiteral("DBGrid_bwl_bg"));
    EXPECT_TRUE(grid->hasFocus());
    // The title, not the date in column 0, is what the user is expected to fill in first.
    EXPECT_EQ(grid->selectedColumn(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 分组=1 AND 日期='2026-12-12'")), 1);

    // Under "全部" nothing happens, also with the flag set.
    choose(find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz")), s(u"全部"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(records(0).recordCount(), 1);

    // After a search nothing happens until an empty search brings the group back.
    choose(find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz")), s(u"工作"));
    searchFor(QStringLiteral("bwl"), s(u"标题"), s(u"标"));
    // A search takes the flag away even though a group is still chosen; this differs from 全部,
    // which leaves the flag alone.
    EXPECT_FALSE(book(0).groupView());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(records(0).recordCount(), 1);
    searchFor(QStringLiteral("bwl"), s(u"标题"), QString());
    EXPECT_TRUE(book(0).groupView());
    // The group's filter returns by itself, without the group being chosen again.
    EXPECT_EQ(records(0).filterText(), s(u"分组='1'"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(records(0).recordCount(), 2);

    // The other books add with their own defaults.
    showTab(3);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Button_siteszj")), Qt::LeftButton);
    EXPECT_EQ(shown(3, 0), QStringList{s(u"网站")});
    EXPECT_TRUE(records(3).boolean(s(u"是否生成收藏夹")));
    // Here the name is the first column, where the memos have it second.
    EXPECT_EQ(find<ui::DBGrid>(QStringLiteral("DBGrid_sites_bg"))->selectedColumn(), 0);
    showTab(2);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Button_khbdzj")), Qt::LeftButton);
    EXPECT_EQ(shown(2, 0), QStringList{s(u"标题")});
    EXPECT_EQ(find<ui::DBGrid>(QStringLiteral("DBGrid_khbd_bg"))->selectedColumn(), 0); // past the only column
}

TEST_F(BookTest, DeleteOnAnEmptyGridDoesNothingAndOtherwiseDeletesAtOnce)
{
    start();
    showTab(1);
    auto* remove = find<QPushButton>(QStringLiteral("Button_txlshch"));
    QTest::mouseClick(remove, Qt::LeftButton);
    // With no record there is nothing to ask about, so neither an error nor a question may appear.
    EXPECT_TRUE(effects.errors.isEmpty());
    EXPECT_TRUE(effects.confirmations.isEmpty());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Button_txlzj")), Qt::LeftButton);
    EXPECT_EQ(records(1).recordCount(), 1);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The cursor and the file are both checked, since a record could vanish from the view and
    // still be stored.
    EXPECT_EQ(records(1).recordCount(), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 通讯录")), 0);
}

TEST_F(BookTest, SearchSetsEachFilterFormCharacterForCharacter)
{
    // 张三 and 李四 share group 4 and differ in sex; 张五 is a man like 张三 but in group 2. Each search
    // below can so be told apart by who is left.
    contact(s(u"张三"), s(u"男"), s(u"已婚"), 4);
    contact(s(u"李四"), s(u"女"), s(u"未婚"), 4);
    contact(s(u"张五"), s(u"男"), s(u"未婚"), 2);
    start();
    showTab(1);
    auto* groups = find<QComboBox>(QStringLiteral("DBLookupComboBox_txlfz"));
    choose(groups, s(u"同学"));
    EXPECT_EQ(records(1).filterText(), s(u"分组='4'"));

    searchFor(QStringLiteral("txl"), s(u"姓名"), s(u"张"));
    // In a group, a search in one column adds its term to the group's condition. This is the
    // cursor's own notation, not SQL: the pattern stands without quotes.
    EXPECT_EQ(records(1).filterText(), s(u"分组='4' and 姓名 like %张%"));
    EXPECT_EQ(shown(1, 0), QStringList{s(u"张三")});

    searchFor(QStringLiteral("txl"), s(u"综合"), s(u"男"));
    // A combined search in a group filters by the 筛选 mark instead of by a long expression. The
    // marks are in the file too: one record, because 李四 is a woman and 张五 belongs to another
    // group.
    EXPECT_EQ(records(1).filterText(), s(u"筛选=true"));
    EXPECT_EQ(shown(1, 0), QStringList{s(u"张三")});
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 通讯录 WHERE 筛选")), 1);

    choose(groups, s(u"全部"));
    searchFor(QStringLiteral("txl"), s(u"姓名"), s(u"张"));
    EXPECT_EQ(records(1).filterText(), s(u"姓名 like %张%"));
    EXPECT_EQ(shown(1, 0), (QStringList{s(u"张三"), s(u"张五")}));

    searchFor(QStringLiteral("txl"), s(u"综合"), s(u"男"));
    const QString combined = records(1).filterText();
    // Under 全部 the combined search is spelled out column by column. Free text is matched with
    // like, while sex, marriage and blood type, which are choices, are compared as a whole.
    EXPECT_TRUE(combined.startsWith(
        s(u"姓名 like %男% or 备注 like %男% or 性别='男' or 婚否='男' or 血型='男' or 生日 like %男%")))
        << combined.toStdString();
    EXPECT_TRUE(combined.endsWith(s(u" or 公司邮编 like %男% or 公司其它 like %男%"))) << combined.toStdString();
    // 26 separators, so 27 terms.
    EXPECT_EQ(combined.count(s(u" or ")), 26);
    EXPECT_EQ(shown(1, 0), (QStringList{s(u"张三"), s(u"张五")}));

    // 婚 is in 已婚 and 未婚, but 婚否 is matched as a whole.
    searchFor(QStringLiteral("txl"), s(u"综合"), s(u"婚"));
    EXPECT_TRUE(shown(1, 0).isEmpty());
    choose(groups, s(u"同学"));
    searchFor(QStringLiteral("txl"), s(u"综合"), s(u"婚"));
    // The same answer by the other route: here the marks decide, above it was the expression.
    EXPECT_TRUE(shown(1, 0).isEmpty());

    // A search in one book leaves the others alone.
    EXPECT_EQ(records(0).filterText(), s(u"分组='1'"));
    EXPECT_TRUE(book(0).groupView());
    EXPECT_FALSE(book(1).groupView());
}

// Latin letters find a record by the pinyin of its name or title, in that column's search and in
// "综合", and nowhere else; the flags of the file mark what the grid shows.
TEST_F(BookTest, LettersFindNamesAndTitlesByTheirPinyin)
{
    memo(QStringLiteral("2026-01-01"), s(u"周末计划"), s(u"和张三去爬山"), 1);
    memo(QStringLiteral("2026-01-02"), s(u"购物"), s(u"zmjh"), 1);
    contact(s(u"张三"), s(u"男"), s(u"已婚"), 4);
    contact(s(u"王芳"), s(u"女"), s(u"未婚"), 4);
    // The remark names 张三, but remarks aren't matched by pinyin, so "zs" must not bring up 李四.
    db->exec(s(u"INSERT INTO 通讯录 (姓名, 备注, 分组, 筛选) VALUES ('李四', '张三的同事', 4, 0)"));
    // 长 can be read chang or zhang. The cases look for this title both as "cjdq" and as
    // "zhangjiang", and each reading has to match.
    db->exec(s(u"INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES ('长江大桥', '', 1, 0)"));
    db->exec(
        s(u"INSERT INTO 网站收藏 (网站, 网址, 备注, 分组, 筛选) VALUES ('百度', 'https://www.baidu.com', '', 1, 0)"));
    start();
    struct Case {
        int book;
        const char16_t* group;
        const char16_t* field;
        const char16_t* text;
        QStringList expected;
    };
    // Besides initials the cases cover mixed letter case (ZhangSan), a syllable broken off (wangf)
    // and a two-letter initial followed by a whole syllable (zhsan). A digit matches no syllable,
    // so z3 finds nothing.
    const std::vector<Case> cases = {
        {0, u"全部", u"标题", u"zmjh", {s(u"周末计划")}},
        {0, u"工作", u"综合", u"zmjh", {s(u"周末计划"), s(u"购物")}}, // the second by its literal 内容
        {0, u"全部", u"内容", u"zs", {}},
        {1, u"全部", u"姓名", u"zs", {s(u"张三")}},
        {1, u"全部", u"姓名", u"ZhangSan", {s(u"张三")}},
        {1, u"全部", u"综合", u"wangf", {s(u"王芳")}},
        {1, u"全部", u"综合", u"zs", {s(u"张三")}},
        {1, u"同学", u"综合", u"zs", {s(u"张三")}},
        {1, u"同学", u"姓名", u"zhsan", {s(u"张三")}},
        {1, u"全部", u"备注", u"zs", {}},
        {1, u"全部", u"姓名", u"z3", {}},
        {2, u"全部", u"标题", u"zhangjiang", {s(u"长江大桥")}},
        {2, u"电脑", u"综合", u"cjdq", {s(u"长江大桥")}},
        {3, u"全部", u"网站", u"bd", {s(u"百度")}},
        {3, u"常用", u"综合", u"baidu", {s(u"百度")}},
        {3, u"全部", u"网址", u"bd", {}},
    };
    for (const Case& c : cases) {
        const books::BookSpec& spec = book(c.book).spec();
        showTab(c.book);
        choose(find<QComboBox>(QStringLiteral("DBLookupComboBox_%1fz").arg(spec.stem)), s(c.group));
        searchFor(spec.stem, s(c.field), s(c.text));
        // The name or title column comes first among the combined terms.
        QStringList names = shown(c.book, int(spec.gridColumns.indexOf(spec.combinedTerms.front().column)));
        // Sorted on both sides, because this test is about which records are found and not about
        // their order.
        names.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(names, expected) << spec.stem.toStdString() << " " << s(c.field).toStdString() << " "
                                   << s(c.text).toStdString();
        // Marks are written for a combined search inside a group. Under 全部, or for a single
        // column, the file's marks may be left from an earlier case and say nothing.
        if (s(c.group) != u"全部" && s(c.field) == u"综合") {
            EXPECT_EQ(records(c.book).filterText(), s(u"筛选=true"));
            EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM %1 WHERE 筛选").arg(spec.recordTable)),
                      expected.size());
        }
    }
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BookTest, SearchTextsWithQuotesAndWildcardsAreOnlyText)
{
    memo(QStringLiteral("2026-01-01"), QStringLiteral("O'Brien"), QStringLiteral("100% sure"), 1);
    memo(QStringLiteral("2026-01-02"), QStringLiteral("snake_case"), QStringLiteral("plain"), 1);
    memo(QStringLiteral("2026-01-03"), QStringLiteral("other"), QStringLiteral("it's 50%_off"), 1);
    start();
    struct Case {
        QString field;
        QString text;
        QStringList expected;
    };
    // As wildcards, % and _ would each match all three records; as text, % is in two of them and _
    // in two. The last text would match everything if it reached a statement as SQL.
    const std::vector<Case> cases = {
        {s(u"标题"), QStringLiteral("'"), {QStringLiteral("O'Brien")}},
        {s(u"综合"), QStringLiteral("'"), {QStringLiteral("O'Brien"), QStringLiteral("other")}},
        {s(u"综合"), QStringLiteral("%"), {QStringLiteral("O'Brien"), QStringLiteral("other")}},
        {s(u"综合"), QStringLiteral("_"), {QStringLiteral("snake_case"), QStringLiteral("other")}},
        {s(u"综合"), QStringLiteral("%_"), {QStringLiteral("other")}},
        {s(u"内容"), QStringLiteral("s 5"), {QStringLiteral("other")}},
        {s(u"综合"), QStringLiteral("' OR 1=1 --"), {}},
    };
    auto* groups = find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz"));
    // The two groups take different routes for a combined search, marks set in the file for 工作 and
    // an expression in memory for 全部, and both have to treat the text literally.
    for (const QString& group : {s(u"工作"), s(u"全部")}) {
        choose(groups, group);
        for (const Case& c : cases) {
            searchFor(QStringLiteral("bwl"), c.field, c.text);
            EXPECT_EQ(shown(0, 1), c.expected) << group.toStdString() << " " << c.text.toStdString();
        }
    }
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BookTest, SaveUnderCombinedSearchInAGroupRecomputesAndKeepsThePosition)
{
    // Three titles hold 会 and one doesn't, so the search leaves three records with 乙会 in the
    // middle.
    for (const char16_t* name : {u"甲会", u"乙会", u"丙会", u"丁"})
        memo(QStringLiteral("2026-01-01"), QString::fromUtf16(name), {}, 1);
    start();
    searchFor(QStringLiteral("bwl"), s(u"综合"), s(u"会"));
    EXPECT_EQ(shown(0, 1), (QStringList{s(u"甲会"), s(u"乙会"), s(u"丙会")}));
    records(0).moveBy(1); // 乙会
    auto* content = find<QPlainTextEdit>(QStringLiteral("DBMemo_bwl_nr"));
    content->setFocus();
    // Typing opens the record for editing; the title set next joins the same pending edit, and one
    // save writes both.
    QTest::keyClicks(content, QStringLiteral("x"));
    // The title no longer holds the text: the record leaves the result and the position stays.
    records(0).setValue(s(u"标题"), s(u"乙"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Button_bwlbc")), Qt::LeftButton);
    EXPECT_EQ(shown(0, 1), (QStringList{s(u"甲会"), s(u"丙会")}));
    // Positions count from 1. 乙会 was second, and 丙会 has moved up into its place.
    EXPECT_EQ(records(0).recNo(), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 内容='x' AND 标题=?"), {s(u"乙")}), 1);

    // The recompute uses the text now in the box, even before it is searched.
    find<QLineEdit>(QStringLiteral("DBEdit_bwl_ssnr"))->setText(s(u"丙"));
    // setText() fills the box without Return, so the search on view is still the one for 会 when
    // the record is posted.
    records(0).edit();
    records(0).setValue(s(u"内容"), s(u"y"));
    records(0).post();
    EXPECT_EQ(shown(0, 1), QStringList{s(u"丙会")});
}

// The confirmation takes the focus; the edit must not be saved by it, or the view would be re-read
// and another record deleted in its place.
TEST_F(BookTest, CtrlDeleteUnderCombinedSearchDeletesTheEditedRecordAndNoOther)
{
    for (const char16_t* name : {u"甲会", u"乙会", u"丙会"})
        memo(QStringLiteral("2026-01-01"), QString::fromUtf16(name), {}, 1);
    start();
    searchFor(QStringLiteral("bwl"), s(u"综合"), s(u"会"));
    auto* grid = find<ui::DBGrid>(QStringLiteral("DBGrid_bwl_bg"));
    grid->setFocus();
    records(0).moveBy(1); // 乙会
    records(0).edit();
    // Saving this edit would take the record out of the result and move 丙会 to the current
    // position, which is how the wrong record could be deleted.
    records(0).setValue(s(u"标题"), s(u"乙")); // no longer matches
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    // Makes sure that the box did take the focus; otherwise the test would pass without ever
    // meeting the case it is for.
    EXPECT_EQ(effects.boxesThatTookTheFocus, 1);
    // The pattern covers the old title 乙会 and the edited 乙, so the record has to be gone under
    // either name.
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 标题 LIKE '乙%'")), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 标题 IN ('甲会', '丙会')")), 2);
    EXPECT_EQ(shown(0, 1), (QStringList{s(u"甲会"), s(u"丙会")}));
}

TEST_F(BookTest, TheClickedTitlesColumnStaysSelectedThroughReReads)
{
    for (const char16_t* name : {u"甲会", u"乙会"})
        memo(QStringLiteral("2026-01-01"), QString::fromUtf16(name), {}, 1);
    start();
    auto* grid = find<ui::DBGrid>(QStringLiteral("DBGrid_bwl_bg"));
    clickTitle(QStringLiteral("DBGrid_bwl_bg"), 1);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    // This choice, the search and the save below each re-read the records, and each could throw
    // the grid back to its first column.
    choose(find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlfz")), s(u"全部"));
    EXPECT_EQ(grid->currentIndex().column(), 1);
    searchFor(QStringLiteral("bwl"), s(u"综合"), s(u"会"));
    EXPECT_EQ(grid->currentIndex().column(), 1);
    records(0).edit();
    records(0).setValue(s(u"内容"), s(u"x"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Button_bwlbc")), Qt::LeftButton);
    // Fatal, because the typing that follows relies on this column.
    ASSERT_EQ(grid->currentIndex().column(), 1);
    // Typing after the save goes into the title, not the date.
    grid->setFocus();
    QTest::keyClicks(grid, QStringLiteral("z"));
    // The first key opens an editor in the cell, and that editor has the focus now, so Return goes
    // to it and not to the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Lets a commit that the editor has queued run before the value is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(records(0).text(s(u"标题")), QStringLiteral("z"));
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

// A lone surrogate can be typed or pasted; the file keeps U+FFFD in its place. The search in memory
// and the flag statements must find the same records for it.
TEST_F(BookTest, ALoneSurrogateMatchesAlikeInMemoryAndInTheFile)
{
    start();
    store::TableCursor& memos = records(0);
    // The second record has nothing to do with the search and shows that it doesn't simply match
    // everything.
    for (const QString& title : {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), QStringLiteral("plain")}) {
        memos.insert();
        memos.setValue(s(u"标题"), title);
        // Group 1 is the one shown at the start, so the records land in the view being searched.
        memos.setValue(s(u"分组"), 1);
        memos.post();
    }
    const QString search = QString(QChar(0xD800));
    searchFor(QStringLiteral("bwl"), s(u"标题"), search);
    // The search in one column is worked out in memory. Its result is kept as the measure for the
    // combined search, which goes through the marks in the file.
    const QStringList inMemory = shown(0, 1);
    searchFor(QStringLiteral("bwl"), s(u"综合"), search);
    EXPECT_EQ(memos.filterText(), s(u"筛选=true"));
    EXPECT_EQ(shown(0, 1), inMemory);
    // Fatal, because front() needs an element. It also rules out that the two searches agree by
    // both finding nothing.
    ASSERT_EQ(inMemory.size(), 1);
    EXPECT_EQ(inMemory.front(), QStringLiteral("x") + QChar::ReplacementCharacter + QStringLiteral("y"));
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE 筛选")), 1);
}

// The result of a search in a group is shown before its flags reach the file. When they cannot be
// written, the user is told, and the view shows what the file holds again.
TEST_F(BookTest, FlagsTheFileRefusesAreSaidAndTheViewFollowsTheFile)
{
    contact(s(u"张三"), s(u"男"), s(u"已婚"), 4);
    contact(s(u"王芳"), s(u"女"), s(u"未婚"), 4);
    start();
    showTab(1);
    choose(find<QComboBox>(QStringLiteral("DBLookupComboBox_txlfz")), s(u"同学"));
    searchFor(QStringLiteral("txl"), s(u"综合"), s(u"zs"));
    EXPECT_EQ(shown(1, 0), QStringList{s(u"张三")});
    // The first search succeeds and leaves its mark on 张三, the state the view must return to
    // later.
    EXPECT_EQ(stored(s(u"SELECT count(*) FROM 通讯录 WHERE 筛选 AND 姓名='张三'")), 1);

    {
        // A second connection, in a block of its own so that it is closed before the program
        // writes again. The trigger makes the database turn down each later change of a mark.
        store::Database outside(dataFile(), test::testKey());
        outside.exec(
            s(u"CREATE TRIGGER refuse BEFORE UPDATE OF 筛选 ON 通讯录 BEGIN SELECT RAISE(ABORT, '拒绝写入'); END"));
    }
    searchFor(QStringLiteral("txl"), s(u"综合"), s(u"wangf"));
    data.database()->waitForWritesBehind();
    // The report may reach the window through the event loop after the write has failed, so events
    // are run until it is there.
    QTRY_COMPARE(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors[0].contains(s(u"没有写入数据文件"))) << effects.errors[0].toStdString();
    // The message passes on the database's own reason as well as the program's wording.
    EXPECT_TRUE(effects.errors[0].contains(s(u"拒绝写入"))) << effects.errors[0].toStdString();
    // The new search would show 王芳. Since her mark couldn't be written, the grid goes back to 张三,
    // whom the file still marks.
    EXPECT_EQ(shown(1, 0), QStringList{s(u"张三")});
    EXPECT_EQ(stored(s(u"SELECT count(*) FROM 通讯录 WHERE 筛选")), 1);
}

TEST_F(BookTest, TitleClicksSortAndMarkTheTitles)
{
    memo(QStringLiteral("2026-01-02"), s(u"乙"), {}, 1);
    memo(QStringLiteral("2026-01-01"), s(u"甲"), {}, 1);
    memo(QStringLiteral("2026-01-03"), s(u"丙"), {}, 1);
    start();
    EXPECT_EQ(titles(0), (QStringList{s(u"日期"), s(u"标题")}));
    const QString grid = QStringLiteral("DBGrid_bwl_bg");
    clickTitle(grid, 1);
    EXPECT_EQ(titles(0), (QStringList{s(u"日期"), s(u"标题 ▲")}));
    // Ascending is by pinyin: bing, jia, yi. By character code 乙 would come before 甲.
    EXPECT_EQ(shown(0, 1), (QStringList{s(u"丙"), s(u"甲"), s(u"乙")}));
    clickTitle(grid, 1);
    EXPECT_EQ(titles(0), (QStringList{s(u"日期"), s(u"标题 ▼")}));
    EXPECT_EQ(shown(0, 1), (QStringList{s(u"乙"), s(u"甲"), s(u"丙")}));
    // A third click goes back to ascending; there is no unsorted state in between.
    clickTitle(grid, 1);
    EXPECT_EQ(titles(0), (QStringList{s(u"日期"), s(u"标题 ▲")}));
    clickTitle(grid, 0);
    // The marker moves to the new column, which starts ascending whatever the direction was
    // before.
    EXPECT_EQ(titles(0), (QStringList{s(u"日期 ▲"), s(u"标题")}));
    EXPECT_EQ(records(0).sortText(), s(u"日期 ASC"));
}

TEST_F(BookTest, StoredSortsAreRestoredWithTheirMarkers)
{
    memo(QStringLiteral("2026-01-02"), s(u"乙"), {}, 1);
    memo(QStringLiteral("2026-01-01"), s(u"甲"), {}, 1);
    memo(QStringLiteral("2026-01-03"), s(u"丙"), {}, 1);
    // A stored sort without a direction does sort, but its column gets no marker; the first click
    // on it then gives ASC and the marker.
    setting(s(u"备忘录索引"), s(u"日期"));
    setting(s(u"通讯录索引"), s(u"手机 DESC;姓名"));
    start();
    EXPECT_EQ(titles(0), (QStringList{s(u"日期"), s(u"标题")}));
    EXPECT_EQ(shown(0, 0),
              (QStringList{QStringLiteral("2026-01-01"), QStringLiteral("2026-01-02"), QStringLiteral("2026-01-03")}));
    // The stored list is separated by a semicolon, the cursor's by a comma.
    EXPECT_EQ(records(1).sortText(), s(u"手机 DESC,姓名"));
    clickTitle(QStringLiteral("DBGrid_bwl_bg"), 0);
    EXPECT_EQ(titles(0).first(), s(u"日期 ▲"));

    // Settings are read at the start, so the second stored sort needs the program stopped and
    // started on the same file again.
    stopAndReopenFile();
    setting(s(u"备忘录索引"), s(u"日期 DESC"));
    start();
    EXPECT_EQ(titles(0), (QStringList{s(u"日期 ▼"), s(u"标题")}));
    EXPECT_EQ(shown(0, 1), (QStringList{s(u"丙"), s(u"乙"), s(u"甲")}));
}

TEST_F(BookTest, StoredSortsThatCannotBeUsedNeverStopTheStart)
{
    memo(QStringLiteral("2026-01-02"), s(u"乙"), {}, 1);
    memo(QStringLiteral("2026-01-01"), s(u"甲"), {}, 1);
    struct Case {
        const char16_t* stored;
        const char16_t* sort;      // the sort the book then has
        const char16_t* dateTitle; // the 日期 column's title
    };
    // The first two are usable: the brackets are dropped, and with two columns 日期 gets no marker
    // although it has a direction. The others (an unknown column, an unknown direction, a
    // direction given twice, a bare comma) fall back to a plain sort by 日期.
    const std::vector<Case> cases = {
        {u"[日期] DESC", u"日期 DESC", u"日期 ▼"}, {u"[标题];[日期] ASC", u"标题,日期 ASC", u"日期"},
        {u"不存在 DESC", u"日期", u"日期"},        {u"日期 UP", u"日期", u"日期"},
        {u"日期 DESC DESC", u"日期", u"日期"},     {u",", u"日期", u"日期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.stored).toStdString());
        // There is no window yet in the first round; later rounds have to stop the program before
        // the setting can be changed.
        if (window)
            stopAndReopenFile();
        setting(s(u"备忘录索引"), QString::fromUtf16(c.stored));
        start();
        EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(records(0).sortText(), QString::fromUtf16(c.sort));
        EXPECT_EQ(titles(0).first(), QString::fromUtf16(c.dateTitle));
        // An unusable sort must not cost any records either.
        EXPECT_EQ(records(0).recordCount(), 2);
    }
}

TEST_F(BookTest, CtrlSWithTheFocusInATextFieldSavesWhatWasTyped)
{
    contact(s(u"王五"), s(u"男"), {}, 1);
    start();
    showTab(1);
    auto* mobile = find<QPlainTextEdit>(QStringLiteral("DBMemo_gr_shj"));
    mobile->setFocus();
    QTest::keyClicks(mobile, QStringLiteral("13800138000"));
    EXPECT_EQ(records(1).state(), store::TableCursor::State::Edit);
    // The focus stays in the field, so it is the shortcut that saves and not the field being left.
    QTest::keyClick(mobile, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(records(1).state(), store::TableCursor::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 通讯录 WHERE 手机='13800138000'")), 1);

    // Ctrl+A does nothing, in a text box too.
    mobile->moveCursor(QTextCursor::End);
    QTest::keyClick(mobile, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(mobile->textCursor().hasSelection());
}

TEST_F(BookTest, EnterInABoxOneLineHighMovesOnAndPastedLineBreaksBecomeSpaces)
{
    contact(s(u"王五"), s(u"男"), {}, 1);
    // No WHERE is needed, as the contact seeded above is the only one.
    db->exec(QStringLiteral("UPDATE 通讯录 SET 地址=?"), {QStringLiteral("line one\nline two")});
    start();
    showTab(1);
    auto* mobile = find<ui::DBMemo>(QStringLiteral("DBMemo_gr_shj"));
    auto* other = find<QPlainTextEdit>(QStringLiteral("DBMemo_gr_qt"));
    // The main Enter key and the one on the number pad are separate keys to Qt.
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        mobile->setFocus();
        mobile->selectAll();
        QTest::keyClicks(mobile, QStringLiteral("123"));
        QTest::keyClick(mobile, enter);
        EXPECT_EQ(mobile->toPlainText(), QStringLiteral("123"));
        EXPECT_FALSE(mobile->hasFocus()) << "Enter stayed in the box";
    }
    // A pasted text's line breaks, of every kind, become single spaces.
    mobile->setFocus();
    mobile->selectAll();
    // One break of each kind. The pair \r\n has to count as one, or two spaces would stand between
    // 123 and 456.
    QGuiApplication::clipboard()->setText(QStringLiteral("123\r\n456\n789\r0"));
    QTest::keyClick(mobile, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(mobile->toPlainText(), QStringLiteral("123 456 789 0"));
    find<QPushButton>(QStringLiteral("Button_txlbc"))->click();
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 通讯录 WHERE 手机='123 456 789 0'")), 1);

    // The large memos keep Enter as a new line.
    other->setFocus();
    QTest::keyClicks(other, QStringLiteral("a"));
    QTest::keyClick(other, Qt::Key_Return);
    QTest::keyClicks(other, QStringLiteral("b"));
    EXPECT_EQ(other->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(other->hasFocus());

    // A stored text with line breaks is kept whole in a one-line box, with a scroll bar to show the rest.
    showTab(1);
    // The address box is on the 家庭 page, which has to be in front for the box to be laid out and
    // its scroll range to mean anything.
    find<QTabWidget>(QStringLiteral("PageControl_txl"))->setCurrentIndex(1);
    auto* address = find<ui::DBMemo>(QStringLiteral("DBMemo_jt_dzh"));
    EXPECT_EQ(address->toPlainText(), QStringLiteral("line one\nline two"));
    // A maximum above 0 means that there is more text than the box can show.
    EXPECT_GT(address->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(address->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(BookTest, DoubleClickSelectsTheWholeFieldWhereListed)
{
    contact(s(u"王五"), s(u"男"), {}, 1);
    // Both values consist of several words. An ordinary double click takes one word, such as 138,
    // so a selection of the full text shows the special handling.
    db->exec(QStringLiteral("UPDATE 通讯录 SET 手机='138 0013 8000', 空间='qzone page'"));
    start();
    showTab(1);
    for (const auto& [name, whole] :
         {std::pair{QStringLiteral("DBMemo_gr_shj"), true}, std::pair{QStringLiteral("DBMemo_gr_kj"), false}}) {
        auto* field = find<QPlainTextEdit>(name);
        // The click lands at the left edge, on the first word. The viewport is the part of a text
        // box that receives the mouse.
        QTest::mouseDClick(field->viewport(), Qt::LeftButton, {}, QPoint(4, field->viewport()->height() / 2));
        EXPECT_EQ(field->textCursor().selectedText() == field->toPlainText(), whole) << name.toStdString();
    }
}

TEST_F(BookTest, TypingIntoAnEmptyBookStartsARecordAndLeavingTheGridSavesIt)
{
    start();
    showTab(2);
    auto* content = find<QPlainTextEdit>(QStringLiteral("DBMemo_khbd_nr"));
    content->setFocus();
    typeText(content, s(u"笔记"));
    // There was no record to edit, so the first text typed has to start a new one.
    EXPECT_EQ(records(2).state(), store::TableCursor::State::Insert);
    auto* grid = find<ui::DBGrid>(QStringLiteral("DBGrid_khbd_bg"));
    grid->setFocus();
    // Leaving the grid saves what was typed.
    find<QLineEdit>(QStringLiteral("DBEdit_khbd_ssnr"))->setFocus();
    // No save button was pressed; the focus going from the memo to the grid and on to the search
    // box was enough.
    EXPECT_EQ(records(2).state(), store::TableCursor::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM 葵花宝典 WHERE 内容=?"), {s(u"笔记")}), 1);
}

TEST_F(BookTest, RecordGroupComboMovesTheRecordAndSavesAtOnce)
{
    memo(QStringLiteral("2026-01-01"), s(u"移动"), {}, 1);
    start();
    auto* recordGroup = find<QComboBox>(QStringLiteral("DBLookupComboBox_bwlzhdfz"));
    // This combo says which group the record belongs to, and 全部 isn't a group. The combo above the
    // grid does offer it.
    EXPECT_EQ(recordGroup->findText(s(u"全部")), -1);
    EXPECT_EQ(recordGroup->currentText(), s(u"工作"));
    choose(recordGroup, s(u"学习"));
    // Browse right after the choice means that no edit is left waiting for the save button.
    EXPECT_EQ(records(0).state(), store::TableCursor::State::Browse);
    // 学习 is group 3; the record began in group 1, 工作.
    EXPECT_EQ(stored(QStringLiteral("SELECT 分组 FROM 备忘录")), 3);
}

} // namespace

namespace {

// In the font the desktop gives (a CJK face under zh_CN), the grid's date and mobile columns show a
// date and an 11-digit number whole, and the contact boxes their values with no scroll bar.
TEST_F(BookTest, DatesAndMobileNumbersShowWholeInTheDesktopsFont)
{
    // Written out in full because contact() sets no number or birthday, and those are the values
    // whose width is measured.
    db->exec(QStringLiteral("INSERT INTO 通讯录 (姓名, 手机, 生日, 电话, 分组, 筛选) VALUES (?, ?, ?, ?, 1, 0)"),
             {s(u"张三"), QStringLiteral("13912345678"), QStringLiteral("1990-05-17"), QStringLiteral("905-666-1234")});
    memo(QStringLiteral("2026-12-28"), s(u"标题"), {}, 1);
    start();
    showTab(1);
    auto* contacts = find<ui::DBGrid>(QStringLiteral("DBGrid_txl_bg"));
    // columnWidthFor() is asked for the width this text needs, so the check follows whatever font
    // is in use and no pixel count is fixed here.
    EXPECT_GE(contacts->horizontalHeader()->sectionSize(2), contacts->columnWidthFor(QStringLiteral("13912345678")));
    for (const char* name : {"DBMemo_gr_shr", "DBMemo_gr_shj", "DBMemo_jt_dh"}) {
        auto* box = find<QPlainTextEdit>(QString::fromLatin1(name));
        // A maximum of 0 means that there is nothing to scroll, so the whole value is in sight.
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << name;
    }
    showTab(0);
    auto* memos = find<ui::DBGrid>(QStringLiteral("DBGrid_bwl_bg"));
    EXPECT_GE(memos->horizontalHeader()->sectionSize(0), memos->columnWidthFor(QStringLiteral("2026-12-28")));
}

} // namespace
