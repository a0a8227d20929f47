// Rewrites the data file given on the command line, for the crash tests: compacts it, or with
// --rekey changes its key between the program's and a password. With a step number it kills itself
// at that step of one rewrite; without, it rewrites again and again until it is killed.
#include "store/engine/DbError.h"
#include "store/file/Compaction.h"
#include "store/file/DataFile.h"

#include <jnh/BuildSettings.h>

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

using namespace jnh::store;

namespace {

bool opensWith(const QString& path, const FileKey& key)
{
    try {
        openDataFile(path, key);
        return true;
    } catch (const DbError& error) {
        if (error.cause() != DbError::Cause::NotADatabase)
            throw;
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool rekey = arguments.size() > 1 && arguments[1] == QStringLiteral("--rekey");
    if (rekey)
        arguments.removeAt(1);
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fputs("usage: compaction_child [--rekey] DATA COPY [STEP]\n", stderr);
        return 2;
    }
    const QString data = arguments[1];
    const QString copy = arguments[2];
    const FileKey program(QByteArray(jnh::build::kDatabaseKey), FileKey::kProgramKeyIterations);
    const FileKey password(QByteArray(JNH_CHILD_PASSWORD), FileKey::kPasswordKeyIterations);
    const auto rewrite = [&](const std::function<void(CompactionStep)>& checkpoint) {
        if (!rekey) {
            compactDataFile(data, copy, program, checkpoint);
            return;
        }
        if (opensWith(data, program))
            rekeyDataFile(data, copy, program, password, checkpoint);
        else
            rekeyDataFile(data, copy, password, program, checkpoint);
    };
    if (arguments.size() == 4) {
        const int killAt = arguments[3].toInt();
        rewrite([killAt](CompactionStep step) {
            if (int(step) == killAt)
                std::raise(SIGKILL); // as sudden as a power cut: no clean-up of any kind runs
        });
        std::fputs("step never reached\n", stderr);
        return 3;
    }
    for (;;) {
        try {
            rewrite({});
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        std::fputs("rewritten\n", stdout);
        std::fflush(stdout);
    }
}
