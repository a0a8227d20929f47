/*
 * Builds the text of one contact card and one task, and compares two such texts line by line. The
 * card is put together from fixed pieces, a telephone line chosen by version and a generated
 * photo, so equal arguments give equal text on each call. The comparison counts lines instead of
 * aligning them: a line that only moved is reported through the order flag, not as removed and
 * added.
 */
#include "support/PhoneItems.h"

#include <QByteArray>
#include <QHash>

namespace jnh::test {

namespace {

// A JPEG-sized photo in base64, folded at 75 octets as phones fold it.
QString photoLines()
{
    // 76800 bytes make 102400 characters of base64, and as the size divides by 3 there is no
    // padding.
    QByteArray bytes(75 * 1024, '\0');
    // Computed from the position, so the photo is the same in each run: byte 7 is 7 * 131 + 1 =
    // 918, of which the low byte, 150, is kept.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xFF);
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    QString lines = QStringLiteral("PHOTO;ENCODING=b;TYPE=JPEG:");
    // The property's head takes 27 characters of the first line, which leaves 48 for data.
    qsizetype width = 75 - lines.size();
    QString out;
    // Later lines begin with a space that counts towards the 75, hence 74. `at` must advance by
    // the old width before it changes: it goes 0, 48, 122; the other order would skip 26
    // characters.
    for (qsizetype at = 0; at < encoded.size(); at += width, width = 74) {
        out += (at == 0 ? lines : QStringLiteral(" ")) + encoded.mid(at, width) + QStringLiteral("\r\n");
    }
    return out;
}

} // namespace

QString phoneCard(const QString& version)
{
    // Only exactly "4.0" gets the number as a tel: URI with PREF; the other lines are the same for
    // each version.
    const bool four = version == QLatin1String("4.0");
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:") + version
        + QStringLiteral("\r\nPRODID:-//Apple Inc.//iPhone OS 17.2//EN\r\n"
                         "N:赵;六;;;\r\n"
                         "FN:赵六\r\n"
                         "NICKNAME:小六\r\n"
                         "ORG:星辰文化传媒;市场部\r\n"
                         "TITLE:经理\r\n"
                         "ROLE:销售\r\n"
                         "EMAIL;type=INTERNET;type=HOME;type=pref:zhao@home.example\r\n"
                         "EMAIL;type=INTERNET;type=WORK:zhao@work.example\r\n"
                         "EMAIL;type=INTERNET:third@mail.example\r\n")
        + (four ? QStringLiteral("TEL;VALUE=uri;TYPE=\"cell,voice\";PREF=1:tel:+86-138-0000-0000\r\n")
                : QStringLiteral("TEL;type=CELL;type=VOICE;type=pref:138 0000 0000\r\n"))
        + QStringLiteral("item1.TEL:+86 20 1234 5678\r\n"
                         "item1.X-ABLabel:办公室\r\n"
                         "ADR;type=HOME;type=pref:;;中山路100号;广州;广东;510000;中国\r\n"
                         "ADR;type=WORK:;;天河路1号;广州;广东;510620;中国\r\n"
                         "IMPP;X-SERVICE-TYPE=WeChat;type=pref:x-apple:zhaoliu\r\n"
                         "GEO:23.1;113.3\r\n"
                         "X-SOCIALPROFILE;type=weibo:http://weibo.example/zhaoliu\r\n")
        + photoLines()
        + QStringLiteral("CATEGORIES:朋友,同学\r\n"
                         "NOTE:老朋友\r\n"
                         "UID:phone-card-1\r\n"
                         "REV:2026-12-01T10:00:00Z\r\n"
                         "END:VCARD\r\n");
}

QString phoneTask()
{
    // DUE is local time in the zone defined above it: 09:30 at +0800 is 01:30 UTC on 31 December,
    // so the task was completed the day before.
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Apple Inc.//iOS 17.2//EN\r\n"
                          "BEGIN:VTIMEZONE\r\nTZID:Asia/Shanghai\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                          "TZOFFSETFROM:+0800\r\nTZOFFSETTO:+0800\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                          "BEGIN:VTODO\r\n"
                          "UID:phone-task-1\r\n"
                          "CREATED:20261201T010000Z\r\n"
                          "DTSTAMP:20261201T010000Z\r\n"
                          "LAST-MODIFIED:20261202T010000Z\r\n"
                          "SUMMARY:交房租\r\n"
                          "DESCRIPTION:转给房东\r\n"
                          "DUE;TZID=Asia/Shanghai:20261231T093000\r\n"
                          "LOCATION:家里\r\n"
                          "PRIORITY:1\r\n"
                          "STATUS:COMPLETED\r\n"
                          "COMPLETED:20261230T020000Z\r\n"
                          "PERCENT-COMPLETE:100\r\n"
                          "RRULE:FREQ=MONTHLY\r\n"
                          "CATEGORIES:家务,杂事\r\n"
                          "X-APPLE-SORT-ORDER:7\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:提醒\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
                          "END:VTODO\r\nEND:VCALENDAR\r\n");
}

// Turning A, B, C into B, A, D gives C as removed, D as added and keptInOrder false, since A and B
// changed places.
LineChanges lineChanges(const QString& before, const QString& after)
{
    const QStringList was = before.split(QStringLiteral("\r\n"));
    const QStringList is = after.split(QStringLiteral("\r\n"));
    // The lines of `lines` the other text holds too, in order, and those it does not.
    const auto split = [](const QStringList& lines, const QStringList& other, QStringList& missing) {
        // Counts let repeated lines match one for one: two equal lines against a single one leave
        // the second in `missing`.
        QHash<QString, int> count;
        for (const QString& line : other)
            ++count[line];
        QStringList kept;
        for (const QString& line : lines) {
            if (count.value(line) > 0) {
                --count[line];
                kept << line;
            } else {
                missing << line;
            }
        }
        return kept;
    };
    LineChanges changes;
    const QStringList keptHere = split(was, is, changes.removed);
    const QStringList keptThere = split(is, was, changes.added);
    // Both lists hold the same lines equally often, so they can differ in order alone.
    changes.keptInOrder = keptHere == keptThere;
    return changes;
}

} // namespace jnh::test
