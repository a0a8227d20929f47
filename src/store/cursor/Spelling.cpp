#include "store/cursor/Spelling.h"

#include "store/cursor/readings/ReadingTable.h"

#include <bit>
#include <cstdint>

namespace jnh::store::spelling {

namespace {

// Positions in the letters are the bits of one word: bit p means "the first p letters are spelled".
constexpr int kMostLetters = 63;

unsigned readingSetOf(char32_t codePoint)
{
    using namespace readings::table;
    const char32_t page = codePoint >> 8;
    return page < kPageCount ? kBlocks[kPageBlock[page] * 256u + (codePoint & 0xFF)] : 0;
}

std::uint32_t letterBit(char letter)
{
    return 1u << (letter - 'a');
}

// The positions reached by spelling one character of the given reading set from any of the positions in `from`.
std::uint64_t spellOne(unsigned set, std::uint64_t from, const QByteArray& letters)
{
    using namespace readings::table;
    const int count = int(letters.size());
    std::uint64_t reached = 0;
    while (from != 0) {
        const int start = std::countr_zero(from);
        from &= from - 1;
        for (std::uint32_t s = kSetStart[set]; s < kSetStart[set + 1]; ++s) {
            const std::uint16_t syllable = kSetSyllables[s];
            const char* reading = kSyllableText + kSyllableStart[syllable];
            const int length = kSyllableStart[syllable + 1] - kSyllableStart[syllable];
            // Every non-empty beginning of the reading that the letters go on with.
            for (int i = 0; i < length && start + i < count; ++i) {
                const char typed = letters[start + i];
                if (typed != reading[i] && !(typed == 'u' && reading[i] == 'v'))
                    break;
                reached |= std::uint64_t(1) << (start + i + 1);
            }
        }
    }
    return reached;
}

} // namespace

QByteArray lettersOf(QStringView searchText)
{
    if (searchText.size() < 2 || searchText.size() > kMostLetters)
        return {};
    QByteArray letters;
    letters.reserve(searchText.size());
    for (const QChar c : searchText) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            letters += char(u - u'A' + 'a');
        else if (u >= u'a' && u <= u'z')
            letters += char(u);
        else
            return {};
    }
    return letters;
}

bool spells(QStringView text, const QByteArray& letters)
{
    if (letters.isEmpty())
        return false;
    const std::uint64_t whole = std::uint64_t(1) << letters.size();
    const std::uint32_t firstLetter = letterBit(letters.front());
    // The positions spelled by runs ending at the character before; a run may begin at any character.
    std::uint64_t spelled = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const unsigned set = readingSetOf(codePoint);
        if (set == 0 || (spelled == 0 && !(readings::table::kSetInitials[set] & firstLetter))) {
            spelled = 0;
            continue;
        }
        spelled = spellOne(set, spelled | 1, letters);
        if (spelled & whole)
            return true;
    }
    return false;
}

} // namespace jnh::store::spelling
