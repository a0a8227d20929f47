#pragma once

#include <QByteArrayView>
#include <QChar>

namespace jnh::store {

// Decodes UTF-8 into UTF-16 at `out`, which has room for in.size() units, and returns the end of what
// it wrote: exactly what Qt's stateless UTF-8 decoder writes, invalid bytes and a leading byte order
// mark (dropped) included.
//
// Reading a book is mostly this decoding, and its text is mostly Chinese: ASCII and the three-byte
// characters are decoded here, faster than Qt's character-by-character way; from the first other
// character on the value goes through Qt's decoder.
QChar* decodeUtf8(QChar* out, QByteArrayView in);

} // namespace jnh::store
