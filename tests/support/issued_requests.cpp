/*
 * Copies each request reported by NetworkAccess into all the recorders alive. The first recorder
 * built installs the observer and the last one destroyed removes it, with a single mutex guarding
 * both the list of recorders and that switch. The lookups then filter a recorder's own list.
 */
#include "support/issued_requests.h"

#include "core/api/network_access.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkRequest>

// The recorders alive, told of each request by the one observer set while any lives.
struct IssuedRequestsHook {
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QList<IssuedRequests*>& live() {
        static QList<IssuedRequests*> recorders;
        return recorders;
    }

    static void record(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body) {
        IssuedRequest issued;
        issued.url = request.url();
        issued.method = method;
        QByteArray target =
            issued.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        issued.setTarget(target);
        // Header names are case-insensitive, so they are keyed in lower case.
        for (const QByteArray& name : request.rawHeaderList())
            issued.headers.insert(name.toLower(), request.rawHeader(name));
        issued.body = body;
        // Locked only once the copy is built, to keep the wait short for other threads.
        const QMutexLocker lock(&mutex());
        for (IssuedRequests* recorder : live())
            recorder->m_requests << issued;
    }
};

IssuedRequests::IssuedRequests() {
    const QMutexLocker lock(&IssuedRequestsHook::mutex());
    // Tested before this recorder is added, since an empty list is what marks it as the first.
    if (IssuedRequestsHook::live().isEmpty())
        NetworkAccess::setObserver(&IssuedRequestsHook::record);
    IssuedRequestsHook::live() << this;
}

IssuedRequests::~IssuedRequests() {
    const QMutexLocker lock(&IssuedRequestsHook::mutex());
    // Removed under the lock, so record() cannot append to a recorder that is being destroyed, and
    // before the test below, so that the last one leaves an empty list.
    IssuedRequestsHook::live().removeOne(this);
    if (IssuedRequestsHook::live().isEmpty())
        NetworkAccess::setObserver({});
}

QList<IssuedRequest> IssuedRequests::to(const QString& pathContains, const QByteArray& method) const {
    return requestsMatching(m_requests, pathContains, method);
}

int IssuedRequests::count(const QString& pathContains, const QByteArray& method) const {
    return static_cast<int>(to(pathContains, method).size());
}
