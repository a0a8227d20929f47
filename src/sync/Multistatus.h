#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace jnh::sync {

// One <response> of a WebDAV Multi-Status answer (RFC 4918) as a CardDAV or CalDAV server sends it
// to PROPFIND, REPORT sync-collection and the multigets: the item or collection it is about, and the
// properties the server found for it (those of a propstat whose status is 200).
struct DavResponse {
    QString href;   // as the server wrote it
    int status = 0; // the response's own status (404: a member gone, in a sync-collection); 0 if none
    QString etag;   // with its quotes
    QString displayName;
    QStringList resourceTypes; // local names: collection, addressbook, calendar, principal
    QStringList components;    // supported-calendar-component-set: VTODO, VEVENT …
    QString principal;         // current-user-principal
    QString addressbookHome;   // addressbook-home-set
    QString calendarHome;      // calendar-home-set
    QString data;              // address-data or calendar-data (XML reads its line ends as "\n")
};

struct Multistatus {
    std::vector<DavResponse> responses;
    QString syncToken; // of a sync-collection report
    // Responses left out, each with why (no href): the rest is read all the same.
    QStringList skipped;
};

// Reads the body of a 207 answer; none, with `why` said, when it is no well-formed Multi-Status
// document. Nothing of it is fetched or expanded beyond the text itself.
std::optional<Multistatus> readMultistatus(QByteArrayView body, QString* why = nullptr);

} // namespace jnh::sync
