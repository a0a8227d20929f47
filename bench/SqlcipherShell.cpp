/*
 * Times whole runs of the sqlcipher program, process start included, feeding the key and the SQL
 * through its standard input.
 */
#include "SqlcipherShell.h"

#include <jnh/BuildSettings.h>

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <vector>

namespace jnh::bench {

double sqlcipherShellMilliseconds(const QString& dataFile, const QString& sql, int runs)
{
    const QByteArray script = "PRAGMA key='" + QByteArray(build::kDatabaseKey) + "';\nPRAGMA cipher_page_size=4096;\n"
        + sql.toUtf8() + "\n";
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {dataFile});
        shell.write(script);
        shell.closeWriteChannel();
        // One run that times out or exits with an error discards all the times.
        if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Sorted times 5, 7, 9 give 7; runs must be at least 1.
    return times[times.size() / 2];
}

} // namespace jnh::bench
