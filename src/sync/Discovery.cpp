#include "sync/Discovery.h"

#include "sync/DavClient.h"
#include "sync/DavRequests.h"
#include "sync/Multistatus.h"

#include <memory>

namespace jnh::sync {

namespace {

constexpr int kMostRedirects = 5;

const DavClient::Headers kDepth0 = {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers kDepth1 = {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};

// One search, kept alive by the callbacks that go on with it.
struct Search : std::enable_shared_from_this<Search> {
    DavClient& client;
    std::function<void(const Found&)> done;
    std::vector<QUrl> starts; // where to ask for the principal, in order
    Found found;
    std::vector<QUrl> homes;

    Search(DavClient& c, std::function<void(const Found&)> d) : client(c), done(std::move(d)) {}

    void fail(const DavReply& reply, const QString& what)
    {
        found.status = reply.status;
        found.certificateRefused = reply.certificateRefused;
        if (!reply.failure.isEmpty())
            found.failure = reply.failure;
        else if (reply.status == 401)
            found.failure = QStringLiteral("服务器拒绝了用户名或密码（401）");
        else
            found.failure = QStringLiteral("%1：服务器回答 %2").arg(what).arg(reply.status);
        done(found);
    }

    // PROPFIND that follows redirects (the well-known addresses are one).
    void propfind(const QUrl& url, const QByteArray& body, const DavClient::Headers& headers, int hops,
                  std::function<void(const QUrl& at, const DavReply&)> then)
    {
        auto self = shared_from_this();
        client.send("PROPFIND", url, body, headers, [self, url, body, headers, hops, then](const DavReply& reply) {
            if (reply.status >= 300 && reply.status < 400 && reply.location.isValid() && hops < kMostRedirects) {
                self->propfind(reply.location, body, headers, hops + 1, then);
                return;
            }
            then(url, reply);
        });
    }

    void findPrincipal(std::size_t next)
    {
        if (next >= starts.size()) {
            found.failure = QStringLiteral("在服务器上找不到这个用户的通讯录或日历（current-user-principal）");
            done(found);
            return;
        }
        auto self = shared_from_this();
        propfind(starts[next], dav::findPrincipal(), kDepth0, 0, [self, next](const QUrl& at, const DavReply& reply) {
            if (reply.status == 401 || reply.certificateRefused
                || (reply.status == 0 && next + 1 >= self->starts.size()))
                return self->fail(reply, QStringLiteral("查找用户"));
            if (reply.status == 207) {
                if (const auto answer = readMultistatus(reply.body)) {
                    for (const DavResponse& response : answer->responses) {
                        if (!response.principal.isEmpty())
                            return self->findHomes(at.resolved(QUrl(response.principal)));
                    }
                }
            }
            self->findPrincipal(next + 1);
        });
    }

    void findHomes(const QUrl& principal)
    {
        auto self = shared_from_this();
        propfind(principal, dav::findHomes(), kDepth0, 0, [self](const QUrl& at, const DavReply& reply) {
            if (reply.status != 207)
                return self->fail(reply, QStringLiteral("查找通讯录和日历的位置"));
            if (const auto answer = readMultistatus(reply.body)) {
                for (const DavResponse& response : answer->responses) {
                    for (const QString& home : {response.addressbookHome, response.calendarHome}) {
                        const QUrl url = at.resolved(QUrl(home));
                        if (!home.isEmpty()
                            && std::find(self->homes.begin(), self->homes.end(), url) == self->homes.end())
                            self->homes.push_back(url);
                    }
                }
            }
            self->listHome(0);
        });
    }

    void listHome(std::size_t next)
    {
        if (next >= homes.size()) {
            done(found);
            return;
        }
        auto self = shared_from_this();
        propfind(homes[next], dav::findCollections(), kDepth1, 0, [self, next](const QUrl& at, const DavReply& reply) {
            if (reply.status != 207)
                return self->fail(reply, QStringLiteral("列出通讯录和日历"));
            if (const auto answer = readMultistatus(reply.body)) {
                for (const DavResponse& response : answer->responses)
                    self->take(at, response);
            }
            self->listHome(next + 1);
        });
    }

    void take(const QUrl& home, const DavResponse& response)
    {
        const QUrl url = home.resolved(QUrl(response.href));
        QString name = response.displayName;
        if (name.isEmpty())
            name = url.path().section(QLatin1Char('/'), -2, -2);
        const auto has = [](const std::vector<FoundCollection>& list, const QUrl& u) {
            return std::any_of(list.begin(), list.end(), [&](const FoundCollection& c) { return c.url == u; });
        };
        if (response.resourceTypes.contains(QLatin1String("addressbook")) && !has(found.addressbooks, url))
            found.addressbooks.push_back({url, name});
        if (response.resourceTypes.contains(QLatin1String("calendar"))
            && (response.components.isEmpty() || response.components.contains(QLatin1String("VTODO")))
            && !has(found.taskLists, url))
            found.taskLists.push_back({url, name});
    }
};

} // namespace

void discover(DavClient& client, const QString& server, std::function<void(const Found&)> done)
{
    auto search = std::make_shared<Search>(client, std::move(done));
    const QUrl typed = DavClient::addressOf(server);
    if (const QString refusal = DavClient::refusalOf(typed); !refusal.isEmpty()) {
        search->found.failure = refusal;
        search->done(search->found);
        return;
    }
    // A full address is asked first; then the well-known ones, then the server's root.
    if (typed.path().size() > 1)
        search->starts.push_back(typed);
    search->starts.push_back(typed.resolved(QUrl(QStringLiteral("/.well-known/carddav"))));
    search->starts.push_back(typed.resolved(QUrl(QStringLiteral("/.well-known/caldav"))));
    search->starts.push_back(typed.resolved(QUrl(QStringLiteral("/"))));
    search->findPrincipal(0);
}

} // namespace jnh::sync
