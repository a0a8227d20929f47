/*
 * Turns bytes into text by trying strict decoders in turn and taking the first that reads the
 * input without an error. decodeText starts from a byte-order mark, then tries UTF-8 and GB18030;
 * decodeCharset goes by the name it is given. Failure is an empty optional from decodeCharset and
 * an exception from decodeText.
 */
#include "exchange/TextDecoding.h"

#include "exchange/ExchangeError.h"

#include <QStringDecoder>

namespace jnh::exchange {

namespace {

std::optional<QString> decodeStrictly(const QByteArray& bytes, QStringDecoder decoder)
{
    if (!decoder.isValid())
        return std::nullopt;
    // decode() converts only when its result becomes a QString, so hasError() must be asked after
    // this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString decodeText(const QByteArray& bytes, const QString& fileName)
{
    // A mark followed by invalid bytes does not end the search: the whole input goes on to the
    // later attempts.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        if (auto text = decodeStrictly(bytes.sliced(3), QStringDecoder(QStringConverter::Utf8)))
            return *text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto encoding = bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        if (auto text = decodeStrictly(bytes.sliced(2), QStringDecoder(encoding)))
            return *text;
    }
    // UTF-8 comes before GB18030 because UTF-8 Chinese can also pass as GB18030, giving wrong
    // characters.
    if (auto text = decodeStrictly(bytes, QStringDecoder(QStringConverter::Utf8)))
        return *text;
    if (auto text = decodeStrictly(bytes, QStringDecoder("GB18030")))
        return *text;
    throw ExchangeError(
        QStringLiteral("文件“%1”的编码无法识别：既不是 UTF-8，也不是 GB18030（GBK、GB2312）。").arg(fileName));
}

std::optional<QString> decodeCharset(const QByteArray& bytes, const QString& charset)
{
    const QString name = charset.trimmed().toUpper();
    // GB2312 and GBK are subsets of GB18030: one decoder reads them all, and reads what phones
    // labelled GB2312 but wrote in GBK.
    if (name == QLatin1String("GB2312") || name == QLatin1String("GBK") || name == QLatin1String("GB18030")
        || name == QLatin1String("CP936") || name == QLatin1String("EUC-CN"))
        return decodeStrictly(bytes, QStringDecoder("GB18030"));
    return decodeStrictly(bytes, QStringDecoder(name.toLatin1().constData()));
}

QString withNewlines(QString text)
{
    // The pair goes first; the other order would turn "\r\n" into two newlines.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace jnh::exchange
