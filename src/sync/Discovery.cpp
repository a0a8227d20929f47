/*
 * Finds a user's address books and task lists through a chain of PROPFIND requests. discover()
 * lines up the start addresses, then one shared Search goes from findPrincipal() to findHomes() to
 * listHome(), where take() sorts the listed collections into the result. Requests go out one at a
 * time through propfind(), which follows redirects within the typed origin. The steps fill one
 * Found, and the first step to finish or fail hands it over through end().
 */
#include "sync/Discovery.h"

#include "sync/DavClient.h"
#include "sync/DavRequests.h"
#include "sync/Multistatus.h"

#include <QTimer>

#include <memory>

namespace jnh::sync {

namespace {

// Counted anew for each propfind() called by a step: hops 0 to 5 make at most six requests.
constexpr int kMostRedirects = 5;

const DavClient::Headers kDepth0 = {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers kDepth1 = {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};

// One search, kept alive by the callbacks that go on with it.
struct Search : std::enable_shared_from_this<Search> {
    // Held by reference, so the client must outlive the search.
    DavClient& client;
    std::function<void(const Found&)> done;
    std::vector<QUrl> starts; // where to ask for the principal, in order
    Found found;
    std::vector<QUrl> homes;

    QUrl typed;
    QUrl loopAt; // a start whose redirects went round
    bool ended = false;

    Search(DavClient& c, std::function<void(const Found&)> d) : client(c), done(std::move(d)) {}

    void end()
    {
        if (ended)
            return;
        // Set before the call, so a callback that leads back here cannot report twice; late
        // answers and the deadline timer check it too.
        ended = true;
        done(found);
    }

    // Whether `url` is on the origin typed; when it is not, the search stops and says where it was sent.
    bool staysHome(const QUrl& url)
    {
        if (DavClient::originOf(url) == DavClient::originOf(typed))
            return true;
        const QString there = url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery);
        const QString here = typed.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery);
        if (typed.scheme() == QLatin1String("https") && url.scheme() != QLatin1String("https")) {
            found.failure = QStringLiteral("服务器 %1 把查找转到了不加密的地址 %2，密码没有发过去").arg(here, there);
        } else {
            found.failure = QStringLiteral("服务器 %1 把查找转到了另一个地址 %2，密码没有发过去。"
                                           "如果这是对的，请直接填写这个地址。")
                                .arg(here, there);
            if (DavClient::refusalOf(url).isEmpty())
                found.elsewhere = url.adjusted(QUrl::RemoveUserInfo);
        }
        end();
        return false;
    }

    void fail(const DavReply& reply, const QString& what)
    {
        found.status = reply.status;
        found.certificateRefused = reply.certificateRefused;
        found.certificate = reply.certificate;
        if (!reply.failure.isEmpty())
            found.failure = reply.failure;
        else if (reply.status == 401)
            found.failure = QStringLiteral("服务器拒绝了用户名或密码（401）");
        else
            found.failure = QStringLiteral("%1：服务器回答 %2").arg(what).arg(reply.status);
        end();
    }

    // PROPFIND that follows redirects (the well-known addresses are one).
    void propfind(const QUrl& url, const QByteArray& body, const DavClient::Headers& headers, int hops,
                  std::function<void(const QUrl& at, const DavReply&)> then)
    {
        // When this stops the search, `then` is never called.
        if (!staysHome(url))
            return;
        auto self = shared_from_this();
        client.send("PROPFIND", url, body, headers, [self, url, body, headers, hops, then](const DavReply& reply) {
            if (self->ended)
                return;
            if (reply.status >= 300 && reply.status < 400 && reply.location.isValid()) {
                if (hops < kMostRedirects) {
                    self->propfind(reply.location, body, headers, hops + 1, then);
                    return;
                }
                self->loopAt = url;
            }
            // A redirect beyond the last hop reaches the caller as an ordinary answer that is not
            // 207. The address passed is the one that answered, not the first one asked, because
            // relative paths in the body resolve against it.
            then(url, reply);
        });
    }

    void findPrincipal(std::size_t next)
    {
        if (next >= starts.size()) {
            found.failure = loopAt.isEmpty()
                ? QStringLiteral("在服务器上找不到这个用户的通讯录或日历（current-user-principal）")
                : QStringLiteral("服务器在 %1 把查找转来转去（转向超过 %2 次，可能是循环），"
                                 "找不到这个用户的通讯录或日历")
                      .arg(loopAt.toString(QUrl::RemoveUserInfo))
                      .arg(kMostRedirects);
            end();
            return;
        }
        auto self = shared_from_this();
        propfind(starts[next], dav::findPrincipal(), kDepth0, 0, [self, next](const QUrl& at, const DavReply& reply) {
            // The other starts share this origin and password, so a 401 or a refused certificate
            // stops the search. No answer at all stops it only at the last start; before that the
            // next one is tried, as after a 404 or a 207 without a principal.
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
                        // An empty path would resolve to the address just asked, so it is skipped;
                        // a home named for both kinds is listed once.
                        if (!home.isEmpty()
                            && std::find(self->homes.begin(), self->homes.end(), url) == self->homes.end())
                            self->homes.push_back(url);
                    }
                }
            }
            // With no home found this ends the search at once, with empty lists and an empty
            // failure.
            self->listHome(0);
        });
    }

    void listHome(std::size_t next)
    {
        if (next >= homes.size()) {
            end();
            return;
        }
        auto self = shared_from_this();
        propfind(homes[next], dav::findCollections(), kDepth1, 0, [self, next](const QUrl& at, const DavReply& reply) {
            // One failing home ends the whole search; collections taken from earlier homes stay in
            // found beside the failure.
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
        if (DavClient::originOf(url) != DavClient::originOf(typed))
            return; // a collection elsewhere would get the password: not offered
        QString name = response.displayName;
        // The path's last folder serves instead: "/dav/work/" splits into "", "dav", "work" and
        // "", and the second from the end is "work".
        if (name.isEmpty())
            name = url.path().section(QLatin1Char('/'), -2, -2);
        const auto has = [](const std::vector<FoundCollection>& list, const QUrl& u) {
            return std::any_of(list.begin(), list.end(), [&](const FoundCollection& c) { return c.url == u; });
        };
        if (response.resourceTypes.contains(QLatin1String("addressbook")) && !has(found.addressbooks, url))
            found.addressbooks.push_back({url, name});
        // A calendar that names no components is taken to accept tasks; one that names only VEVENT
        // is left out. A collection of both types goes into both lists.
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
    const QUrl typed = DavClient::addressOf(server).adjusted(QUrl::RemoveUserInfo);
    search->typed = typed;
    // A refused address is reported before discover() returns, with no request sent.
    if (const QString refusal = DavClient::refusalOf(typed); !refusal.isEmpty()) {
        search->found.failure = refusal;
        search->end();
        return;
    }
    client.keepTo(typed);
    // One deadline for the whole search, however many addresses it tries.
    const int deadline = client.limits().deadlineMs;
    // The weak pointer keeps the timer from prolonging a finished search, and with the client as
    // its context it does not fire once the client is gone.
    QTimer::singleShot(deadline, Qt::PreciseTimer, &client,
                       [weak = std::weak_ptr<Search>(search), deadline, host = typed.host()] {
                           const auto self = weak.lock();
                           if (!self || self->ended)
                               return;
                           // The lock above keeps the search alive while the requests whose
                           // callbacks held it are dropped. Those callbacks are not called, so
                           // end() has to be called here. Any other request on the same client
                           // stops too.
                           self->client.abortAll();
                           self->found.failure =
                               QStringLiteral("服务器 %1 在 %2 秒内没有回答完，已停止").arg(host).arg(deadline / 1000);
                           self->end();
                       });
    // A full address is asked first; then the well-known ones, then the server's root.
    if (typed.path().size() > 1)
        search->starts.push_back(typed);
    // The leading slash replaces the whole typed path: "/dav/" becomes "/.well-known/carddav". A
    // typed path of "/" was not added above, since the root comes last anyway.
    search->starts.push_back(typed.resolved(QUrl(QStringLiteral("/.well-known/carddav"))));
    search->starts.push_back(typed.resolved(QUrl(QStringLiteral("/.well-known/caldav"))));
    search->starts.push_back(typed.resolved(QUrl(QStringLiteral("/"))));
    search->findPrincipal(0);
}

} // namespace jnh::sync
