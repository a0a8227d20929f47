#include "store/file/Backups.h"
#include "support/ProgramFixture.h"
#include "support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// Copies of the data file made by the real program: at closing, at start-up after damage, on demand.
class BackupTest : public test::ProgramFixture {
protected:
    BackupTest()
    {
        for (const char16_t* title : {u"甲", u"乙"})
            db->exec(
                QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES ('2026-01-01', ?, ?, 1, 0)"),
                {s(title), QString(2000, QChar(0x4E00))});
    }

    QList<store::backups::Copy> copies() const { return store::backups::copiesOf(dataFile()); }

    QStringList memoTitles()
    {
        store::TableCursor& memos = data.book(0).records;
        QStringList titles;
        for (int row = 0; row < memos.rowCount(); ++row)
            titles << memos.rowValue(row, memos.columnIndex(s(u"标题"))).toString();
        titles.sort();
        return titles;
    }

    // The user's change, saved at once.
    void renameFirstMemo(const QString& title)
    {
        store::TableCursor& memos = data.book(0).records;
        memos.first();
        memos.edit();
        memos.setValue(s(u"标题"), title);
        memos.post();
    }

    // The program as the user ends it.
    void closeProgram()
    {
        EXPECT_TRUE(window->close());
        window.reset();
    }

    // File times have a fine grain, but a save in the same instant as a copy must still count.
    static void letTimePass() { QThread::msleep(20); }
};

TEST_F(BackupTest, AtClosingACopyIsMadeOnlyWhenSomethingWasSaved)
{
    start();
    closeProgram();
    ASSERT_EQ(copies().size(), 1); // the first closing: no copy yet
    const QString first = copies().front().path;

    letTimePass();
    start();
    closeProgram();
    EXPECT_EQ(copies().size(), 1);
    EXPECT_EQ(copies().front().path, first);

    letTimePass();
    start();
    renameFirstMemo(s(u"丙"));
    closeProgram();
    ASSERT_EQ(copies().size(), 2);
    EXPECT_NE(copies().front().path, first);
    EXPECT_EQ(store::backups::recordCounts(copies().front().path, test::testKey()).front().records, 2);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BackupTest, ACopyThatCannotBeWrittenDoesNotHoldTheWindowOpen)
{
    QDir().mkpath(store::backups::folderOf(dataFile()));
    test::ReadOnlyPath readOnly(store::backups::folderOf(dataFile()));
    if (!readOnly.holds())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    start();
    renameFirstMemo(s(u"丙"));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"备份"))) << effects.errors.front().toStdString();
    window.reset();
}

TEST_F(BackupTest, ADamagedFileIsFoundAtStartAndTheNewestSoundCopyPutInItsPlace)
{
    start();
    closeProgram(); // a copy with 甲 and 乙
    letTimePass();
    start();
    renameFirstMemo(s(u"丙"));
    closeProgram(); // and a newer one with 丙 and 乙
    ASSERT_EQ(copies().size(), 2);

    QByteArray bytes = test::readAll(dataFile());
    ASSERT_GT(bytes.size(), 4 * 4096);
    bytes.replace(bytes.size() / 2 / 4096 * 4096 + 100, 2000, QByteArray(2000, '\x5a'));
    test::writeAll(dataFile(), bytes);

    // Declined: the program ends and the file is as it was.
    effects.confirmAnswers = {false};
    EXPECT_FALSE(startUp());
    ASSERT_EQ(effects.confirmations.size(), 1);
    const QString offer = effects.confirmations.front();
    EXPECT_TRUE(offer.contains(s(u"已损坏"))) << offer.toStdString();
    EXPECT_TRUE(offer.contains(copies().front().taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
        << offer.toStdString();
    EXPECT_TRUE(offer.contains(s(u"备忘录 2 条"))) << offer.toStdString();
    EXPECT_EQ(test::readAll(dataFile()), bytes);

    // Accepted: the damaged file stays aside, the copy is in place and the program starts on it.
    effects.confirmAnswers = {true};
    ASSERT_TRUE(startUp());
    EXPECT_EQ(memoTitles(), (QStringList{s(u"丙"), s(u"乙")}));
    const QStringList aside =
        QDir(QFileInfo(dataFile()).absolutePath()).entryList({QStringLiteral("jnh.dat.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readAll(QFileInfo(dataFile()).absolutePath() + QLatin1Char('/') + aside.front()), bytes);
    EXPECT_TRUE(store::backups::problemOf(dataFile(), test::testKey()).isEmpty());
}

// A first page damaged so that the file reads as under another key: a copy with the file's salt
// opens with the program's key, so no password is asked for; the copy is offered.
TEST_F(BackupTest, AFirstPageDamagedUnderTheProgramKeyOffersTheCopyNotALogin)
{
    start();
    closeProgram();
    ASSERT_EQ(copies().size(), 1);
    QByteArray bytes = test::readAll(dataFile());
    for (int i = store::FileKey::kSaltSize; i < 4096; ++i)
        bytes[i] = char(i * 7);
    test::writeAll(dataFile(), bytes);

    effects.confirmAnswers = {true};
    ASSERT_TRUE(startUp()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(loginNamesShown.isEmpty());
    ASSERT_EQ(effects.confirmations.size(), 1);
    EXPECT_TRUE(effects.confirmations.front().contains(s(u"有 ")) && effects.confirmations.front().contains(s(u"恢复")))
        << effects.confirmations.front().toStdString();
    EXPECT_EQ(memoTitles(), (QStringList{s(u"乙"), s(u"甲")}));
}

// Damage that the books' reads do not meet is found by the whole-file check behind the window.
TEST_F(BackupTest, DamageFoundBehindTheWindowOffersTheNewestSoundCopy)
{
    start();
    closeProgram(); // the copy holds 甲 and 乙
    letTimePass();
    start();
    renameFirstMemo(s(u"丙"));
    window.reset(); // ended without its closing step: no copy of 丙

    const QString damage = QStringLiteral("*** in database main ***\nPage 7: btreeInitPage() returns error code 11");
    effects.confirmAnswers = {true};
    ASSERT_TRUE(startUp());
    session.setFileCheck([&](const QString& path) {
        EXPECT_EQ(path, dataFile());
        return damage;
    });
    window->show();
    for (int wait = 0; wait < 300 && effects.confirmations.isEmpty(); ++wait)
        QTest::qWait(10);
    ASSERT_EQ(effects.confirmations.size(), 1);
    EXPECT_TRUE(effects.confirmations.front().contains(damage)) << effects.confirmations.front().toStdString();
    EXPECT_TRUE(effects.confirmations.front().contains(s(u"备忘录 2 条")))
        << effects.confirmations.front().toStdString();
    EXPECT_EQ(memoTitles(), (QStringList{s(u"乙"), s(u"甲")})); // in code order
    EXPECT_EQ(
        QDir(QFileInfo(dataFile()).absolutePath()).entryList({QStringLiteral("jnh.dat.damaged-*")}, QDir::Files).size(),
        1);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BackupTest, DamageFoundWithoutACopyIsSaidOnce)
{
    ASSERT_TRUE(startUp());
    session.setFileCheck([](const QString&) { return QStringLiteral("Page 7 is never used"); });
    window->show();
    for (int wait = 0; wait < 300 && effects.errors.isEmpty(); ++wait)
        QTest::qWait(10);
    ASSERT_EQ(effects.errors.size(), 1);
    EXPECT_TRUE(effects.errors.front().contains(s(u"已损坏"))) << effects.errors.front().toStdString();
    EXPECT_TRUE(effects.confirmations.isEmpty());
    EXPECT_TRUE(window->isVisible()); // the user goes on and can save what matters
}

// A data file gone while its copies are there is no first start: the newest copy is offered, and
// refusing it starts on a new, empty file as before.
TEST_F(BackupTest, AMissingDataFileWithCopiesOffersTheNewestOne)
{
    start();
    closeProgram(); // the copy holds 甲 and 乙
    QFile::remove(dataFile());

    effects.confirmAnswers = {true};
    ASSERT_TRUE(startUp());
    ASSERT_EQ(effects.confirmations.size(), 1);
    EXPECT_TRUE(effects.confirmations.front().contains(s(u"找不到数据文件")))
        << effects.confirmations.front().toStdString();
    EXPECT_FALSE(effects.confirmations.front().contains(s(u"改名保留"))) << effects.confirmations.front().toStdString();
    EXPECT_EQ(memoTitles(), (QStringList{s(u"乙"), s(u"甲")}));
    window.reset();

    QFile::remove(dataFile());
    effects.confirmAnswers = {false};
    ASSERT_TRUE(startUp());
    EXPECT_EQ(effects.confirmations.size(), 2);
    EXPECT_TRUE(memoTitles().isEmpty()); // a new data file, as at a first start
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BackupTest, RestoreOnDemandBringsBackADeletedRecord)
{
    start();
    closeProgram(); // the copy holds 甲 and 乙
    letTimePass();
    start();
    store::TableCursor& memos = data.book(0).records;
    memos.first();
    const QString deleted = memos.value(memos.columnIndex(s(u"标题"))).toString();
    memos.del();
    ASSERT_EQ(memoTitles().size(), 1);

    // A right-click on "压缩" offers the dialog.
    auto* compact = window->findChild<QPushButton*>(QStringLiteral("Button_ys"));
    ASSERT_EQ(compact->contextMenuPolicy(), Qt::CustomContextMenu);
    Q_EMIT compact->customContextMenuRequested(QPoint(5, 5));
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenu_ys"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    auto* item = menu->findChild<QAction*>(QStringLiteral("N_bfhf"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), s(u"备份与恢复…"));
    menu->hide();
    item->trigger();
    auto* list = window->findChild<QTableWidget*>(QStringLiteral("ListView_bf"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("2")); // 备忘录
    auto* restore = window->findChild<QPushButton*>(QStringLiteral("Button_hf"));
    EXPECT_FALSE(restore->isEnabled()); // nothing chosen yet

    list->selectRow(0);
    ASSERT_TRUE(restore->isEnabled());
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(memoTitles().contains(deleted));
    EXPECT_EQ(memoTitles().size(), 2);
    // The file as it was before the restore is a copy now too, and the list shows it.
    ASSERT_EQ(copies().size(), 2);
    EXPECT_EQ(store::backups::recordCounts(copies().front().path, test::testKey()).front().records, 1);
    EXPECT_EQ(list->rowCount(), 2);

    // "立即备份" adds a copy at once.
    letTimePass();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button_ljbf")), Qt::LeftButton);
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("2"));
    EXPECT_TRUE(effects.errors.isEmpty()) << effects.errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
