#include "ReadImport.h"

#include "store/engine/Schema.h"

// The first byte chooses the book: the address book's columns and aliases, or the memo book's with
// its dates.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString& table = data[0] % 2 == 0 ? jnh::store::tables::kContact : jnh::store::tables::kMemo;
    jnh::fuzz::readAsImport(table, QStringLiteral("records.csv"), jnh::fuzz::bytesOf(data + 1, size - 1));
    return 0;
}
