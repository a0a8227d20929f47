// Speed of the store's cursor on a book of 100,000 contacts, and of the digest. Run: build/bin/store_bench
#include "BookGenerator.h"

#include "access/PasswordDigest.h"
#include "store/file/DataFile.h"
#include "store/cursor/Filter.h"
#include "store/engine/Schema.h"
#include "store/cursor/TableCursor.h"

#include <jnh/BuildSettings.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace jnh;

namespace {

const QString& dataFile()
{
    // The static's initialiser runs on the first call only, so the file is looked up or generated
    // once per process, however many cases ask for it.
    static const QString path = [] {
        // The cursor needs no settings; each book has "全部" and three groups.
        store::NewDataFileContent content;
        for (const QString& table : {store::tables::kMemoGroups, store::tables::kContactGroups,
                                     store::tables::kKnowledgeGroups, store::tables::kSiteGroups})
            content.groups.push_back(
                {table, {store::kAllGroups, QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}});
        return bench::generatedDataFile(QStringLiteral(JNH_BENCH_DATA_DIR), QStringLiteral("store"), bench::BookSizes{},
                                        content);
    }();
    return path;
}

void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the single division. It is the peak of the whole process
    // so far, so a case also shows what earlier ones reached.
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// One book's cursor over the contact table, opened once for the cases below.
struct ContactCursor {
    ContactCursor()
        : db(store::openDataFile(
            dataFile(), store::FileKey(QByteArray(build::kDatabaseKey), store::FileKey::kProgramKeyIterations))),
          cursor(store::tables::kContact)
    {
        // The cursor gets a plain pointer and must have it before open().
        cursor.setDatabase(db.get());
        cursor.open();
    }
    // Declared before the cursor so that it is destroyed after it.
    std::unique_ptr<store::Database> db;
    store::TableCursor cursor;
};

void cursor_sort_contacts(benchmark::State& state)
{
    // Built outside the loop, so opening the file and loading the cursor are not timed.
    ContactCursor contacts;
    bool ascending = false;
    for (auto _ : state) {
        // Turning the direction each pass asks for a different order every time, never the one
        // already set.
        ascending = !ascending;
        contacts.cursor.setSortText(ascending ? QStringLiteral("姓名 ASC") : QStringLiteral("姓名 DESC"));
    }
    reportPeakMemory(state);
}
BENCHMARK(cursor_sort_contacts)->Unit(benchmark::kMillisecond);

void cursor_filter_contacts(benchmark::State& state)
{
    ContactCursor contacts;
    bool flip = false;
    for (auto _ : state) {
        // Odd passes filter by name and even ones by group 2, one of the three starter groups, so
        // the reported time is a mean over both kinds.
        flip = !flip;
        contacts.cursor.setFilter(flip ? store::Filter::column(QStringLiteral("姓名"), QStringLiteral("张"))
                                       : store::Filter::group(2));
        benchmark::DoNotOptimize(contacts.cursor.recordCount());
    }
    reportPeakMemory(state);
}
BENCHMARK(cursor_filter_contacts)->Unit(benchmark::kMillisecond);

void password_digest(benchmark::State& state)
{
    const QString password = QStringLiteral("锦囊盒的密码");
    // The result is handed to DoNotOptimize so that the compiler can't drop the call as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(access::passwordDigest(password));
}
BENCHMARK(password_digest);

} // namespace

BENCHMARK_MAIN();
