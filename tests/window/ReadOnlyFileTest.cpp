/*
 * Puts memos into a data file, makes the file unwritable and runs the real main window on it, to
 * show that reading and searching still work while changes are refused. Rows go in through the
 * fixture's connection first. Then makeReadOnly() gives that connection up and holds the path
 * read-only, and the file's bytes are read before start() so that they can be compared at the end.
 * Refusals are counted in effects.errors, which keeps growing through a test, so the expected
 * sizes depend on the order of the steps.
 */
#include "store/engine/Database.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// A data file the user may read but not write: owner-only read permission, or for root, whom
// permissions do not stop, the file system's immutable flag.
class ReadOnlyFileTest : public test::ProgramFixture {
protected:
    bool makeReadOnly()
    {
        // The fixture's own connection goes first, so that no writer opened earlier outlasts the
        // change to read-only.
        db.reset();
        readOnly_ = std::make_unique<test::ReadOnlyPath>(dataFile());
        return readOnly_->holds();
    }

    template <class T> T* find(const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(control) << name;
        return control;
    }

    std::unique_ptr<test::ReadOnlyPath> readOnly_;
};

TEST_F(ReadOnlyFileTest, OpensForReadingAndRefusesEveryChangeLosingNothingTyped)
{
    const QString insert = QStringLiteral(
        "INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, '', 1, 0)");
    // Two titles of which only the first contains 会, so that the later search has one record to
    // keep and one to drop.
    db->exec(insert, {s(u"甲会")});
    db->exec(insert, {s(u"乙")});
    if (!makeReadOnly())
        GTEST_SKIP() << "this file system cannot make a file read-only for this user";
    const QByteArray before = test::readAll(dataFile());

    start();
    ASSERT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(s(u" 只读"))) << window->windowTitle().toStdString();
    store::TableCursor& memos = data.book(0).records;
    EXPECT_EQ(memos.recordCount(), 2);

    // Adding, deleting and option changes: one clear refusal each, nothing changed.
    QTest::mouseClick(find<QPushButton>("Button_bwlzj"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("Button_bwlshch"), Qt::LeftButton);
    auto* wrap = find<QCheckBox>("CheckBox_zdhh");
    const bool wrapped = wrap->isChecked();
    QTest::mouseClick(wrap, Qt::LeftButton);
    // The click toggles the box before the refusal is known, so the refused change has to set it
    // back.
    EXPECT_EQ(wrap->isChecked(), wrapped);
    QTest::mouseClick(find<QPushButton>("Button_zt"), Qt::LeftButton);
    // One refusal each for add, delete, word wrap and font: four equal texts in order, with no
    // second message from any of them.
    EXPECT_EQ(effects.errors, QStringList(4, store::kReadOnlyRefusal));
    EXPECT_EQ(memos.recordCount(), 2);
    EXPECT_EQ(memos.state(), store::TableCursor::State::Browse);

    // A search in a group works, its flags kept in memory.
    auto* field = find<QComboBox>("DBComboBox_bwlsszd");
    field->setCurrentIndex(field->findText(s(u"综合")));
    // Qt emits activated only for a user's choice, not for setCurrentIndex(), so the signal is
    // sent by hand.
    Q_EMIT field->activated(field->currentIndex());
    auto* box = find<QLineEdit>("DBEdit_bwl_ssnr");
    box->setText(s(u"会"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(memos.recordCount(), 1);
    EXPECT_EQ(memos.text(s(u"标题")), s(u"甲会"));

    // A save is refused and what was typed stays in the record.
    auto* content = find<QPlainTextEdit>("DBMemo_bwl_nr");
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("typed"));
    QTest::mouseClick(find<QPushButton>("Button_bwlbc"), Qt::LeftButton);
    // The four refusals from above plus one for this save.
    EXPECT_EQ(effects.errors.size(), 5);
    EXPECT_EQ(memos.state(), store::TableCursor::State::Edit);
    EXPECT_EQ(memos.text(s(u"内容")), QStringLiteral("typed"));
    EXPECT_EQ(content->toPlainText(), QStringLiteral("typed"));

    EXPECT_EQ(test::readAll(dataFile()), before);
}

TEST_F(ReadOnlyFileTest, ClosingWithNothingPendingClosesWithoutWriting)
{
    if (!makeReadOnly())
        GTEST_SKIP() << "this file system cannot make a file read-only for this user";
    const QByteArray before = test::readAll(dataFile());
    start();
    // A new size is something a close would otherwise store, so this close has a reason to write
    // and must still pass without an error.
    window->resize(700, 500);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(test::readAll(dataFile()), before);
}

} // namespace
