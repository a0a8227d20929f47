/*
 * Drives the contact tab of the real main window with mouse and key events and checks what the
 * user would get: memo text, clipboard, tooltips, opened addresses and the biorhythm chart. The
 * fixture's constructor stores two contacts and the settings, then each test calls start() and
 * finds its controls by object name. Outside effects such as errors, tips and opened URLs are read
 * back from the shared effects object, which also supplies today's date. Moving the cursor from
 * contacts() changes the record that the labels and boxes work on.
 */
#include "contacts/CardTexts.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace jnh;
using jnh::test::s;

namespace {

// The contact tab of the real main window on two filled contacts, its labels driven by their names.
class ContactToolsTest : public test::ProgramFixture {
protected:
    // Runs before a test calls start(), so the window opens on these rows and settings.
    ContactToolsTest()
    {
        // Seven placeholders carry what differs between the contacts; phone numbers, address and
        // company are the same for both. 传真, 公司地址 and 公司邮编 are not filled, so the company card
        // expected below has no lines for them.
        const QString insert = QStringLiteral(
            "INSERT INTO 通讯录 (姓名, 手机, 主页, 空间, 电邮, 生日, 电话, 地址, 邮编, 公司, 公司电话, 公司主页, "
            "公司电邮, 分组, 筛选) "
            "VALUES (?, '139', ?, ?, ?, ?, '010-1', '北京', '100000', '某公司', '010-2', ?, ?, 2, 0)");
        db->exec(insert,
                 {s(u"甲"), QStringLiteral("jia.cn"), QStringLiteral("http://space.cn/jia"), QStringLiteral("jia@a.cn"),
                  QStringLiteral("1980-05-03"), QStringLiteral("co.cn"), QStringLiteral("hr@co.cn")});
        // 乙 has no birthday, home page or mail address: the record for the cases where a click
        // must do nothing.
        db->exec(insert, {s(u"乙"), QString(), QString(), QString(), QString(), QString(), QString()});
        // Matches the 2 both rows carry in 分组.
        setting(s(u"通讯录分组"), 2);
        setting(s(u"活动窗口"), 1);
    }

    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. T defaults to
    // QWidget for callers that need just geometry, visibility or focus.
    template <class T = QWidget> T* find(const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }

    void click(const char* label) { QTest::mouseClick(find<QLabel>(label), Qt::LeftButton); }
    QPlainTextEdit* memo() { return find<QPlainTextEdit>("Memo_gr_shr"); }
    void showPage(int index) { find<QTabWidget>("PageControl_txl")->setCurrentIndex(index); }
    store::TableCursor& contacts() { return data.book(1).records; }
};

TEST_F(ContactToolsTest, TheAnalysisMemoLiesOverTheOtherMemoAndShowsAndHidesByTheRules)
{
    start();
    QPlainTextEdit* analysis = memo();
    auto* other = find("DBMemo_gr_qt");
    EXPECT_FALSE(analysis->isVisible());
    window->resize(900, 650);
    // The layout follows a resize through events, so they are handled before the two geometries
    // are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(analysis->geometry(), other->geometry());

    click("Label_gr_xm");
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_TRUE(analysis->hasFocus());
    EXPECT_TRUE(analysis->toPlainText().startsWith(s(u"甲,139,北京,100000")));
    // Another contact, a search or a resize leave it shown with its text.
    contacts().next();
    // The cursor is on 乙 by now, yet the text must still begin with 甲: the memo is built by a
    // click and does not follow the record.
    window->resize(960, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_EQ(analysis->geometry(), other->geometry());
    EXPECT_TRUE(analysis->toPlainText().startsWith(s(u"甲")));

    // A double-click hides it and gives the focus to the 其它 memo.
    QTest::mouseDClick(analysis->viewport(), Qt::LeftButton);
    // Hiding goes by a double-click on the viewport, since that is the part of a text edit that
    // receives mouse events.
    EXPECT_FALSE(analysis->isVisible());
    EXPECT_TRUE(other->hasFocus());

    // Back to 甲 first: on 乙 the birthday is empty and the click would not show the memo.
    contacts().first();
    click("Label_gr_shr");
    EXPECT_TRUE(analysis->isVisible());
    showPage(1); // a change of sub-tab hides it
    showPage(0);
    EXPECT_FALSE(analysis->isVisible());
}

TEST_F(ContactToolsTest, TheCardsGoOntoTheClipboardFromTheRecord)
{
    start();
    // Sub-tab 2 holds the company labels, 1 the family ones and 0 the personal ones; the page is
    // brought up before its labels are clicked.
    showPage(2);
    click("Label_gs_mch");
    const QString company = QGuiApplication::clipboard()->text();
    EXPECT_EQ(company, s(u"姓名：甲\r\n公司：某公司\r\n电话：010-2\r\n邮箱：hr@co.cn\r\n主页：co.cn\r\n"));
    // A second click must replace the first card, not add to it.
    click("Label_gs_mch");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), company); // the same twice
    showPage(1);
    click("Label_jt_dh");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s(u"姓名：甲\r\n电话：010-1\r\n地址：北京\r\n邮编：100000\r\n"));
    showPage(0);
    EXPECT_FALSE(memo()->isVisible()); // the card was built into the hidden memo
    // Each card says, beside the label clicked and without a box to dismiss, where it went.
    EXPECT_EQ(effects.tips, QStringList(3, s(u"已复制到剪贴板")));
    EXPECT_EQ(
        effects.tipPlaces,
        (QStringList{QStringLiteral("Label_gs_mch"), QStringLiteral("Label_gs_mch"), QStringLiteral("Label_jt_dh")}));
    EXPECT_TRUE(effects.informations.isEmpty());

    // The builders read the record: text still in a box with the focus is not seen.
    showPage(1);
    auto* phone = find<QPlainTextEdit>("DBMemo_jt_dh");
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("9"));
    click("Label_jt_dh");
    // The colon before and the break after pin both ends of the number, so a 9 typed at either end
    // would fail the check.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(s(u"电话：010-1\r\n")));
}

TEST_F(ContactToolsTest, TheBirthdayLabelAnalysesTheBoxAsTyped)
{
    // Fixes the day the memo counts to: from 1980-05-03 that is 15962 days.
    effects.fixedToday = QDate(2024, 1, 15);
    start();
    auto* birthday = find<QPlainTextEdit>("DBMemo_gr_shr");
    click("Label_gr_shr");
    EXPECT_TRUE(memo()->toPlainText().contains(s(u"1980-5-3─2024-01-15=15962天")));
    // Kept to show that a refused birthday leaves the earlier analysis untouched.
    const QString before = memo()->toPlainText();

    // A birthday typed and not saved is analysed; one that is no date names the text, the memo stays.
    birthday->setFocus();
    // Selecting first makes the typed text replace the old birthday instead of being inserted into
    // it.
    birthday->selectAll();
    QTest::keyClicks(birthday, QStringLiteral("1981-02-29"));
    click("Label_gr_shr");
    EXPECT_EQ(effects.errors, QStringList{s(u"“1981-02-29”不是有效的日期")});
    EXPECT_EQ(memo()->toPlainText(), before);
    EXPECT_TRUE(memo()->isVisible());
    birthday->selectAll();
    QTest::keyClicks(birthday, QStringLiteral("1990-05-03"));
    click("Label_gr_shr");
    EXPECT_TRUE(memo()->toPlainText().contains(QStringLiteral("1990-5-3")));

    // An empty birthday does nothing.
    contacts().next();
    // Drops the error from the refused date, so the check below sees just the click on 乙.
    effects.errors.clear();
    click("Label_gr_shr");
    EXPECT_TRUE(memo()->toPlainText().contains(QStringLiteral("1990-5-3")));
    EXPECT_TRUE(effects.errors.isEmpty());
}

TEST_F(ContactToolsTest, LinksOpenThroughTheSeam)
{
    start();
    click("Label_gr_site");
    click("Label_gr_dy");
    click("Label_gr_kj");
    QTest::mouseClick(find<QPlainTextEdit>("DBMemo_gr_kj")->viewport(), Qt::LeftButton);
    showPage(2);
    click("Label_gs_zhy");
    click("Label_gs_dy");
    EXPECT_EQ(effects.openedUrls,
              (QList<QUrl>{QUrl(QStringLiteral("http://jia.cn")), QUrl(QStringLiteral("mailto:jia@a.cn")),
                           QUrl(QStringLiteral("http://space.cn/jia")), QUrl(QStringLiteral("http://space.cn/jia")),
                           QUrl(QStringLiteral("http://co.cn")), QUrl(QStringLiteral("mailto:hr@co.cn"))}));
    // Empty values open nothing.
    effects.openedUrls.clear();
    contacts().next();
    // The company page is still in front, so its labels are tried before switching to page 0.
    for (const char* label : {"Label_gs_zhy", "Label_gs_dy"})
        click(label);
    showPage(0);
    for (const char* label : {"Label_gr_site", "Label_gr_dy", "Label_gr_kj"})
        click(label);
    EXPECT_TRUE(effects.openedUrls.isEmpty());
    EXPECT_TRUE(effects.errors.isEmpty());

    // A desktop with no browser or mail program: said, with the address.
    contacts().first();
    // Makes opening fail from here on. The message then names a browser for http addresses and a
    // mail program for mailto ones.
    effects.openUrlAnswer = false;
    click("Label_gr_site");
    click("Label_gr_dy");
    EXPECT_EQ(effects.errors,
              (QStringList{QStringLiteral("无法打开“http://jia.cn”：没有找到可用的浏览器"),
                           QStringLiteral("无法打开“mailto:jia@a.cn”：没有找到可用的邮件程序")}));
}

TEST_F(ContactToolsTest, HoverLabelsLightUpAndTheCardLabelsDoNot)
{
    start();
    // An empty hover means that the label must not react to the pointer: no colour change, no
    // underline, the plain arrow cursor.
    struct Case {
        const char* name;
        const char16_t* hint;
        Qt::CursorShape cursor;
        std::optional<QColor> hover;
    };
    const std::vector<Case> cases = {
        {"Label_gr_xm", u"生成常用信息", Qt::PointingHandCursor, ui::LinkLabel::kGreen},
        {"Label_gr_shr", u"查看三节律", Qt::PointingHandCursor, ui::LinkLabel::kGreen},
        {"Label_gr_site", u"访问个人主页", Qt::PointingHandCursor, ui::LinkLabel::kBlue},
        {"Label_gr_kj", u"访问个人空间", Qt::PointingHandCursor, ui::LinkLabel::kBlue},
        {"Label_gr_dy", u"给个人邮箱发邮件", Qt::PointingHandCursor, ui::LinkLabel::kBlue},
        {"Label_gs_zhy", u"访问公司主页", Qt::PointingHandCursor, ui::LinkLabel::kBlue},
        {"Label_gs_dy", u"给公司邮箱发邮件", Qt::PointingHandCursor, ui::LinkLabel::kBlue},
        {"Label_gs_mch", u"复制公司信息", Qt::ArrowCursor, std::nullopt},
        {"Label_jt_dh", u"复制家庭信息", Qt::ArrowCursor, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* label = find<QLabel>(c.name);
        EXPECT_EQ(label->toolTip(), QString::fromUtf16(c.hint));
        EXPECT_EQ(label->cursor().shape(), c.cursor);
        const QColor before = label->palette().color(QPalette::WindowText);
        // The event is sent straight to the label, so the result does not depend on where the real
        // pointer is or which sub-tab is in front.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &move);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.hover.value_or(before));
        EXPECT_EQ(label->font().underline(), c.hover.has_value());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(label, &leave);
        // After the pointer leaves, the link labels must be black, while the card labels keep the
        // colour they had before.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.hover ? QColor(Qt::black) : before);
        EXPECT_FALSE(label->font().underline());
    }
}

} // namespace

namespace {

// The 生日 box tells the lunar date of birth and when the next lunar birthday falls, following the
// record and what is typed; a text that is no date has no tip.
TEST_F(ContactToolsTest, TheBirthdayBoxTellsTheLunarBirthday)
{
    // Set before start() because the first tooltip is checked without a click. The lunar birthdays
    // of 2026 are over by this day, so both expected dates fall in 2027.
    effects.fixedToday = QDate(2026, 12, 13);
    start();
    auto* birthday = find<QPlainTextEdit>("DBMemo_gr_shr");
    // 1980-05-03 is 庚申年三月十九; 三月十九 next falls on 2027-04-25.
    EXPECT_EQ(birthday->toolTip(), s(u"农历 庚申年三月十九，下一个农历生日 2027-04-25（星期日）"));
    birthday->setFocus();
    birthday->selectAll();
    QTest::keyClicks(birthday, QStringLiteral("1990-05-17"));
    EXPECT_EQ(birthday->toolTip(), s(u"农历 庚午年四月廿三，下一个农历生日 2027-05-28（星期五）"));
    birthday->selectAll();
    QTest::keyClicks(birthday, QStringLiteral("1981-02-29"));
    EXPECT_TRUE(birthday->toolTip().isEmpty());
    // Drops the typed 1981-02-29 before the cursor moves; the last check, back on 甲, needs the
    // stored 1980-05-03 again.
    contacts().cancel();
    contacts().next(); // 乙 has no birthday
    EXPECT_TRUE(birthday->toolTip().isEmpty());
    contacts().prior();
    EXPECT_TRUE(birthday->toolTip().startsWith(s(u"农历 庚申年三月十九")));
}

// "三节律": the three cycles as curves around today, from a right-click on the 生日 label or the
// analysis memo's menu.
class BiorhythmChartTest : public ContactToolsTest {
protected:
    // Looks among the top-level windows because the chart has a window of its own. Visibility
    // counts, so a closed chart window that still exists is not taken for an open one.
    static QWidget* openChart()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("Form_sjl") && w->isVisible())
                return w;
        }
        return nullptr;
    }
    void rightClick(QWidget* widget)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &event);
    }
    // The remainder the analysis text gives for a cycle ("体力余数:05").
    int analysedRemainder(const QString& label)
    {
        // Reads the two digits behind the label and the three characters of 余数: after it. In
        // 体力余数:05 they start at offset 2 + 3 = 5 and give 5.
        const QString text = memo()->toPlainText();
        const qsizetype at = text.indexOf(label + QStringLiteral("余数:"));
        EXPECT_GE(at, 0) << label.toStdString();
        return text.mid(at + label.size() + 3, 2).toInt();
    }
};

TEST_F(BiorhythmChartTest, TheCurvesAgreeWithTheAnalysis)
{
    start();
    click("Label_gr_shr"); // the analysis text of 1980-05-03 on 2026-12-12
    rightClick(find<QLabel>("Label_gr_shr"));
    QWidget* chartWindow = openChart();
    ASSERT_TRUE(chartWindow);
    EXPECT_EQ(chartWindow->windowTitle(), s(u"三节律"));
    auto* view = chartWindow->findChild<QChartView*>(QStringLiteral("Chart_sjl"));
    ASSERT_TRUE(view);
    QChart* chart = view->chart();
    QStringList names;
    for (QAbstractSeries* series : chart->series())
        names << series->name();
    // The order matters below: series 0 to 2 are the curves, in the order of the cycles array, and
    // series 3 holds the critical days.
    EXPECT_EQ(names,
              (QStringList{s(u"体力（23天）"), s(u"情绪（28天）"), s(u"智力（33天）"), s(u"临界日"), s(u"今天")}));

    const QDate today = effects.fixedToday;
    const QDate born(1980, 5, 3);
    const std::array<std::pair<const char16_t*, int>, 3> cycles = {{{u"体力", 23}, {u"情绪", 28}, {u"智力", 33}}};
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        SCOPED_TRACE(i);
        auto* curve = qobject_cast<QLineSeries*>(chart->series()[qsizetype(i)]);
        ASSERT_TRUE(curve);
        ASSERT_EQ(curve->count(), 46); // 15 days before today, today and 30 after
        const int remainder = analysedRemainder(QString::fromUtf16(cycles[i].first));
        // The 17024 days since birth leave 4 of 23, 0 of 28 and 29 of 33. Point 15 is today, so
        // the curves stand there at about 88.8, 0 and -69.
        EXPECT_EQ(remainder, int(born.daysTo(today) % cycles[i].second));
        EXPECT_NEAR(curve->at(15).y(), 100.0 * std::sin(2.0 * M_PI * remainder / cycles[i].second), 1e-9);
        // x is a time in milliseconds; comparing dates leaves the hour of the point free.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(curve->at(15).x())).date(), today);
    }

    // Each critical mark lies on zero where a curve changes sides (or touches zero).
    auto* critical = qobject_cast<QScatterSeries*>(chart->series()[3]);
    ASSERT_TRUE(critical);
    // The half periods are 11.5, 14 and 16.5 days, so 45 days hold at least 3, 3 and 2 crossings;
    // the bound of 5 leaves room for shared days.
    EXPECT_GE(critical->count(), 5); // 45 days hold at least one crossing of each cycle
    for (const QPointF& mark : critical->points()) {
        EXPECT_EQ(mark.y(), 0.0);
        bool onACurve = false;
        for (int c = 0; c < 3; ++c) {
            const auto* curve = static_cast<QLineSeries*>(chart->series()[c]);
            for (int p = 0; p + 1 < curve->count(); ++p) {
                const QPointF a = curve->at(p);
                const QPointF b = curve->at(p + 1);
                if (mark.x() >= a.x() && mark.x() <= b.x()) {
                    // Height of the curve at the mark, on the straight line between the two
                    // neighbouring days.
                    const qreal y = a.y() + (b.y() - a.y()) * (mark.x() - a.x()) / (b.x() - a.x());
                    // With an odd period the zero falls between two days. In the 23-day cycle days
                    // 11 and 12 stand at about +13.6 and -13.6, so the limit of 15 accepts a mark
                    // placed on either of them.
                    onACurve = onACurve || (std::abs(y) < 1e-6 || (a.y() * b.y() < 0 && std::abs(y) < 15));
                }
            }
        }
        EXPECT_TRUE(onACurve) << QDateTime::fromMSecsSinceEpoch(qint64(mark.x())).toString().toStdString();
    }

    // The pointer over a day reads that day's values out.
    auto* readout = chartWindow->findChild<QLabel*>(QStringLiteral("Label_sjlsz"));
    ASSERT_TRUE(readout);
    const QPointF tomorrow(qreal(QDateTime(today.addDays(1), QTime(12, 0)).toMSecsSinceEpoch()), 0);
    // From chart values to the chart's own coordinates, then to the scene, then to the view's
    // viewport, where the mouse event is delivered.
    const QPoint at = view->mapFromScene(chart->mapToScene(chart->mapToPosition(tomorrow)));
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(readout->text().startsWith(today.addDays(1).toString(Qt::ISODate))) << readout->text().toStdString();
    // Tomorrow's remainder is today's plus one, here 4 + 1, shown as 05; the modulo takes 22 back
    // to 0.
    EXPECT_TRUE(readout->text().contains(
        s(u"体力 余数%1").arg((analysedRemainder(s(u"体力")) + 1) % 23, 2, 10, QLatin1Char('0'))))
        << readout->text().toStdString();
    // "离开" takes it away with the window.
    window->findChild<QPushButton*>(QStringLiteral("Button_lk"))->click();
    EXPECT_FALSE(chartWindow->isVisible());
}

TEST_F(BiorhythmChartTest, TheMemoMenuOpensItAndATextThatIsNoDateIsSaid)
{
    start();
    click("Label_gr_shr");
    // The analysis memo's own menu carries the item.
    Q_EMIT memo()->customContextMenuRequested(QPoint(5, 5));
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    }
    ASSERT_TRUE(menu);
    QAction* item = menu->findChild<QAction*>(QStringLiteral("menu_sjlqx"));
    ASSERT_TRUE(item);
    // The item works without its menu on screen; triggering it directly needs no menu geometry.
    menu->hide();
    item->trigger();
    ASSERT_TRUE(openChart());
    // Closed here so that the later checks for no open chart can tell that the refused texts
    // opened none.
    openChart()->close();

    auto* birthday = find<QPlainTextEdit>("DBMemo_gr_shr");
    birthday->setPlainText(QStringLiteral("1981-02-29"));
    rightClick(find<QLabel>("Label_gr_shr"));
    EXPECT_EQ(effects.errors, QStringList{s(u"“1981-02-29”不是有效的日期")});
    EXPECT_FALSE(openChart());
    // An empty birthday gets an information box here, whereas a left click on the same label does
    // nothing.
    birthday->setPlainText(QString());
    rightClick(find<QLabel>("Label_gr_shr"));
    EXPECT_EQ(effects.informations, QStringList{s(u"请先填写生日（如 1990-05-17）。")});
    EXPECT_FALSE(openChart());
}

} // namespace
