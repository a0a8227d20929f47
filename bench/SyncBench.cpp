// The sync against a local Radicale: the first sync of 10,000 realistic contacts (and of 2,000), timed
// beside the same PUTs sent bare (the server's own cost) in the same run, with the peak memory the sync
// adds against what the book itself takes in a cursor; then an incremental sync of 10 changed records.
// And a first sync from a server that lists 1,000,000 items in one answer (bench/listing_server.py, a
// process of its own), with the peak memory that sync adds. And the first upload of 2,000 contacts beside
// vdirsyncer's, the reference command-line client, on Radicale as users run it and on Xandikos.
#include "BookGenerator.h"
#include "session/FirstStart.h"
#include "store/cursor/TableCursor.h"
#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/file/DataFile.h"
#include "support/ProcessMemory.h"
#include "support/RadicaleServer.h"
#include "support/SeedData.h"
#include "support/TempFolder.h"
#include "support/XandikosServer.h"
#include "sync/DavClient.h"
#include "sync/LocalBook.h"
#include "sync/SyncBook.h"
#include "sync/SyncRun.h"

#include <jnh/BuildSettings.h>

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QDir>
#include <QStandardPaths>
#include <QTcpServer>
#include <QEventLoop>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

using namespace jnh;

namespace {

constexpr int kChanged = 10;

test::RadicaleServer& server()
{
    static test::RadicaleServer instance(QStringLiteral("radicale_bench_storage"),
                                         QStringLiteral(JNH_BENCH_SOURCE_DIR));
    return instance;
}

// A new empty address book on the server.
QString newAddressbook()
{
    const QString path = QStringLiteral("/alice/%1/").arg(QUuid::createUuid().toString(QUuid::Id128));
    server().request("MKCOL", path,
                     QByteArrayLiteral("<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
                                       "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop><resourcetype>"
                                       "<collection/><C:addressbook/></resourcetype></prop></set></mkcol>"));
    return path;
}

const store::FileKey& programKey()
{
    static const store::FileKey key(QByteArray(build::kDatabaseKey), store::FileKey::kProgramKeyIterations);
    return key;
}

// A copy of a file of realistic contacts (every column filled, as the other benchmarks' books) with
// an account on a new address book.
struct SyncedFile {
    test::TempFolder folder;
    QString path = folder.path(QStringLiteral("jnh.dat"));
    std::unique_ptr<store::Database> db;

    explicit SyncedFile(int contacts) : SyncedFile(contacts, server().url(), server().url(newAddressbook())) {}

    SyncedFile(int contacts, const QUrl& serverUrl, const QUrl& addressbook)
    {
        bench::BookSizes sizes{0, contacts, 0, 0};
        QFile::copy(bench::generatedDataFile(QStringLiteral(JNH_BENCH_DATA_DIR), QStringLiteral("sync"), sizes,
                                             app::firstStartContent()),
                    path);
        db = store::openDataFile(path, programKey());
        store::addMissingTables(*db);
        sync::Account account;
        account.server = serverUrl.toString();
        account.user = test::RadicaleServer::user();
        account.addressbook = addressbook.toString();
        sync::writeAccount(*db, account);
    }

    // One sync, with how long it took.
    std::pair<sync::SyncOutcome, double> timedSync()
    {
        QElapsedTimer timer;
        timer.start();
        sync::SyncOutcome outcome = sync();
        return {std::move(outcome), double(timer.nsecsElapsed()) / 1e6};
    }

    sync::SyncOutcome sync()
    {
        sync::DavClient client(test::RadicaleServer::user(), test::RadicaleServer::password());
        sync::SyncRun run(client, *db, *sync::readAccount(*db));
        sync::SyncOutcome outcome;
        QEventLoop wait;
        QObject::connect(&run, &sync::SyncRun::finished, &wait, [&](const sync::SyncOutcome& o) {
            outcome = o;
            wait.quit();
        });
        run.start();
        if (run.isRunning())
            wait.exec();
        return outcome;
    }
};

// The same cards sent bare, four at a time: the server's own cost.
double plainPutsMs(SyncedFile& file)
{
    const QString collection = newAddressbook();
    std::vector<QByteArray> cards;
    sync::LocalBook book(*file.db, sync::contactBook());
    book.forEach([&](qint64 key, const exchange::Record& record) {
        sync::SyncItem item{QStringLiteral("plain-%1").arg(key), record};
        cards.push_back(sync::contactBook().write(item, QString(), QDateTime::currentDateTime()).toUtf8());
    });
    const int count = int(cards.size());
    sync::DavClient client(test::RadicaleServer::user(), test::RadicaleServer::password());
    QElapsedTimer timer;
    timer.start();
    QEventLoop wait;
    std::size_t next = 0;
    int done = 0;
    std::function<void()> sendOne = [&] {
        const std::size_t i = next++;
        if (i >= cards.size())
            return;
        client.send("PUT", server().url(collection + QStringLiteral("plain-%1.vcf").arg(i)), cards[i],
                    {{"If-None-Match", "*"}, {"Content-Type", "text/vcard; charset=utf-8"}},
                    [&](const sync::DavReply&) {
                        if (++done == count)
                            wait.quit();
                        else
                            sendOne();
                    });
    };
    for (int i = 0; i < 4; ++i)
        sendOne();
    wait.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The file of the largest first sync, kept for the incremental one: Radicale takes long to fill.
std::unique_ptr<SyncedFile>& syncedTenThousand()
{
    static std::unique_ptr<SyncedFile> file;
    return file;
}

// The first sync of `state.range(0)` contacts.
void first_sync(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto kept = std::make_unique<SyncedFile>(contacts);
        SyncedFile& file = *kept;
        // What the book itself takes: its records in a cursor, as the window holds them.
        test::resetPeakMemory();
        const qint64 beforeBook = test::statusBytes("VmRSS:");
        qint64 bookBytes = 0;
        {
            store::TableCursor records(store::tables::kContact);
            records.setDatabase(file.db.get());
            records.open();
            bookBytes = test::statusBytes("VmHWM:") - beforeBook;
        }
        const double plain = plainPutsMs(file);
        test::resetPeakMemory();
        const qint64 before = test::statusBytes("VmRSS:");
        state.ResumeTiming();
        const auto [outcome, ms] = file.timedSync();
        state.PauseTiming();
        if (!outcome.ok() || outcome.sent != contacts)
            state.SkipWithError(("the sync failed: " + outcome.failure.toStdString()).c_str());
        state.counters["plain_puts_ms"] = plain;
        state.counters["sync_ms"] = ms;
        state.counters["ratio"] = ms / plain;
        state.counters["sync_peak_MB"] = double(test::statusBytes("VmHWM:") - before) / (1024 * 1024);
        state.counters["book_MB"] = double(bookBytes) / (1024 * 1024);
        if (contacts == 10000 && outcome.ok())
            syncedTenThousand() = std::move(kept);
        state.ResumeTiming();
    }
}

void incremental_sync_10(benchmark::State& state)
{
    if (!syncedTenThousand()) {
        syncedTenThousand() = std::make_unique<SyncedFile>(10000);
        if (!syncedTenThousand()->sync().ok()) {
            state.SkipWithError("the first sync failed");
            return;
        }
    }
    SyncedFile& file = *syncedTenThousand();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        file.db->transaction([&] {
            for (int i = 0; i < kChanged; ++i) {
                file.db->exec(QStringLiteral("UPDATE 通讯录 SET 备注 = ? WHERE id = (SELECT id FROM 通讯录 ORDER BY id "
                                             "LIMIT 1 OFFSET ?)"),
                              {QStringLiteral("改过 %1").arg(round), i * 997});
            }
        });
        state.ResumeTiming();
        const sync::SyncOutcome outcome = file.sync();
        if (!outcome.ok() || outcome.sent != kChanged)
            state.SkipWithError("the incremental sync failed");
    }
}

// A first sync from a server whose one listing names `state.range(0)` items, each then fetched: the
// listing is read as it comes and the items a page at a time, so the memory stays that of a page.
void listing_of(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess listing;
    listing.start(
        QStringLiteral("python3"),
        {QStringLiteral(JNH_BENCH_SOURCE_DIR "/listing_server.py"), QString::number(port), QString::number(count)});
    if (!listing.waitForReadyRead(10000)) {
        state.SkipWithError("the listing server did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SyncedFile file(0);
        sync::Account account = *sync::readAccount(*file.db);
        account.server = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        account.addressbook = account.server + QStringLiteral("alice/contacts/");
        sync::writeAccount(*file.db, account);
        test::resetPeakMemory();
        const qint64 before = test::statusBytes("VmRSS:");
        state.ResumeTiming();
        const sync::SyncOutcome outcome = file.sync();
        state.PauseTiming();
        if (!outcome.ok() || outcome.received != count) {
            fprintf(stderr, "%s\n%s\n", qPrintable(outcome.failure),
                    qPrintable(outcome.problems.join(QLatin1Char('\n'))));
            state.SkipWithError(("the sync failed: " + outcome.failure.toStdString()).c_str());
            break;
        }
        state.counters["received"] = outcome.received;
        state.counters["sync_peak_MB"] = double(test::statusBytes("VmHWM:") - before) / (1024 * 1024);
        state.ResumeTiming();
    }
    listing.closeWriteChannel();
    listing.waitForFinished(10000);
}

constexpr int kComparedContacts = 2000;

// One server of the comparison, new for each upload: Radicale as users run it (with its check of
// every new UID), or Xandikos, each with one empty address book.
struct ComparedServer {
    std::unique_ptr<test::RadicaleServer> radicale;
    std::unique_ptr<test::XandikosServer> xandikos;
    QString addressbook;

    explicit ComparedServer(bool useXandikos)
    {
        if (useXandikos) {
            xandikos = std::make_unique<test::XandikosServer>();
            addressbook = test::XandikosServer::contacts();
            return;
        }
        radicale = std::make_unique<test::RadicaleServer>();
        radicale->makeCollections();
        addressbook = QStringLiteral("/alice/contacts/");
    }
    QString error() const { return radicale ? radicale->error() : xandikos->error(); }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return radicale ? radicale->url(path) : xandikos->url(path);
    }
};

// vdirsyncer's first sync of the same cards, from a folder of .vcf files (its filesystem storage) to
// the address book: the milliseconds of `vdirsyncer sync`, or -1 when it fails.
double vdirsyncerUploadMs(const std::vector<std::pair<QString, QByteArray>>& cards, const QUrl& addressbook)
{
    test::TempFolder folder;
    QDir().mkpath(folder.path(QStringLiteral("local")));
    QDir().mkpath(folder.path(QStringLiteral("status")));
    for (const auto& [uid, card] : cards) {
        QFile file(folder.path(QStringLiteral("local/") + uid + QStringLiteral(".vcf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(card) != card.size())
            return -1;
    }
    QFile config(folder.path(QStringLiteral("config")));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    config.write(QStringLiteral("[general]\nstatus_path = \"%1/\"\n\n[pair contacts]\na = \"local\"\nb = \"remote\"\n"
                                "collections = null\n\n[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                                "fileext = \".vcf\"\n\n[storage remote]\ntype = \"carddav\"\nurl = \"%3\"\n"
                                "username = \"%4\"\npassword = \"%5\"\n")
                     .arg(folder.path(QStringLiteral("status")), folder.path(QStringLiteral("local")),
                          addressbook.toString(), test::RadicaleServer::user(), test::RadicaleServer::password())
                     .toUtf8());
    config.close();
    // Waited for in an event loop: the servers' own output is read meanwhile, else a server blocks on it.
    const auto run = [&](const QString& command) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QEventLoop wait;
        QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
        process.start(QStringLiteral("vdirsyncer"), {QStringLiteral("-c"), config.fileName(), command});
        process.closeWriteChannel();
        if (process.state() != QProcess::NotRunning)
            wait.exec();
        const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok)
            fprintf(stderr, "vdirsyncer %s: %s\n", qPrintable(command), process.readAllStandardError().constData());
        return ok;
    };
    if (!run(QStringLiteral("discover")))
        return -1;
    QElapsedTimer timer;
    timer.start();
    if (!run(QStringLiteral("sync")))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The first upload of 2,000 realistic contacts, this program's sync beside vdirsyncer's, each to a
// new server of the same kind: Radicale (0) or Xandikos (1). The time is this program's.
void first_upload_beside_vdirsyncer(benchmark::State& state)
{
    const bool useXandikos = state.range(0) == 1;
    if (QStandardPaths::findExecutable(QStringLiteral("vdirsyncer")).isEmpty()
        || (useXandikos && !test::XandikosServer::isInstalled())) {
        state.SkipWithError("vdirsyncer or xandikos is not installed (Debian's packages vdirsyncer, xandikos)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const ComparedServer ours(useXandikos);
        const ComparedServer theirs(useXandikos);
        if (!ours.error().isEmpty() || !theirs.error().isEmpty()) {
            state.SkipWithError(("the server did not start: " + ours.error().toStdString()).c_str());
            break;
        }
        SyncedFile file(kComparedContacts, ours.url(), ours.url(ours.addressbook));
        std::vector<std::pair<QString, QByteArray>> cards;
        sync::LocalBook book(*file.db, sync::contactBook());
        book.forEach([&](qint64 key, const exchange::Record& record) {
            const QString uid = QStringLiteral("vdir-%1").arg(key);
            cards.emplace_back(
                uid, sync::contactBook().write({uid, record}, QString(), QDateTime::currentDateTime()).toUtf8());
        });
        // Who goes first changes from one repetition to the next, so that a machine slowing down or
        // speeding up over the run favours neither.
        static int round = 0;
        const bool theirsFirst = round++ % 2 == 1;
        double theirMs = theirsFirst ? vdirsyncerUploadMs(cards, theirs.url(theirs.addressbook)) : 0;
        state.ResumeTiming();
        const auto [outcome, ms] = file.timedSync();
        state.PauseTiming();
        if (!outcome.ok() || outcome.sent != kComparedContacts) {
            state.SkipWithError(("the sync failed: " + outcome.failure.toStdString()).c_str());
            break;
        }
        if (!theirsFirst)
            theirMs = vdirsyncerUploadMs(cards, theirs.url(theirs.addressbook));
        if (theirMs < 0) {
            state.SkipWithError("vdirsyncer failed");
            break;
        }
        state.counters["sync_ms"] = ms;
        state.counters["vdirsyncer_ms"] = theirMs;
        state.counters["ratio"] = ms / theirMs;
        state.ResumeTiming();
    }
}

} // namespace

// Radicale checks a new item's UID against every item of its collection, so its own cost grows with the
// square of the count; the server here leaves that check out (bench/radicale_bench_storage.py).
BENCHMARK(first_sync)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(incremental_sync_10)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(first_upload_beside_vdirsyncer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(listing_of)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!server().isRunning()) {
        fprintf(stderr, "radicale: %s\n", qPrintable(server().error()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
