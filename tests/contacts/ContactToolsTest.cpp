#include "contacts/CardTexts.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The contact tab of the real main window on two filled contacts, its labels driven by their names.
class ContactToolsTest : public test::ProgramFixture {
protected:
    ContactToolsTest()
    {
        const QString insert = QStringLiteral(
            "INSERT INTO 通讯录 (姓名, 手机, 主页, 空间, 电邮, 生日, 电话, 地址, 邮编, 公司, 公司电话, 公司主页, "
            "公司电邮, 分组, 筛选) "
            "VALUES (?, '139', ?, ?, ?, ?, '010-1', '北京', '100000', '某公司', '010-2', ?, ?, 2, 0)");
        db->exec(insert,
                 {s(u"甲"), QStringLiteral("jia.cn"), QStringLiteral("http://space.cn/jia"), QStringLiteral("jia@a.cn"),
                  QStringLiteral("1980-05-03"), QStringLiteral("co.cn"), QStringLiteral("hr@co.cn")});
        db->exec(insert, {s(u"乙"), QString(), QString(), QString(), QString(), QString(), QString()});
        setting(s(u"通讯录分组"), 2);
        setting(s(u"活动窗口"), 1);
    }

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
    QCoreApplication::processEvents();
    EXPECT_EQ(analysis->geometry(), other->geometry());

    click("Label_gr_xm");
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_TRUE(analysis->hasFocus());
    EXPECT_TRUE(analysis->toPlainText().startsWith(s(u"甲,139,北京,100000")));
    // Another contact, a search or a resize leave it shown with its text.
    contacts().next();
    window->resize(960, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(analysis->isVisible());
    EXPECT_EQ(analysis->geometry(), other->geometry());
    EXPECT_TRUE(analysis->toPlainText().startsWith(s(u"甲")));

    // A double-click hides it and gives the focus to the 其它 memo.
    QTest::mouseDClick(analysis->viewport(), Qt::LeftButton);
    EXPECT_FALSE(analysis->isVisible());
    EXPECT_TRUE(other->hasFocus());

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
    showPage(2);
    click("Label_gs_mch");
    const QString company = QGuiApplication::clipboard()->text();
    EXPECT_EQ(company, s(u"姓名：甲\r\n公司：某公司\r\n电话：010-2\r\n邮箱：hr@co.cn\r\n主页：co.cn\r\n"));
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
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(s(u"电话：010-1\r\n")));
}

TEST_F(ContactToolsTest, TheBirthdayLabelAnalysesTheBoxAsTyped)
{
    effects.fixedToday = QDate(2024, 1, 15);
    start();
    auto* birthday = find<QPlainTextEdit>("DBMemo_gr_shr");
    click("Label_gr_shr");
    EXPECT_TRUE(memo()->toPlainText().contains(s(u"1980-5-3─2024-01-15=15962天")));
    const QString before = memo()->toPlainText();

    // A birthday typed and not saved is analysed; one that is no date names the text, the memo stays.
    birthday->setFocus();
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
    for (const char* label : {"Label_gs_zhy", "Label_gs_dy"})
        click(label);
    showPage(0);
    for (const char* label : {"Label_gr_site", "Label_gr_dy", "Label_gr_kj"})
        click(label);
    EXPECT_TRUE(effects.openedUrls.isEmpty());
}

TEST_F(ContactToolsTest, HoverLabelsLightUpAndTheCardLabelsDoNot)
{
    start();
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
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &move);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.hover.value_or(before));
        EXPECT_EQ(label->font().underline(), c.hover.has_value());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(label, &leave);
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
    contacts().cancel();
    contacts().next(); // 乙 has no birthday
    EXPECT_TRUE(birthday->toolTip().isEmpty());
    contacts().prior();
    EXPECT_TRUE(birthday->toolTip().startsWith(s(u"农历 庚申年三月十九")));
}

} // namespace
