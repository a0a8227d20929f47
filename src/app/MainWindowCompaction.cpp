// The main window's rewrites of the data file, compacted or under a new key: everything saved, then
// the session rewrites the file and opens it again, and the view comes back on it.
#include "app/MainWindow.h"

#include "store/engine/Database.h"

namespace jnh::app {

void MainWindow::compact()
{
    store::requireWritable(*data_.database());
    saveAll(); // a refused save stops here, with nothing else changed
    session_.compact();
}

void MainWindow::changePassword(const QString& password)
{
    // The same rewrite as the compaction, under the new key.
    store::requireWritable(*data_.database());
    saveAll();
    session_.changePassword(password);
}

} // namespace jnh::app
