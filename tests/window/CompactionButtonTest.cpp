/*
 * Presses the compaction button in the running main window and checks what becomes of the data
 * file and of the place the user was working in. The constructor seeds the file before a test
 * calls start(), so the window opens on five memos in a file that held 600. Tests then act through
 * the widgets and the memo cursor, while stored rows are counted over a separate connection. Two
 * tests hook the session's compaction checkpoint, one to throw at a chosen step and one to see
 * whether compaction began at all.
 */
#include "session/DataFilePath.h"
#include "store/engine/DbError.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// "压缩" pressed in the real main window, on a file with many deleted records.
class CompactionButtonTest : public test::ProgramFixture {
protected:
    CompactionButtonTest()
    {
        db->transaction([&] {
            // Rows 0 to 4 go to group 1 and the other 595 to group 2. The day cycles through 01 to
            // 28, so row 27 gets 2026-01-28 and row 28 gets 2026-01-01 again, which keeps every
            // date valid.
            for (int i = 0; i < 600; ++i)
                db->exec(QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES (?, ?, ?, ?, 0)"),
                         {QStringLiteral("2026-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                          QStringLiteral("m%1").arg(i), QString(300, QChar(0x4E00 + i)), i < 5 ? 1 : 2});
        });
        // Deleting rows leaves their pages in the SQLite file unless it vacuums itself, and that
        // is the space compaction has to win back.
        db->exec(QStringLiteral("DELETE FROM 备忘录 WHERE 分组=2"));
        setting(s(u"活动窗口"), 1);
        setting(s(u"通讯录活动窗口"), 2);
        setting(s(u"备忘录索引"), s(u"标题"));
        // The stored pointer counts from 0 while recNo() counts from 1, so 2 here is expected to
        // open on record 3.
        setting(s(u"备忘录指针"), 2);
    }

    template <class T> T* find(const char* name)
    {
        // EXPECT only records a failure, because ASSERT cannot be used in a function that returns
        // a value. A missing control therefore still comes back as null.
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }

    void pressCompact() { QTest::mouseClick(find<QPushButton>("Button_ys"), Qt::LeftButton); }

    int storedMemos(const QString& where)
    {
        // A fresh connection sees what has reached the file, not values a cursor still holds
        // unsaved. The condition is pasted into the SQL as it stands, so "1" counts every memo.
        store::Database check(dataFile(), test::testKey());
        store::Statement count = check.prepare(QStringLiteral("SELECT count(*) FROM 备忘录 WHERE ") + where);
        count.step();
        return int(count.integer(0));
    }
};

TEST_F(CompactionButtonTest, TheUserGoesOnWhereTheyWereInTheSmallerFile)
{
    // Measured before start(), while the space of the deleted memos should still be in the file.
    const qint64 before = QFileInfo(dataFile()).size();
    start();
    store::TableCursor& memos = data.book(0).records;
    ASSERT_EQ(memos.recNo(), 3);
    // A search narrows the memo book; a pending edit waits in it.
    auto* field = find<QComboBox>("DBComboBox_bwlsszd");
    field->setCurrentIndex(field->findText(s(u"标题")));
    // QComboBox does not emit activated when the index is set from code, so the signal a user's
    // choice would send is sent by hand.
    Q_EMIT field->activated(field->currentIndex());
    auto* box = find<QLineEdit>("DBEdit_bwl_ssnr");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("m"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(memos.filterText(), s(u"分组='1' and 标题 like %m%"));
    // The titles m0 to m4 all match %m%, so the search keeps five rows, and two steps from the
    // first lands on record 3 again.
    memos.first();
    memos.moveBy(2);
    memos.edit();
    // Left without a post on purpose: compaction itself has to save this edit before it copies the
    // file.
    memos.setValue(s(u"内容"), s(u"压缩前未保存"));

    pressCompact();
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_LT(QFileInfo(dataFile()).size(), before / 2);
    // It says what it did, in the units Chinese programs use.
    ASSERT_EQ(effects.tips.size(), 1);
    EXPECT_TRUE(effects.tips.front().startsWith(s(u"压缩完成："))) << effects.tips.front().toStdString();
    EXPECT_TRUE(effects.tips.front().contains(s(u" → "))) << effects.tips.front().toStdString();
    EXPECT_FALSE(effects.tips.front().contains(QStringLiteral("kB"))) << effects.tips.front().toStdString();
    EXPECT_EQ(effects.tipPlaces, QStringList{QStringLiteral("Button_ys")});
    EXPECT_FALSE(QFileInfo::exists(app::compactCopyPath(dataFile())));
    EXPECT_EQ(storedMemos(QStringLiteral("内容='压缩前未保存'")), 1);
    EXPECT_EQ(storedMemos(QStringLiteral("1")), 5);

    // Same tab, page, group and record; the search narrowing is gone, its text stays in the box.
    EXPECT_EQ(find<QTabWidget>("Page")->currentIndex(), 1);
    EXPECT_EQ(find<QTabWidget>("PageControl_txl")->currentIndex(), 2);
    // Only the group condition is left of the filter checked before the press.
    EXPECT_EQ(memos.filterText(), s(u"分组='1'"));
    EXPECT_EQ(box->text(), QStringLiteral("m"));
    EXPECT_EQ(memos.recNo(), 3);
    EXPECT_EQ(memos.text(s(u"内容")), s(u"压缩前未保存"));
    EXPECT_EQ(find<QComboBox>("DBLookupComboBox_bwlfz")->currentText(), s(u"工作"));

    // The program works on in the new file.
    memos.edit();
    // storedMemos opens the file by its path, so this edit is counted only if the cursor now
    // writes to the file that took the old one's place.
    memos.setValue(s(u"标题"), s(u"之后"));
    memos.post();
    EXPECT_EQ(storedMemos(QStringLiteral("标题='之后'")), 1);
}

TEST_F(CompactionButtonTest, ARecordAddedThisSessionStaysCurrentThoughTheFileReadAgainSortsItElsewhere)
{
    start();
    store::TableCursor& memos = data.book(0).records;
    ASSERT_EQ(memos.text(s(u"标题")), QStringLiteral("m2"));
    // Added at the cursor (row 3 of the sorted view) and saved there; read again it sorts last.
    QTest::mouseClick(find<QPushButton>("Button_bwlzj"), Qt::LeftButton);
    memos.setValue(s(u"标题"), QStringLiteral("zz"));
    memos.post();
    // With titles in order, m2 was record 3. The new memo takes that row and keeps it after the
    // post, although zz belongs behind m4.
    ASSERT_EQ(memos.recNo(), 3);

    pressCompact();
    ASSERT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(memos.text(s(u"标题")), QStringLiteral("zz"));
    // Five seeded memos plus this one, sorted by title, put zz at 6. Going back to the old row
    // number would have landed on m2 instead.
    EXPECT_EQ(memos.recNo(), 6);
}

TEST_F(CompactionButtonTest, AFailureAtAnyStepLeavesTheFileAndTheProgramWorking)
{
    start();
    // All three failures happen in one running program, so each later turn also shows that the
    // program recovered from the one before.
    for (store::CompactionStep failing :
         {store::CompactionStep::WriteCopy, store::CompactionStep::CheckCopy, store::CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(failing));
        effects.errors.clear();
        QByteArray afterClosing;
        // The callback refers to locals of this turn, so it is replaced on the next turn and
        // cleared after the loop before anything else could call it.
        session.setCompactionCheckpoint([&](store::CompactionStep step) {
            if (step == store::CompactionStep::WriteCopy)
                afterClosing = test::readAll(dataFile());
            // This check comes after the read above, so the bytes are noted even when WriteCopy is
            // the step that fails.
            if (step == failing)
                throw store::DbError(s(u"磁盘已满"));
        });
        pressCompact();
        ASSERT_EQ(effects.errors.size(), 1);
        EXPECT_TRUE(effects.errors.front().contains(s(u"数据文件保持原样")));
        EXPECT_TRUE(effects.errors.front().contains(s(u"磁盘已满")));
        // The comparison starts from the file as it was when WriteCopy began, not from before the
        // click, since saving and closing may themselves write to it.
        EXPECT_EQ(test::readAll(dataFile()), afterClosing);
        EXPECT_FALSE(QFileInfo::exists(app::compactCopyPath(dataFile())));
        store::TableCursor& memos = data.book(0).records;
        EXPECT_EQ(memos.recordCount(), 5);
        EXPECT_EQ(memos.recNo(), 3);
    }
    session.setCompactionCheckpoint({});
    QTest::mouseClick(find<QPushButton>("Button_bwlzj"), Qt::LeftButton);
    // The click alone must bring the stored count from 5 to 6; the test posts nothing itself.
    EXPECT_EQ(storedMemos(QStringLiteral("1")), 6);
}

TEST_F(CompactionButtonTest, ARefusedSaveStopsBeforeAnythingElse)
{
    // The trigger refuses only an update that sets this one title, so start-up and other saves are
    // not disturbed.
    db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 备忘录 WHEN NEW.标题='坏' "
                            "BEGIN SELECT RAISE(ABORT, '拒绝保存'); END"));
    start();
    store::TableCursor& memos = data.book(0).records;
    memos.edit();
    memos.setValue(s(u"标题"), s(u"坏"));
    bool started = false;
    session.setCompactionCheckpoint([&](store::CompactionStep) { started = true; });
    pressCompact();
    EXPECT_EQ(effects.errors, QStringList{s(u"拒绝保存")});
    // The checkpoint was never reached, so the refusal came before the first compaction step.
    EXPECT_FALSE(started);
    // The cursor is still editing with the typed title in it, so the user can correct the memo and
    // try again.
    EXPECT_EQ(memos.state(), store::TableCursor::State::Edit);
    EXPECT_EQ(memos.text(s(u"标题")), s(u"坏"));
}

} // namespace
