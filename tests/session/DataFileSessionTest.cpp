#include "session/DataFileSession.h"
#include "session/DataFilePath.h"
#include "store/engine/DbError.h"
#include "store/engine/Database.h"
#include "store/file/Backups.h"
#include "support/TempFolder.h"
#include "support/Text.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace jnh;
using jnh::test::s;

namespace {

// The data file's life without a window: a session on a program placed in a folder of its own, so
// that the data file is made beside it at the first opening.
class DataFileSessionTest : public ::testing::Test {
protected:
    DataFileSessionTest()
    {
        session.setExecutablePath(folder.path(QStringLiteral("jnh.exe")));
        session.open();
        for (const char16_t* title : {u"甲", u"乙"})
            addMemo(s(title));
    }

    QString dataFile() const { return session.path(); }
    QList<store::backups::Copy> copies() const { return store::backups::copiesOf(dataFile()); }
    store::TableCursor& memos() { return session.data().book(0).records; }

    void addMemo(const QString& title)
    {
        memos().append();
        memos().setValue(s(u"日期"), QStringLiteral("2026-01-01"));
        memos().setValue(s(u"标题"), title);
        memos().setValue(s(u"内容"), QString(2000, QChar(0x4E00)));
        memos().post();
    }

    QStringList memoTitles()
    {
        QStringList titles;
        for (int row = 0; row < memos().rowCount(); ++row)
            titles << memos().rowValue(row, memos().columnIndex(s(u"标题"))).toString();
        titles.sort();
        return titles;
    }

    // File times have a fine grain, but a save in the same instant as a copy must still count.
    static void letTimePass() { QThread::msleep(20); }

    // Lets the finished background check report, as the window's event loop would.
    static void settle(const std::function<bool()>& done)
    {
        for (int wait = 0; wait < 300 && !done(); ++wait)
            QTest::qWait(10);
        QTest::qWait(50);
    }

    test::TempFolder folder;
    app::DataFileSession session;
};

// The compacted file holds every record; the file as it was is kept first only when something was
// saved since the newest copy, and the compacted file, holding nothing new, needs no copy after.
TEST_F(DataFileSessionTest, CompactionIsPrecededByACopyOnlyWhenSomethingWasSaved)
{
    session.backUpIfSaved();
    ASSERT_EQ(copies().size(), 1);
    QSignalSpy busy(&session, &app::DataFileSession::busyChanged);
    QSignalSpy reopened(&session, &app::DataFileSession::reopened);

    session.compact();
    EXPECT_EQ(copies().size(), 1); // nothing saved since the copy
    EXPECT_EQ(reopened.size(), 1);
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_FALSE(session.isBusy());

    letTimePass();
    addMemo(s(u"丙"));
    session.compact();
    ASSERT_EQ(copies().size(), 2);
    EXPECT_EQ(store::backups::recordCounts(copies().front().path, app::DataFileSession::programKey()).front().records,
              3);
    EXPECT_EQ(memoTitles(), (QStringList{s(u"丙"), s(u"乙"), s(u"甲")}));

    letTimePass();
    session.backUpIfSaved();
    EXPECT_EQ(copies().size(), 2);
}

// The copy of the file as it was is made while the compacted one is written; when it cannot be
// made, the file is not replaced, nothing of the compaction is left, and the user is told why.
TEST_F(DataFileSessionTest, ACompactionWhoseCopyBeforeItFailsLeavesTheFileAsItWas)
{
    QFile blocker(store::backups::folderOf(dataFile())); // a file where the copies' folder must go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray before = test::readAll(dataFile());
    try {
        session.compact();
        ADD_FAILURE() << "the compaction went on without its copy";
    } catch (const store::DbError& error) {
        EXPECT_TRUE(error.message().contains(s(u"备份"))) << error.message().toStdString();
    }
    EXPECT_EQ(test::readAll(dataFile()), before);
    EXPECT_FALSE(QFileInfo::exists(app::compactCopyPath(dataFile())));
    EXPECT_EQ(memoTitles(), (QStringList{s(u"乙"), s(u"甲")}));
}

// Whatever step fails, the file keeps its bytes, the session opens it again and says why.
TEST_F(DataFileSessionTest, AFailedCompactionStepLeavesTheFileAsItWas)
{
    session.backUpIfSaved(); // no copy is due, so the bytes stay the same up to the failure
    for (const store::CompactionStep failing :
         {store::CompactionStep::WriteCopy, store::CompactionStep::CheckCopy, store::CompactionStep::PutInPlace}) {
        SCOPED_TRACE(int(failing));
        const QByteArray before = test::readAll(dataFile());
        session.setCompactionCheckpoint([failing](store::CompactionStep step) {
            if (step == failing)
                throw store::DbError(QStringLiteral("磁盘已满"));
        });
        QSignalSpy reopened(&session, &app::DataFileSession::reopened);
        EXPECT_THROW(session.compact(), store::DbError);
        EXPECT_EQ(test::readAll(dataFile()), before);
        EXPECT_EQ(reopened.size(), 1);
        EXPECT_FALSE(session.isBusy());
        EXPECT_EQ(memoTitles(), (QStringList{s(u"乙"), s(u"甲")}));
    }
}

// After a compaction or a change of key the books are not read again: what they hold must be what
// the new file holds, down to each record's key, so that a deleted record stays gone and an edit
// after it reaches its own row.
TEST_F(DataFileSessionTest, TheRowsKeptAcrossARewriteAreTheFilesRows)
{
    addMemo(s(u"丙"));
    memos().first(); // 甲, the first added
    memos().del();
    const auto rewrites = std::vector<std::pair<const char*, std::function<void()>>>{
        {"compaction", [&] { session.compact(); }},
        {"a password set", [&] { session.changePassword(s(u"密码")); }},
        {"the password taken off", [&] { session.changePassword(QString()); }},
    };
    for (const auto& [what, rewrite] : rewrites) {
        SCOPED_TRACE(what);
        rewrite();
        EXPECT_EQ(memoTitles().size(), 2);
        EXPECT_FALSE(memoTitles().contains(s(u"甲"))); // deleted before the first rewrite
        ASSERT_TRUE(memos().moveToKey(*memos().currentKey()));
        memos().edit();
        memos().setValue(s(u"标题"), s(u"改过的") + QString::fromLatin1(what));
        memos().post();
        store::Database file(dataFile(),
                             session.isPasswordKeyed() ? app::DataFileSession::passwordKey(s(u"密码"))
                                                       : app::DataFileSession::programKey());
        store::Statement rows = file.prepare(s(u"SELECT id, 标题 FROM 备忘录 ORDER BY id"));
        std::vector<std::pair<qint64, QString>> inFile;
        while (rows.step())
            inFile.push_back({rows.integer(0), rows.text(1)});
        std::vector<std::pair<qint64, QString>> inMemory;
        const store::RowStore& kept = memos().storedRows();
        for (int row = 0; row < kept.size(); ++row) {
            if (!kept.isDeleted(row))
                inMemory.push_back({kept.key(row), kept.value(row, memos().columnIndex(s(u"标题"))).toString()});
        }
        std::sort(inMemory.begin(), inMemory.end());
        EXPECT_EQ(inMemory, inFile);
    }
}

TEST_F(DataFileSessionTest, RestoreBringsBackTheCopyAndKeepsTheCurrentFileAsACopy)
{
    session.backUpNow();
    letTimePass();
    addMemo(s(u"丙"));
    const store::backups::Copy taken = copies().front();
    QSignalSpy reopened(&session, &app::DataFileSession::reopened);

    session.restore(taken);
    EXPECT_EQ(reopened.size(), 1);
    EXPECT_EQ(memoTitles(), (QStringList{s(u"乙"), s(u"甲")}));
    ASSERT_EQ(copies().size(), 2);
    EXPECT_EQ(store::backups::recordCounts(copies().front().path, app::DataFileSession::programKey()).front().records,
              3);
}

TEST_F(DataFileSessionTest, DamageFoundBehindIsReportedOnce)
{
    session.setFileCheck([](const QString&) { return QStringLiteral("Page 7 is never used"); });
    QSignalSpy found(&session, &app::DataFileSession::damageFound);
    session.startFileCheck();
    settle([&] { return !found.isEmpty(); });
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().front().toString(), QStringLiteral("Page 7 is never used"));
}

TEST_F(DataFileSessionTest, ASoundFileIsNotReported)
{
    std::atomic<bool> checked = false;
    session.setFileCheck([&](const QString&) {
        checked = true;
        return QString();
    });
    QSignalSpy found(&session, &app::DataFileSession::damageFound);
    session.startFileCheck();
    settle([&] { return bool(checked); });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(found.isEmpty());
}

// A finding about a file that a compaction has replaced meanwhile is about a file that is gone.
TEST_F(DataFileSessionTest, DamageFoundInAFileReplacedSinceIsNotReported)
{
    std::atomic<bool> compacted = false;
    std::atomic<bool> checked = false;
    session.setFileCheck([&](const QString&) {
        while (!compacted)
            QThread::msleep(5);
        checked = true;
        return QStringLiteral("Page 7 is never used");
    });
    QSignalSpy found(&session, &app::DataFileSession::damageFound);
    session.startFileCheck();
    session.compact();
    compacted = true;
    settle([&] { return bool(checked); });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(found.isEmpty());
}

// A finding that comes while a backup is being made waits for it, then is reported.
TEST_F(DataFileSessionTest, DamageFoundWhileBusyIsReportedAfterTheWork)
{
    std::atomic<bool> copying = false;
    std::atomic<bool> checked = false;
    session.setFileCheck([&](const QString&) {
        while (!copying)
            QThread::msleep(5);
        checked = true;
        return QStringLiteral("Page 7 is never used");
    });
    QSignalSpy found(&session, &app::DataFileSession::damageFound);
    bool foundWhileBusy = false;
    QObject::connect(&session, &app::DataFileSession::damageFound, &session,
                     [&] { foundWhileBusy = session.isBusy(); });
    QObject::connect(&session, &app::DataFileSession::busyChanged, &session, [&](bool busy) {
        if (!busy)
            return;
        copying = true;
        // The check ends and its finding arrives while the copy is still under way.
        for (int wait = 0; wait < 300 && !checked; ++wait)
            QThread::msleep(5);
        QTest::qWait(50);
    });
    session.startFileCheck();
    session.backUpNow();
    settle([&] { return !found.isEmpty(); });
    EXPECT_EQ(found.size(), 1);
    EXPECT_FALSE(foundWhileBusy);
}

} // namespace
