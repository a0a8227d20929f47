#include "cli/CommandLine.h"
#include "sync/SecretStore.h"
#include "session/Allocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    jnh::app::tuneAllocator();
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The data file is the one of the program beside this executable, named as it is without "-cli"
    // (jinnanghe-cli: jinnanghe's), as if that program had been started.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.endsWith(QLatin1String("-cli")))
        name.chop(4);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    jnh::sync::KeychainStore secrets;
    return jnh::app::runCommandLine(QCoreApplication::arguments(), program, out, err, jnh::app::askPasswordOnTerminal,
                                    secrets);
}
