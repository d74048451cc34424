#pragma once

#include "routes/reply.h"
#include "routes/request.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace standin {

class DocumentStore;

// Which bearer a route takes.
enum class Caller {
    none,          // no token (scripted test routes only)
    appToken,      // the application token
    session,       // a session access token
    appOrSession,  // either
};

// A (resource, action) grant that a route needs; empty = none beyond the caller check.
struct Permission {
    QString resource;
    QString action;
    bool isEmpty() const { return resource.isEmpty(); }
};

// Who may call a route, and which grant each kind of call needs: `read` for GET, `create` for
// POST, `update` for PUT and PATCH, `remove` for DELETE.
struct Access {
    Caller caller = Caller::session;
    Permission read;
    Permission create;
    Permission update;
    Permission remove;

    const Permission &forMethod(const QString &method) const;

    // That caller, no grant needed
    static Access of(Caller caller);

    // view to read, manage for every write
    static Access viewManage(const QString &resource);
    // view, create, update and delete
    static Access crud(const QString &resource);
};

using Handler = std::function<Reply(const Request &)>;

// Routes below "/api/v1/". Patterns are segments with ":name" placeholders; method "*" takes any.
// Every route under "admin/" or "super-admin/" answers platform administrators only, and no
// write outside "auth/" goes through for a suspended store: the table puts those checks in
// front of each handler, so no route can forget them.
class Router {
public:
    explicit Router(DocumentStore &documents) : documents_(documents) {}

    void add(const QString &method, const QString &pattern, Access access, Handler handler);

    // GET path (paged list), GET path/:id, POST path, PUT|PATCH path/:id (merge), DELETE path/:id,
    // over the collection `collection` of the document store.
    void mountCollection(const QString &path, const QString &collection, Access access);

    struct Route {
        QString method;
        QStringList segments;
        Access access;
        Handler handler;
        bool administration = false;
    };
    struct Match {
        const Route *route = nullptr;
        QHash<QString, QString> params;
        bool pathKnown = false;  // some route has this path, maybe for another method
    };
    // The best match: more literal segments win over placeholders.
    Match find(const QString &method, const QStringList &pathSegments) const;
    // Every route, in the order added.
    const std::vector<Route> &routes() const { return routes_; }
    // Whether a pattern's path is one of the platform administration's.
    static bool isAdministration(const QStringList &segments);

private:
    DocumentStore &documents_;
    std::vector<Route> routes_;
};

QStringList pathSegments(const QString &path);

} // namespace standin
