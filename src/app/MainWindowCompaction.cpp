// The main window's compaction: everything saved, the data closed, the file rewritten compactly
// beside itself and put in place, and the start-up run again on it.
#include "app/MainWindow.h"

#include "app/DataFilePath.h"
#include "store/Database.h"

#include <jnh/BuildSettings.h>

#include <QApplication>

#include <chrono>
#include <future>

namespace jnh::app {

void TForm_jnh::Button_ysClick()
{
    store::requireWritable(*data_.database());
    baocun(); // a refused save stops here, with nothing else changed
    data_.close();
    std::exception_ptr failure;
    {
        // The copy is written on a thread of its own, so that the window stays painted; it takes
        // no input meanwhile and shows that it is busy.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        compacting_ = true;
        auto work = std::async(std::launch::async, [this] {
            store::compactDataFile(dataFilePath_, compactCopyPath(dataFilePath_), QByteArray(build::kDatabaseKey),
                                   compactionCheckpoint_);
        });
        while (work.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 15);
        QApplication::restoreOverrideCursor();
        compacting_ = false;
        try {
            work.get();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The compacted file, or after a failure the untouched one: the user goes on where they were.
    FormCreate();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace jnh::app
