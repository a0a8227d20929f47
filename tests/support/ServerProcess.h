#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace jnh::test {

// A port on 127.0.0.1 that nothing listens on now.
int freePort();

// Starts a test's server program and waits (10 s at most) until `port` takes a connection: empty
// when it does, else why not, with what the program said.
QString startListening(QProcess& process, const QString& program, const QStringList& arguments, int port);

} // namespace jnh::test
