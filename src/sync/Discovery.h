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
    QString certificate; // the refused certificate's fingerprint, which the user may trust
    // The other origin the server sent the search to, which got no password; the user may take it
    // as the account's address. Empty when there was none, or when it would leave https for http.
    QUrl elsewhere;
};

// Finds the user's address books and task collections from what the user typed (a host name or a
// full URL): the well-known addresses, the principal, its homes, and their collections. The password
// goes only to the origin typed: a redirect or an address elsewhere stops the search. The search
// ends within the client's deadline as a whole.
void discover(DavClient& client, const QString& server, std::function<void(const Found&)> done);

} // namespace jnh::sync
