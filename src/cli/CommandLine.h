#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;

namespace jnh::sync {
class SecretStore;
}

namespace jnh::app {

// Whether the program was started for its command line (--import, --export, --help, --version, or any
// other option, which is refused with the usage) rather than to open its window.
bool isCommandLineWork(const QStringList& arguments);

// The command line's import, export and sync, without any window, on the data file beside `executablePath`
// or the one named by --data; it never makes a data file. A one-line summary goes to `out`, errors
// (naming the file) to `err`; the exit status. `askPassword` asks for a file's password (no echo).
int runCommandLine(const QStringList& arguments, const QString& executablePath, QTextStream& out, QTextStream& err,
                   const std::function<std::optional<QString>(const QString& prompt)>& askPassword,
                   sync::SecretStore& secrets);

// A password typed on the terminal, not shown; nothing at the end of input.
std::optional<QString> askPasswordOnTerminal(const QString& prompt);

} // namespace jnh::app
