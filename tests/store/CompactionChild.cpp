// Compacts the data file given on the command line again and again until it is killed: the crash
// test kills it at random moments and then checks the data file.
#include "store/Compaction.h"

#include <jnh/BuildSettings.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: compaction_child DATA COPY\n", stderr);
        return 2;
    }
    for (;;) {
        try {
            jnh::store::compactDataFile(arguments[1], arguments[2], QByteArray(jnh::build::kDatabaseKey));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        std::fputs("compacted\n", stdout);
        std::fflush(stdout);
    }
}
