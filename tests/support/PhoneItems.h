#pragma once

#include <QString>
#include <QStringList>

namespace jnh::test {

// Items as a phone's apps write them, with what the books have no column for: a card with a
// structured name, address and company, three e-mails, a labelled number, instant messaging, a
// position, an app's own property, a photo of about 100 KB and two categories; and a task done on
// the phone, due at a time of day in a zone, repeating, with an alarm.
QString phoneCard(const QString& version = QStringLiteral("3.0"));
QString phoneTask();

// What changed between two texts, line by line (CR LF ends), each list in the order of its text.
struct LineChanges {
    QStringList removed;
    QStringList added;
    bool keptInOrder = false; // the lines both hold stand in the same order in each
};
LineChanges lineChanges(const QString& before, const QString& after);

} // namespace jnh::test
