#include "ui/WorkProgress.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace jnh;

namespace {

// Work whose progress and end the test decides, as a thread of the pool would report them.
struct HeldWork {
    QPromise<void> promise;
    QFutureWatcher<void> watcher;
    HeldWork()
    {
        promise.start();
        watcher.setFuture(promise.future());
    }
};

TEST(WorkProgressTest, ShowsOnlyLongWorkFollowsItsProgressAndGoesWhenItEnds)
{
    QWidget window;
    window.show();
    {
        // Work that ends at once never shows a box.
        HeldWork quick;
        QPointer<ui::WorkProgress> box = new ui::WorkProgress(window, QStringLiteral("正在导出…"), quick.watcher);
        quick.promise.finish();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 2000));
    }
    HeldWork work;
    QPointer<ui::WorkProgress> box = new ui::WorkProgress(window, QStringLiteral("正在导出…"), work.watcher);
    EXPECT_FALSE(box->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, 2000));
    EXPECT_EQ(QApplication::activeModalWidget(), box.data()); // the window takes no input meanwhile
    work.promise.setProgressRange(0, 200);
    work.promise.setProgressValue(50);
    auto* bar = box->findChild<QProgressBar*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() == 200 && bar->value() == 50; }, 2000));
    work.promise.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 2000));
}

// "取消", Escape and the title bar's close ask the work to stop; the box stays until it has stopped.
TEST(WorkProgressTest, CancelAsksTheWorkToStopAndWaitsForIt)
{
    QWidget window;
    window.show();
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "取消");
        HeldWork work;
        QPointer<ui::WorkProgress> box = new ui::WorkProgress(window, QStringLiteral("正在读取…"), work.watcher);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, 2000));
        if (byEscape)
            QTest::keyClick(box.data(), Qt::Key_Escape);
        else
            box->findChild<QPushButton*>(QStringLiteral("Button_qx"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return work.promise.isCanceled(); }, 2000));
        QTest::qWait(50);
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->findChild<QPushButton*>(QStringLiteral("Button_qx"))->isEnabled());
        work.promise.finish();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 2000));
    }
}

} // namespace
