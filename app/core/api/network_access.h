#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <functional>

// The network access every request of the application goes through, whatever
// its host (the backend, the marketplace, the image host, pictures, updates).
// It sends as QNetworkAccessManager does; an observer, when one is set, is
// told of each request at the moment it is issued, before any byte leaves:
// tests check on it what was sent, and what was not. The program sets none.
class NetworkAccess : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // The method ("GET", "POST", "PATCH"...), the request as issued and its body
    // (empty when it has none, or when it cannot be read without being consumed).
    using Observer =
        std::function<void(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body)>;
    // Process-wide; an empty observer removes it.
    static void setObserver(Observer observer);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};
