// The main window's compaction: everything saved, the data closed, the file rewritten compactly
// beside itself and put in place, and the start-up run again on it.
#include "app/MainWindow.h"

#include "app/DataFilePath.h"
#include "store/file/Backups.h"
#include "store/engine/Database.h"

#include <jnh/BuildSettings.h>

namespace jnh::app {

void MainWindow::compact()
{
    store::requireWritable(*data_.database());
    saveAll(); // a refused save stops here, with nothing else changed
    replaceDataFile([this](const QList<store::backups::BookCount>& counts) {
        const QByteArray key(build::kDatabaseKey);
        // The file as it was is kept first when anything was saved since the last copy.
        if (store::backups::savedSinceNewestCopy(dataFilePath_))
            store::backups::makeCopy(dataFilePath_, key, QDateTime::currentDateTime(), counts);
        store::compactDataFile(dataFilePath_, compactCopyPath(dataFilePath_), key, compactionCheckpoint_);
        // The newest copy holds what the compacted file holds.
        store::backups::keepNewestCopyCurrent(dataFilePath_);
    });
}

} // namespace jnh::app
