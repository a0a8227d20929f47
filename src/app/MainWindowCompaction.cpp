// The main window's compaction: everything saved, then the session rewrites the file compactly and
// opens it again, and the view comes back on it.
#include "app/MainWindow.h"

#include "store/engine/Database.h"

namespace jnh::app {

void MainWindow::compact()
{
    store::requireWritable(*data_.database());
    saveAll(); // a refused save stops here, with nothing else changed
    session_.compact();
}

} // namespace jnh::app
