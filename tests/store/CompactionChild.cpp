// Compacts the data file given on the command line, for the crash test. With a step number it kills
// itself at that step of one compaction; without, it compacts again and again until it is killed.
#include "store/file/Compaction.h"

#include <jnh/BuildSettings.h>

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fputs("usage: compaction_child DATA COPY [STEP]\n", stderr);
        return 2;
    }
    const QByteArray key(jnh::build::kDatabaseKey);
    if (arguments.size() == 4) {
        const int killAt = arguments[3].toInt();
        jnh::store::compactDataFile(arguments[1], arguments[2], key, [killAt](jnh::store::CompactionStep step) {
            if (int(step) == killAt)
                std::raise(SIGKILL); // as sudden as a power cut: no clean-up of any kind runs
        });
        std::fputs("step never reached\n", stderr);
        return 3;
    }
    for (;;) {
        try {
            jnh::store::compactDataFile(arguments[1], arguments[2], key);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        std::fputs("compacted\n", stdout);
        std::fflush(stdout);
    }
}
