#pragma once

#include "support/fake_http.h"

#include <QList>
#include <QUrl>

// One request as the application issued it, in the form the fake server
// records what it reads (path, apiPath, query, headers, body), with its address.
struct IssuedRequest : FakeRequest {
    QUrl url;
};

// Every request the process issues while this lives, to any host, recorded
// synchronously at the moment the application creates it (NetworkAccess's
// observer), before a byte of it is written. What the fake backend records
// comes later, once its socket has been read, which takes turns of the event
// loop: a check that nothing was sent, or that a request was not sent again,
// counts here, where a request the application wrongly issued is already seen.
//
//   IssuedRequests issued;                           // or FakeBackend::issued()
//   QTest::mouseClick(cancel, Qt::LeftButton);
//   QCOMPARE(issued.count("/event/espaces", "POST"), 0);
//
// Several may live at once; each records every request.
class IssuedRequests {
public:
    IssuedRequests();
    ~IssuedRequests();
    IssuedRequests(const IssuedRequests&) = delete;
    IssuedRequests& operator=(const IssuedRequests&) = delete;

    const QList<IssuedRequest>& all() const { return m_requests; }
    // Those whose decoded path contains `pathContains`, of `method` (empty: any), in order.
    QList<IssuedRequest> to(const QString& pathContains, const QByteArray& method = {}) const;
    int count(const QString& pathContains, const QByteArray& method = {}) const;
    int size() const { return static_cast<int>(m_requests.size()); }
    bool isEmpty() const { return m_requests.isEmpty(); }
    void clear() { m_requests.clear(); }

private:
    friend struct IssuedRequestsHook;
    QList<IssuedRequest> m_requests;
};
