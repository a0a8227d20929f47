// The program as a screen reader on a Linux desktop meets it: the real program on an X server of its
// own, with the accessibility bus started for it, walked through AT-SPI by Debian's python3-pyatspi.
#include "support/TempFolder.h"
#include "support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace jnh;
using jnh::test::s;

namespace {

// Gives the first of the two paths that holds an executable file, or an empty string when neither
// does, which the test takes as its reason to skip.
QString busLauncher()
{
    for (const char* path : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return QString::fromLatin1(path);
    }
    return {};
}

// The processes of one walk, each the head of a process group of its own, stopped with everything
// they started (the bus launcher starts the accessibility bus) in the reverse order of their start.
class Desktop {
public:
    // A negative pid makes kill() signal the whole process group, which works because start()
    // makes each process the leader of a group numbered like its own pid. The check for pid > 0
    // matters: processId() is 0 for a process that is not running, and kill(0) would hit the
    // test's own group. Waiting afterwards reaps the process before its QProcess is destroyed.
    ~Desktop()
    {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            if (const qint64 pid = (*it)->processId(); pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            (*it)->waitForFinished(5000);
        }
    }

    // A process started with the desktop's environment; its first line of output, where one is awaited.
    QProcess& start(const QString& program, const QStringList& arguments, QString* firstLine = nullptr)
    {
        // Held by pointer so that the returned reference stays valid when a later start makes the
        // vector grow.
        auto& process = *processes_.emplace_back(std::make_unique<QProcess>());
        // The environment is copied here, so a variable inserted later reaches only the processes
        // started after it.
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(firstLine ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        // Runs in the child before the program is executed, so whatever the program starts is
        // already born into the new group.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(program, arguments);
        if (firstLine) {
            // One read may bring only part of a line, so this goes on until a whole line is there.
            // It gives up when 10 seconds pass without new output or the process ends; the line
            // may then be empty, which the callers assert against.
            while (process.waitForReadyRead(10000) && !process.canReadLine()) {
            }
            *firstLine = QString::fromUtf8(process.readLine()).trimmed();
        }
        return process;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace

// Each process needs what the one before it provides: the bus address, then the display number,
// then the accessibility bus, then the program. Only then does the Python script walk the program
// and print what it found as JSON, which is checked here.
TEST(AtSpiTest, TheContactPagesFieldsAreReadByTheirLabelsThroughTheAccessibilityBus)
{
    const QString launcher = busLauncher();
    if (launcher.isEmpty())
        GTEST_SKIP() << "at-spi-bus-launcher is missing (Debian's at-spi2-core; scripts/setup.sh installs it)";
    const QString python = QStringLiteral("/usr/bin/python3");
    // execute() returns a negative number when python3 itself cannot be started, so that case
    // skips as well.
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
        GTEST_SKIP() << "python3-pyatspi is missing (scripts/setup.sh installs it)";
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "Xvfb or dbus-daemon is missing (scripts/setup.sh installs them)";

    // Declared before the desktop and so destroyed after it: the processes are killed before the
    // folder they use goes away.
    test::TempFolder folder;
    // The program in a folder of its own, so that its data file is made there.
    const QString program = folder.path(QStringLiteral("jinnanghe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(JNH_PROGRAM), program));
    for (const char* dir : {"home", "config", "data", "runtime"})
        QDir().mkpath(folder.path(QString::fromLatin1(dir)));
    // The runtime directory has to be accessible to its owner alone, as the XDG base directory
    // rules demand.
    QFile::setPermissions(folder.path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    Desktop desktop;
    QProcessEnvironment& environment = desktop.environment;
    environment.insert(QStringLiteral("HOME"), folder.path(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path(QStringLiteral("runtime")));
    QString bus;
    // With --nofork the daemon stays the process that was started, so killing its group ends it;
    // --print-address=1 writes the address to standard output, where start() reads it.
    desktop.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, &bus);
    ASSERT_FALSE(bus.isEmpty()) << "the session bus did not start";
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    QString display;
    // With -displayfd 1 the server picks a free display itself and writes its number to standard
    // output once it is ready; a line of "5" becomes DISPLAY ":5" below.
    desktop.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x1024x24")},
                  &display);
    ASSERT_FALSE(display.isEmpty()) << "the X server did not start";
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
    desktop.start(launcher, {QStringLiteral("--launch-immediately")});
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Makes Qt switch its accessibility bridge on without waiting for the desktop to announce a
    // screen reader.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    desktop.start(program, {});

    // Kept out of the desktop's list because its whole output is wanted, not just a first line.
    QProcess walk;
    walk.setProcessEnvironment(environment);
    walk.start(python, {QStringLiteral(JNH_TEST_SOURCE_DIR "/window/atspi_walk.py"), s(u"锦囊盒")});
    ASSERT_TRUE(walk.waitForFinished(60000)) << "the walk did not end";
    const QByteArray output = walk.readAllStandardOutput();
    // Output that is not JSON gives an empty object, which has no "error" either; the check for
    // windows below then fails.
    const QJsonObject found = QJsonDocument::fromJson(output).object();
    ASSERT_FALSE(found.contains(QStringLiteral("error")))
        << output.toStdString() << walk.readAllStandardError().toStdString();

    EXPECT_EQ(found.value(QStringLiteral("application")).toString(), s(u"锦囊盒"));
    const QJsonArray windows = found.value(QStringLiteral("windows")).toArray();
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(windows.first().toObject().value(QStringLiteral("role")).toString(), QStringLiteral("frame"));
    QStringList names;
    QStringList unnamed;
    for (const QJsonValue& value : found.value(QStringLiteral("controls")).toArray()) {
        const QJsonObject control = value.toObject();
        const QString name = control.value(QStringLiteral("name")).toString();
        names << name;
        // A name of blanks alone counts as none; the role is noted because nothing else tells such
        // a control apart in the message.
        if (name.trimmed().isEmpty())
            unnamed << control.value(QStringLiteral("role")).toString();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << "focusable controls without a name: "
                                   << unnamed.join(QLatin1Char(',')).toStdString();
    // Names must match exactly, but their order is free and further controls are allowed.
    for (const char16_t* field :
         {u"姓名", u"性别", u"血型", u"婚否",     u"生日",       u"手机",     u"腾讯",    u"学历", u"专业",
          u"学校", u"主页", u"空间", u"电邮",     u"其它",       u"电话",     u"地址",    u"邮编", u"家庭其它",
          u"名称", u"邮箱", u"传真", u"公司其它", u"通讯录列表", u"搜索范围", u"搜索内容"})
        EXPECT_TRUE(names.contains(QString::fromUtf16(field))) << QString::fromUtf16(field).toStdString();
}
