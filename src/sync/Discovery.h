#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

namespace jnh::sync {

class DavClient;

struct FoundCollection {
    QUrl url;
    QString name; // its display name, else the last part of its path
};

struct Found {
    std::vector<FoundCollection> addressbooks;
    std::vector<FoundCollection> taskLists; // calendars that take tasks
    QString failure;                        // why nothing was found; empty when the search ended well
    int status = 0;                         // of the answer that ended it (401: the password)
    bool certificateRefused = false;
};

// Finds the user's address books and task collections from what the user typed (a host name or a
// full URL): the well-known addresses, the principal, its homes, and their collections.
void discover(DavClient& client, const QString& server, std::function<void(const Found&)> done);

} // namespace jnh::sync
