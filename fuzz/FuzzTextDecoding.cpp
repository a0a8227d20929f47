#include "ReadImport.h"

#include "exchange/TextDecoding.h"

#include <optional>

// The text decoding alone: the whole input as a file, and its tail under the charset its first line
// names (as a vCard's CHARSET parameter does).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = jnh::fuzz::bytesOf(data, size);
    try {
        jnh::exchange::decodeText(bytes, QStringLiteral("text.csv"));
    } catch (const jnh::exchange::ExchangeError&) {
    }
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd >= 0 && lineEnd < 64)
        jnh::exchange::decodeCharset(bytes.mid(lineEnd + 1), QString::fromLatin1(bytes.left(lineEnd)));
    return 0;
}
