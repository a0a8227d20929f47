// The readers on files shaped to exhaust them (tests/support/HostileInputs.h), at several sizes, so
// that the time can be seen to grow with the file and no faster: each case reads one file through the
// real path and reports its size and the peak memory the read added.
#include "exchange/BookExchange.h"
#include "store/engine/Schema.h"
#include "support/HostileInputs.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace jnh;

namespace {

// The values are passed as the benchmark's first argument, so results show them as 0 to 4. A new
// shape needs a case in the switch and a place in the list at the registration.
enum Shape { VCardSoftBreaks, ICalendarSoftBreaks, DeepBookmarks, TinyContactRows, TinyMemoRows };

void readHostileFile(benchmark::State& state)
{
    const auto shape = Shape(state.range(0));
    const qsizetype size = qsizetype(state.range(1)) * 1024;
    QByteArray bytes;
    QString table;
    QString name;
    // Each shape sets the table and the file name along with the bytes, since readFiles is given
    // only the table and the path.
    switch (shape) {
    case VCardSoftBreaks:
        bytes = test::softBreaksAfterALongHead(size, false), table = store::tables::kContact, name = "a.vcf";
        break;
    case ICalendarSoftBreaks:
        bytes = test::softBreaksAfterALongHead(size, true), table = store::tables::kMemo, name = "a.ics";
        break;
    case DeepBookmarks:
        bytes = test::deepFoldersOfLinks(size), table = store::tables::kSite, name = "a.html";
        break;
    case TinyContactRows:
        bytes = test::tinyCsvRows(size, "Name"), table = store::tables::kContact, name = "a.csv";
        break;
    case TinyMemoRows:
        bytes = test::tinyCsvRows(size, "Subject"), table = store::tables::kMemo, name = "a.csv";
        break;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Closing flushes the data before the timed loop, so writing the file is not measured.
    file.close();
    qint64 peak = 0;
    for (auto _ : state) {
        test::resetPeakMemory();
        // Taken anew for each pass while bytes is still held, so the subtraction below leaves that
        // buffer out. The result is still alive when the peak is read.
        const qint64 before = test::statusBytes("VmRSS:");
        exchange::ReadResult read = exchange::readFiles(table, {path});
        benchmark::DoNotOptimize(read);
        peak = std::max(peak, test::statusBytes("VmHWM:") - before);
    }
    state.counters["file_KiB"] = double(size) / 1024;
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    // A figure that stays level from 256 to 5120 KiB means memory grows in step with the file: 15
    // MiB for 5 MiB gives 3.
    state.counters["peak_per_file"] = double(peak) / double(size);
}

} // namespace

// Five shapes by three sizes make 15 cases of three passes each.
BENCHMARK(readHostileFile)
    ->ArgsProduct({{VCardSoftBreaks, ICalendarSoftBreaks, DeepBookmarks, TinyContactRows, TinyMemoRows},
                   {256, 1024, 5120}})
    ->ArgNames({"shape", "KiB"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
