/*
 * Reads the fuzzer's raw input as an HTML bookmark file meant for the site table.
 */
#include "ReadImport.h"

#include "store/engine/Schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jnh::fuzz::readAsImport(jnh::store::tables::kSite, QStringLiteral("bookmarks.html"),
                            jnh::fuzz::bytesOf(data, size));
    return 0;
}
