// Turns the Unicode Consortium's Mandarin readings (Unihan_Readings.txt, plain or bzip2) into the
// compact table the program compiles in: toneless syllables, and for each Han character the set of
// syllables it may be read as. Usage: jnh_make_reading_table <Unihan_Readings.txt[.bz2]> <output.cpp>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

// Every field of the file that gives a Mandarin reading. kMandarin alone names one reading of most
// characters, and kHanyuPinyin covers the traditional dictionary only: 长 is found as chang through
// the modern dictionaries' fields alone.
const QStringList kReadingFields = {QStringLiteral("kMandarin"), QStringLiteral("kHanyuPinyin"),
                                    QStringLiteral("kXHC1983"), QStringLiteral("kTGHZ2013"),
                                    QStringLiteral("kHanyuPinlu")};

QByteArray readInput(const QString& path)
{
    if (path.endsWith(QStringLiteral(".bz2"))) {
        QProcess unpack;
        unpack.start(QStringLiteral("bzip2"), {QStringLiteral("-dc"), path});
        if (!unpack.waitForFinished(120000) || unpack.exitStatus() != QProcess::NormalExit || unpack.exitCode() != 0)
            return {};
        return unpack.readAllStandardOutput();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "lǜ" → "lv", "zhǎng" → "zhang", "ê̄" → "e"; empty for anything that is not a syllable.
QByteArray toneless(const QString& reading)
{
    QByteArray letters;
    for (const QChar c : reading.normalized(QString::NormalizationForm_D)) {
        const char16_t u = c.toLower().unicode();
        if (u >= u'a' && u <= u'z') {
            letters += char(u);
        } else if (u == 0x0308 && letters.endsWith('u')) {
            letters.back() = 'v'; // ü
        } else if (c.category() != QChar::Mark_NonSpacing) {
            return {};
        }
    }
    return letters;
}

// The readings of one field value: "10019.020:tiàn", "0121.040:cháng 1456.020:zhǎng", "xíng(2943) háng(218)",
// "63680.020:zhòng,chóng,tóng".
QList<QByteArray> readingsOf(const QString& value)
{
    QList<QByteArray> result;
    for (QString token : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        token = token.section(QLatin1Char(':'), -1);
        token = token.section(QLatin1Char('('), 0, 0);
        for (const QString& reading : token.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QByteArray letters = toneless(reading);
            if (!letters.isEmpty())
                result += letters;
        }
    }
    return result;
}

void writeArray(QByteArray& out, const char* declaration, const std::vector<unsigned>& values)
{
    out += declaration;
    out += " = {";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i % 24 == 0) ? "\n    " : " ";
        out += QByteArray::number(values[i]) + ',';
    }
    out += "\n};\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Unihan_Readings.txt[.bz2]> <output.cpp>\n", argv[0]);
        return 2;
    }
    const QByteArray input = readInput(QString::fromLocal8Bit(argv[1]));
    if (input.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    std::map<char32_t, std::set<QByteArray>> readings;
    for (const QByteArray& line : input.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || !kReadingFields.contains(QString::fromLatin1(fields[1])))
            continue;
        bool ok = false;
        const char32_t codePoint = fields[0].mid(2).toUInt(&ok, 16);
        if (!ok || codePoint > 0x10FFFF)
            continue;
        for (const QByteArray& reading : readingsOf(QString::fromUtf8(fields[2])))
            readings[codePoint].insert(reading);
    }
    if (readings.empty()) {
        std::fprintf(stderr, "no Mandarin readings in %s\n", argv[1]);
        return 1;
    }

    // Syllables in alphabetical order, each numbered.
    std::map<QByteArray, unsigned> syllableIds;
    for (const auto& [codePoint, set] : readings) {
        for (const QByteArray& syllable : set)
            syllableIds.emplace(syllable, 0);
    }
    QByteArray syllableText;
    std::vector<unsigned> syllableStart;
    for (auto& [syllable, id] : syllableIds) {
        id = unsigned(syllableStart.size());
        syllableStart.push_back(unsigned(syllableText.size()));
        syllableText += syllable;
    }
    syllableStart.push_back(unsigned(syllableText.size()));

    // Distinct reading sets; set 0 is "no reading".
    std::map<std::vector<unsigned>, unsigned> setIds;
    std::vector<unsigned> setStart{0, 0};
    std::vector<unsigned> setSyllables;
    std::vector<unsigned> setInitials{0};
    std::map<char32_t, unsigned> setOf;
    for (const auto& [codePoint, set] : readings) {
        std::vector<unsigned> ids;
        unsigned initials = 0;
        for (const QByteArray& syllable : set) {
            ids.push_back(syllableIds.at(syllable));
            initials |= 1u << (syllable.front() - 'a');
        }
        auto [it, added] = setIds.emplace(ids, unsigned(setInitials.size()));
        if (added) {
            setSyllables.insert(setSyllables.end(), ids.begin(), ids.end());
            setStart.push_back(unsigned(setSyllables.size()));
            setInitials.push_back(initials);
        }
        setOf[codePoint] = it->second;
    }

    // Pages of 256 code points; identical pages (most often: empty ones) are kept once.
    const unsigned pageCount = unsigned(readings.rbegin()->first >> 8) + 1;
    std::map<std::vector<unsigned>, unsigned> blockIds;
    std::vector<unsigned> blocks;
    std::vector<unsigned> pageBlock;
    for (unsigned page = 0; page < pageCount; ++page) {
        std::vector<unsigned> block(256, 0);
        for (auto it = setOf.lower_bound(char32_t(page << 8)); it != setOf.end() && (it->first >> 8) == page; ++it)
            block[it->first & 0xFF] = it->second;
        auto [found, added] = blockIds.emplace(block, unsigned(blockIds.size()));
        if (added)
            blocks.insert(blocks.end(), block.begin(), block.end());
        pageBlock.push_back(found->second);
    }

    QByteArray out = "// Generated at build time from the Unicode Consortium's Unihan_Readings.txt. Do not edit.\n"
                     "#include \"store/cursor/readings/ReadingTable.h\"\n\n"
                     "namespace jnh::store::readings::table {\n\n";
    out += "const char kSyllableText[] = \"" + syllableText + "\";\n";
    writeArray(out, "const std::uint16_t kSyllableStart[]", syllableStart);
    out += "const unsigned kPageCount = " + QByteArray::number(pageCount) + ";\n";
    writeArray(out, "const std::uint16_t kPageBlock[]", pageBlock);
    writeArray(out, "const std::uint16_t kBlocks[]", blocks);
    writeArray(out, "const std::uint32_t kSetStart[]", setStart);
    writeArray(out, "const std::uint16_t kSetSyllables[]", setSyllables);
    writeArray(out, "const std::uint32_t kSetInitials[]", setInitials);
    out += "\n} // namespace jnh::store::readings::table\n";

    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("Mandarin readings: %zu characters, %zu syllables, %zu reading sets, %zu blocks\n", setOf.size(),
                syllableIds.size(), setIds.size(), blockIds.size());
    return 0;
}
