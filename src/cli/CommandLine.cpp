/*
 * Runs the program's work without a window: importing or exporting a book, setting up a sync
 * account, or syncing. The arguments become one checked Request before any file is touched; then
 * the data file is located, locked, opened (with a password if need be) and its schema checked,
 * and a single job runs on that connection. Refusals travel as exceptions to runCommandLine, which
 * prints them on the error stream and turns them into the exit status. Passwords come through a
 * callback, so the same path serves a terminal, a script or another caller.
 */
#include "cli/CommandLine.h"

#include "cli/SyncCommands.h"
#include "sync/DavClient.h"
#include "sync/SyncRun.h"

#include "session/DataFileLock.h"
#include "session/DataFilePath.h"
#include "session/DataFileSession.h"
#include "exchange/BookExchange.h"
#include "exchange/ExchangeError.h"
#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/file/BookRows.h"
#include "store/file/DataFile.h"

#include <jnh/BuildSettings.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <utility>
#include <memory>

namespace jnh::app {

namespace {

// Exit statuses: 0 done, 1 an error, 2 entries that could not be read (nothing written), 3 the file
// is open in a running copy, 64 a wrong command line.
constexpr int kFailed = 1;
constexpr int kUnreadable = 2;
constexpr int kInUse = 3;
constexpr int kUsage = 64;

// Appended to most refusals of a wrong command line as well as printed for --help, so a new option
// has to be described here too.
const QString kUsageText = QStringLiteral(
    "用法：\n"
    "  jinnanghe                       打开程序窗口\n"
    "  jinnanghe --import 书 文件… [--group 分组] [--skip-unreadable] [--data 数据文件]\n"
    "  jinnanghe --export 书 文件或文件夹/ [--data 数据文件]\n"
    "  jinnanghe --sync-account 服务器 --user 用户名 [--addressbook 地址] [--tasks 地址]\n"
    "                                  [--trust-certificate SHA-256 指纹] [--data 数据文件]\n"
    "  jinnanghe --sync [--allow-mass-delete] [--data 数据文件]\n"
    "  jinnanghe --help | --version\n"
    "书：备忘录（bwl）、通讯录（txl）、葵花宝典（khbd）、网站收藏（wzsc）。格式由扩展名决定：\n"
    "  通讯录 .vcf .csv；备忘录 .ics .csv；葵花宝典 .md .txt（导出到文件夹：每条一个 .md）；网站收藏 .html\n"
    "同步：通讯录和备忘录与 CardDAV/CalDAV 服务器双向同步；密码从终端输入（不显示），或从标准输入读取。");

// Thrown by the helpers below and caught only in runCommandLine, which prints the message and
// returns the status. Throwing it unwinds the open database and the lock on the way.
struct Refusal {
    int status;
    QString message;
};

// What parse leaves here has passed its checks. With help or version set, nothing else is filled
// in. With sync or syncAccount set, table and paths stay empty. Otherwise table names a book,
// paths has at least one entry, and import false means an export, which has exactly one path.
struct Request {
    bool help = false;
    bool version = false;
    bool import = false;
    bool sync = false;
    bool allowMassDelete = false;
    std::optional<SyncAccountRequest> syncAccount;
    QString table;
    QStringList paths;
    QString group;
    QString dataFile;
    bool skipUnreadable = false;
};

// Turns the arguments, program name first, into a Request or throws a Refusal with the usage
// status. It looks at no file, so a wrong command line is refused before the data file is locked
// or opened.
Request parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Reads -import as --import; the parser's default would take it as a run of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    // The third argument, the value's name, is what makes an option take a value; those declared
    // without one are plain switches.
    const QCommandLineOption import(QStringLiteral("import"), QString(), QStringLiteral("书"));
    const QCommandLineOption exportOption(QStringLiteral("export"), QString(), QStringLiteral("书"));
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("数据文件"));
    const QCommandLineOption group(QStringLiteral("group"), QString(), QStringLiteral("分组"));
    const QCommandLineOption skipUnreadable(QStringLiteral("skip-unreadable"));
    const QCommandLineOption syncAccount(QStringLiteral("sync-account"), QString(), QStringLiteral("服务器"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("用户名"));
    const QCommandLineOption addressbook(QStringLiteral("addressbook"), QString(), QStringLiteral("地址"));
    const QCommandLineOption tasks(QStringLiteral("tasks"), QString(), QStringLiteral("地址"));
    const QCommandLineOption trustCertificate(QStringLiteral("trust-certificate"), QString(), QStringLiteral("指纹"));
    const QCommandLineOption sync(QStringLiteral("sync"));
    const QCommandLineOption allowMassDelete(QStringLiteral("allow-mass-delete"));
    parser.addOptions({help, version, import, exportOption, data, group, skipUnreadable, syncAccount, user, addressbook,
                       tasks, trustCertificate, sync, allowMassDelete});
    parser.addPositionalArgument(QStringLiteral("文件"), QString());
    if (!parser.parse(arguments)) {
        // The parser reports names without their dashes, so they are put back by length: x becomes
        // -x, imprt becomes --imprt.
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().constFirst();
            throw Refusal{kUsage,
                          QStringLiteral("不认识的选项“%1%2”。\n")
                                  .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name)
                              + kUsageText};
        }
        // The one other refusal: an option that takes a value came last.
        QString last = arguments.isEmpty() ? QString() : arguments.constLast();
        throw Refusal{kUsage, QStringLiteral("“%1”后面缺少内容。\n").arg(last) + kUsageText};
    }

    Request request;
    request.help = parser.isSet(help);
    request.version = parser.isSet(version);
    // Help and version win over whatever else was given and skip the checks below, but an unknown
    // option has already been refused by then.
    if (request.help || request.version)
        return request;
    // values() lists every occurrence, so --import bwl --import txl counts as two books, while a
    // repeated switch such as --sync still counts once.
    const QStringList books = parser.values(import) + parser.values(exportOption);
    // Each kind of work adds to the sum: --import bwl with --sync makes 1 + 0 + 1 = 2 and is
    // refused. Zero is let through here and refused further down, where no book is found.
    const int works = int(books.size()) + int(parser.isSet(syncAccount)) + int(parser.isSet(sync));
    if (works > 1)
        throw Refusal{kUsage, QStringLiteral("一次只能做一件事：导入、导出、设置同步账户或同步。\n") + kUsageText};
    const bool syncOnly = parser.isSet(addressbook) || parser.isSet(tasks) || parser.isSet(user)
        || parser.isSet(trustCertificate);
    if (syncOnly && !parser.isSet(syncAccount))
        throw Refusal{kUsage,
                      QStringLiteral("--user、--addressbook、--tasks 和 --trust-certificate 只用于 --sync-account。\n")
                          + kUsageText};
    // Computed even when the option is absent, but an empty result is refused only when a
    // fingerprint was actually given.
    const QString fingerprint = sync::DavClient::normalFingerprint(parser.value(trustCertificate));
    if (parser.isSet(trustCertificate) && fingerprint.isEmpty())
        throw Refusal{kUsage,
                      QStringLiteral("--trust-certificate 要的是证书的 SHA-256 指纹：64 个十六进制数字"
                                     "（可以用冒号隔开），比如同步失败时给出的那个。\n")
                          + kUsageText};
    if (parser.isSet(allowMassDelete) && !parser.isSet(sync))
        throw Refusal{kUsage, QStringLiteral("--allow-mass-delete 只用于 --sync。\n") + kUsageText};
    // Both sync jobs return from this block, so the checks on books and files below concern only
    // import and export.
    if (parser.isSet(syncAccount) || parser.isSet(sync)) {
        if (!parser.positionalArguments().isEmpty() || parser.isSet(group) || parser.isSet(skipUnreadable))
            throw Refusal{kUsage, kUsageText};
        // Left empty when --data is absent; runCommandLine then works out the path from the
        // program's own location.
        request.dataFile = parser.value(data);
        request.sync = parser.isSet(sync);
        request.allowMassDelete = parser.isSet(allowMassDelete);
        if (parser.isSet(syncAccount)) {
            // The user may come inside the address (https://alice@host/).
            if (parser.value(user).isEmpty()
                && sync::DavClient::addressOf(parser.value(syncAccount)).userName().isEmpty())
                throw Refusal{kUsage, QStringLiteral("--sync-account 需要 --user 用户名。\n") + kUsageText};
            // The user may be empty here when the server address carries it, so whoever uses this
            // request has to look in both places.
            request.syncAccount = SyncAccountRequest{parser.value(syncAccount), parser.value(user),
                                                     parser.value(addressbook), parser.value(tasks), fingerprint};
        }
        return request;
    }
    if (books.size() > 1)
        throw Refusal{kUsage, QStringLiteral("一次只能导入或导出一本书。\n") + kUsageText};
    if (books.isEmpty())
        throw Refusal{kUsage, kUsageText};
    request.import = parser.isSet(import);
    request.table = exchange::bookTableNamed(books.front());
    if (request.table.isEmpty())
        throw Refusal{kUsage, QStringLiteral("没有叫“%1”的书。\n").arg(books.front()) + kUsageText};
    request.dataFile = parser.value(data);
    request.group = parser.value(group);
    request.skipUnreadable = parser.isSet(skipUnreadable);
    request.paths = parser.positionalArguments();
    // An import takes one file or more, an export exactly one target.
    if (request.paths.isEmpty() || (!request.import && request.paths.size() != 1))
        throw Refusal{kUsage, kUsageText};
    // An export takes the view as it is: a group or skipped entries mean nothing to it.
    if (!request.import && parser.isSet(group))
        throw Refusal{kUsage, QStringLiteral("--group 只用于导入。\n") + kUsageText};
    if (!request.import && request.skipUnreadable)
        throw Refusal{kUsage, QStringLiteral("--skip-unreadable 只用于导入。\n") + kUsageText};
    return request;
}

// The file opened with the program's key, or with the password typed when it is under one; a file
// that a password opens a copy of, but not the file itself, is damaged, and said to be.
std::unique_ptr<store::Database> openDataFile(DataFileSession& session,
                                              const std::function<std::optional<QString>(const QString&)>& askPassword)
{
    // The program's key is tried first, so a file under that key never causes a password prompt.
    // Only an error that the session says a password might cure leads on to the questions; others
    // go straight to the caller.
    try {
        return session.openConnection();
    } catch (const store::DbError& refusal) {
        if (!session.mayOpenWithPassword(refusal))
            throw;
    }
    const QString path = QDir::toNativeSeparators(session.path());
    // Three tries at most, with the prompt after the first saying that the last password was
    // wrong. No answer at all ends the loop early, whereas an empty password is an answer and is
    // tried like the others.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QString> password = askPassword(
            attempt == 0 ? QStringLiteral("数据文件的密码：") : QStringLiteral("密码错误。数据文件的密码："));
        if (!password)
            break;
        if (session.tryPassword(*password))
            return session.openConnection();
        // Asked only once the password has failed on the file itself. Typing again cannot mend a
        // damaged file, so this stops at once with its own message instead of using up the
        // remaining tries.
        if (session.damagedUnderPassword(*password))
            throw Refusal{kFailed,
                          QStringLiteral("数据文件“%1”已损坏：密码打开了它的备份，却打不开它。"
                                         "请在程序窗口里用备份恢复。")
                              .arg(path)};
    }
    throw Refusal{kFailed, QStringLiteral("密码错误，或这不是本程序的数据文件：%1").arg(path)};
}

// The group named, or the book's chosen one, or, when that is 全部, the book's first other group.
int targetGroup(store::Database& db, const QString& table, const QString& named)
{
    // A name has to match exactly, and the first group that has it wins. An unknown name is
    // refused rather than replaced by the default group, so entries do not land where the user did
    // not ask for them.
    const std::vector<store::GroupRow> groups = store::groupsOf(db, table);
    for (const store::GroupRow& group : groups) {
        if (!named.isEmpty() && group.name == named)
            return group.key;
    }
    if (!named.isEmpty())
        throw Refusal{kFailed, QStringLiteral("“%1”里没有叫“%2”的分组。").arg(table, named)};
    return exchange::defaultImportGroup(table, groups, store::chosenGroupOf(db, table));
}

// Plans first and writes afterwards: unreadable entries can still stop the import after the plan
// is made, before applyImport is called. The group is settled before the files are read, so a
// mistyped group name fails early.
int runImport(store::Database& db, const Request& request, QTextStream& out, QTextStream& err)
{
    const int group = targetGroup(db, request.table, request.group);
    const exchange::ImportPlan plan = exchange::planImport(db, request.table,
                                                           exchange::readFiles(request.table, request.paths));
    // Listed on the error stream even with --skip-unreadable, so that the user can find the
    // entries that were left out.
    for (const exchange::Unreadable& entry : plan.unreadable)
        err << QStringLiteral("%1 第 %2 行：%3").arg(entry.file).arg(entry.line).arg(entry.why) << Qt::endl;
    if (!plan.unreadable.empty() && !request.skipUnreadable) {
        // The plan may count unreadable entries it does not list, and the total includes them: 3
        // listed and 2 unlisted are reported as 5.
        err << QStringLiteral("有 %1 条无法读取，没有导入任何一条（加 --skip-unreadable 只导入能读取的）。")
                   .arg(int(plan.unreadable.size()) + plan.notes.unlistedUnreadable)
            << Qt::endl;
        return kUnreadable;
    }
    // True only for the site book with no --group given; naming a group turns it off.
    const bool folders = request.table == store::tables::kSite && request.group.isEmpty();
    const exchange::ImportResult result = exchange::applyImport(db, request.table, plan, group, folders);
    QString summary = QStringLiteral("导入 %1 条，跳过 %2 条（已存在）").arg(result.added).arg(plan.duplicates);
    if (!plan.unreadable.empty())
        summary += QStringLiteral("，%1 条无法读取").arg(int(plan.unreadable.size()) + plan.notes.unlistedUnreadable);
    if (plan.skippedLinks > 0)
        summary += QStringLiteral("，略过 %1 个 javascript:/place: 书签").arg(plan.skippedLinks);
    out << summary << Qt::endl;
    // Notes go to the error stream, which leaves the summary as the only line on standard output.
    for (const QString& note : plan.notes.sentences())
        err << note << Qt::endl;
    return 0;
}

int runExport(store::Database& db, const Request& request, QTextStream& out)
{
    const QString& path = request.paths.front();
    // A trailing slash means a folder even if none exists yet; without the slash, the path counts
    // as a folder only when one is already there.
    const bool toFolder = path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir();
    const std::optional<exchange::Format> format = exchange::exportFormatOf(request.table, path, toFolder);
    if (!format)
        throw Refusal{kUsage, QStringLiteral("“%1”不能导出为“%2”。\n").arg(request.table, path) + kUsageText};
    // Comes after the format check, so a refused export leaves no new folder behind. A folder that
    // already exists is no failure for mkpath.
    if (toFolder && !QDir().mkpath(path))
        throw Refusal{kFailed, QStringLiteral("无法建立文件夹“%1”。").arg(QDir::toNativeSeparators(path))};
    const int written = exchange::exportRecords(db, request.table, *format, path,
                                                exchange::bookRecords(db, request.table, std::nullopt));
    out << QStringLiteral("导出 %1 条到 %2").arg(written).arg(QDir::toNativeSeparators(path)) << Qt::endl;
    return 0;
}

} // namespace

// The first argument is the program's name and is skipped; std::min keeps the start within an
// empty list. A bare file name does not count as command line work.
bool isCommandLineWork(const QStringList& arguments)
{
    // Any option is the command line's, so that a wrong one never opens the window.
    return std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                       [](const QString& a) { return a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"); });
}

// Returns the process's exit status. Results go to out, refusals and errors to err. Exceptions
// other than the three types caught below pass through to the caller.
int runCommandLine(const QStringList& arguments, const QString& executablePath, QTextStream& out, QTextStream& err,
                   const std::function<std::optional<QString>(const QString& prompt)>& askPassword,
                   sync::SecretStore& secrets)
{
    try {
        const Request request = parse(arguments);
        if (request.help) {
            out << kUsageText << Qt::endl;
            return 0;
        }
        if (request.version) {
            out << QStringLiteral("锦囊盒 %1").arg(QLatin1String(build::kVersion)) << Qt::endl;
            return 0;
        }
        const QString dataPath = request.dataFile.isEmpty() ? dataFilePath(executablePath) : request.dataFile;
        // Checked before locking and opening, so a mistyped path ends in a message and not in a
        // new, empty data file.
        if (!QFileInfo(dataPath).isFile())
            throw Refusal{kFailed,
                          QStringLiteral("数据文件“%1”不存在（命令行不会新建数据文件）。")
                              .arg(QDir::toNativeSeparators(dataPath))};
        // Declared before the session and the database, so it is destroyed after them: the lock
        // outlives the connection on a normal return and when an exception unwinds.
        DataFileLock lock(dataPath);
        if (lock.acquire() == DataFileLock::Outcome::HeldByRunningCopy)
            throw Refusal{kInUse,
                          QStringLiteral("数据文件“%1”正由运行中的锦囊盒使用，请先退出程序。")
                              .arg(QDir::toNativeSeparators(dataPath))};
        DataFileSession session;
        session.setDataFilePath(dataPath);
        std::unique_ptr<store::Database> db = openDataFile(session, askPassword);
        // Runs before any job, so a file whose schema is refused is neither read for export nor
        // written to.
        store::checkSchema(*db);
        if (request.syncAccount || request.sync) {
            // Only the sync jobs add tables; an import or export works with the tables the file
            // already has.
            store::addMissingTables(*db);
            // parse lets through just one kind of work, so when sync is false here, syncAccount
            // holds a value. Without --allow-mass-delete, the run is told to ask about mass
            // deletions.
            return request.sync
                ? runSync(*db, session.isPasswordKeyed(), out, err, askPassword, secrets,
                          request.allowMassDelete ? sync::MassDeletion::Delete : sync::MassDeletion::Ask)
                : runSyncAccount(*db, session.isPasswordKeyed(), *request.syncAccount, out, err, askPassword, secrets);
        }
        return request.import ? runImport(*db, request, out, err) : runExport(*db, request, out);
    } catch (const Refusal& refusal) {
        err << refusal.message << Qt::endl;
        return refusal.status;
    } catch (const exchange::ExchangeError& error) {
        err << error.message() << Qt::endl;
    } catch (const store::DbError& error) {
        err << error.message() << Qt::endl;
    }
    // Reached after an exchange or database error, which carries no status of its own; a Refusal
    // has already returned the one it holds.
    return kFailed;
}

// Reads one line from standard input as the password, hiding it when typed at a terminal. An empty
// line is an empty password; nullopt means there was nothing more to read. Prompts go to the error
// stream, so redirected output does not contain them.
std::optional<QString> askPasswordOnTerminal(const QString& prompt)
{
    termios before{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        std::cerr << prompt.toStdString() << std::flush;
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt
        // do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    } else if (const qsizetype said = prompt.lastIndexOf(QStringLiteral("。")); said >= 0) {
        // A script reads no prompt: only what the prompt says before its question ("密码错误。"),
        // as a line of its own, so that the next message is not glued to it.
        std::cerr << prompt.left(said + 1).toStdString() << std::endl;
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // Echo is restored whether or not a line was read, or the shell would be left not showing what
    // is typed. The line break stands in for the Enter that was not echoed.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::cerr << std::endl;
    }
    // Standard input at its end from the start (< /dev/null) is an empty password, once: a server
    // without one is reached so; asked again, nothing.
    static bool readOrGiven = false;
    // The flag lasts as long as the process. A script that pipes in one line gets it on the first
    // call and nullopt on the second, not an extra empty password.
    if (read) {
        readOrGiven = true;
        return QString::fromStdString(line);
    }
    // With < /dev/null the first call finds the flag false, sets it and returns an empty password;
    // the second finds it true and returns nullopt, which ends the loop in openDataFile. At a
    // terminal, end of input gives nullopt straight away.
    if (!terminal && !std::exchange(readOrGiven, true))
        return QString();
    return std::nullopt;
}

} // namespace jnh::app
