// The main window's compaction: everything saved, the data closed, the file rewritten compactly
// beside itself and put in place, and the start-up run again on it.
#include "app/MainWindow.h"

#include "app/DataFilePath.h"
#include "store/Backups.h"
#include "store/Database.h"

#include <jnh/BuildSettings.h>

namespace jnh::app {

void TForm_jnh::Button_ysClick()
{
    store::requireWritable(*data_.database());
    baocun(); // a refused save stops here, with nothing else changed
    const QList<store::backups::BookCount> counts = data_.recordCounts();
    data_.close();
    std::exception_ptr failure;
    try {
        runWhileBusy([this, counts] {
            const QByteArray key(build::kDatabaseKey);
            // The file as it was is kept first when anything was saved since the last copy.
            if (store::backups::savedSinceNewestCopy(dataFilePath_))
                store::backups::makeCopy(dataFilePath_, key, QDateTime::currentDateTime(), counts);
            store::compactDataFile(dataFilePath_, compactCopyPath(dataFilePath_), key, compactionCheckpoint_);
            // The newest copy holds what the compacted file holds.
            store::backups::keepNewestCopyCurrent(dataFilePath_);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // The compacted file, or after a failure the untouched one: the user goes on where they were.
    FormCreate();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace jnh::app
