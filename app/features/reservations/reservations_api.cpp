/*
 * Goes between the reservation code and the backend: a read is a cached GET whose JSON array
 * becomes records, while a creation goes to the offline queue, which sends or keeps it.
 */
#include "features/reservations/reservations_api.h"

#include "core/api/api_client.h"
#include "core/json/json_reader.h"

QCoro::Task<QList<ReservationRecord>> ReservationsApi::lister(std::optional<QString> statut) {
    QueryParams query;
    // Without a status the key is left out, so the request carries no filter.
    if (statut)
        query.insert(QStringLiteral("statut"), *statut);
    const QJsonValue answer =
        co_await m_client.getCached(QString::fromLatin1(kPath), query, ApiClient::expectList);
    co_return json::answerList<ReservationRecord>(answer);
}

QCoro::Task<offline_queue::SendResult> ReservationsApi::creer(ReservationDraft draft,
                                                              ProviderContainer& container) {
    // Read before anything is sent: a number that does not read sends nothing.
    const QJsonObject body = draft.creationRequest();
    co_return co_await offline_queue::sendOrQueue(container, QString::fromLatin1(kPath), body, draft.label(),
                                                  QString::fromLatin1(kKind));
}
