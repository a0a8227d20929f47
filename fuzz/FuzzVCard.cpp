/*
 * Reads the fuzzer's raw input as a vCard file meant for the contact table.
 */
#include "ReadImport.h"

#include "store/engine/Schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    jnh::fuzz::readAsImport(jnh::store::tables::kContact, QStringLiteral("contacts.vcf"),
                            jnh::fuzz::bytesOf(data, size));
    return 0;
}
