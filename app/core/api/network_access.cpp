/*
 * Reports each outgoing request to one process-wide observer, then hands it unchanged to Qt's own
 * createRequest. With no observer set, the body is not looked at.
 */
#include "core/api/network_access.h"

#include <QIODevice>
#include <QNetworkRequest>

namespace {

NetworkAccess::Observer& observer() {
    static NetworkAccess::Observer current;
    return current;
}

QByteArray methodOf(QNetworkAccessManager::Operation op, const QNetworkRequest& request) {
    switch (op) {
    case QNetworkAccessManager::HeadOperation:
        return QByteArrayLiteral("HEAD");
    case QNetworkAccessManager::GetOperation:
        return QByteArrayLiteral("GET");
    case QNetworkAccessManager::PutOperation:
        return QByteArrayLiteral("PUT");
    case QNetworkAccessManager::PostOperation:
        return QByteArrayLiteral("POST");
    case QNetworkAccessManager::DeleteOperation:
        return QByteArrayLiteral("DELETE");
    case QNetworkAccessManager::CustomOperation:
    case QNetworkAccessManager::UnknownOperation:
        break;
    }
    // Custom verbs arrive here: sendCustomRequest("PATCH") leaves the verb in this attribute, so
    // "PATCH" comes back.
    return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
}

} // namespace

// The parameter hides the function of the same name, hence the leading :: in the body.
void NetworkAccess::setObserver(Observer observer) {
    ::observer() = std::move(observer);
}

QNetworkReply* NetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                            QIODevice* outgoingData) {
    // A copy, so an observer that replaces itself while running stays alive until it returns. A
    // sequential device has no usable size, so its body is given as empty.
    if (const Observer watch = observer()) {
        // Peeked, not read: the request still sends it whole.
        const QByteArray body = outgoingData && outgoingData->isOpen() && !outgoingData->isSequential()
                                    ? outgoingData->peek(outgoingData->size() - outgoingData->pos())
                                    : QByteArray();
        watch(methodOf(op, request), request, body);
    }
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}
