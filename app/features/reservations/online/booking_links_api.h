#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class ApiClient;

// The booking links of the organisation and what hangs on them on the
// backend: each space's deposit rule, the occupations seen on the spot and the
// deposits customers paid online. Refusals and network failures are thrown.
class BookingLinksApi {
public:
    explicit BookingLinksApi(ApiClient& client) : m_client(client) {}

    // GET "/event/booking-links" (never a stored copy): the object items, in
    // the backend's order; an answer that is not a list is a FormatError.
    QCoro::Task<QList<QJsonObject>> links();
    // POST "/event/booking-links"; the created link, a FormatError when the
    // answer is not an object.
    QCoro::Task<QJsonObject> create(QJsonObject body);
    // PATCH "/event/booking-links/<id>/disable" without a body.
    QCoro::Task<> disable(QString id);

    // GET "/event/booking-links/espace-config?espaceId=<id>": whether the
    // space's "acompteObligatoire" is true.
    QCoro::Task<bool> depositRequired(QString espaceId);
    // PATCH "/event/booking-links/espace-config".
    QCoro::Task<> setDepositRequired(QString espaceId, bool required);

    // GET "/event/booking-links/occupations": the object as answered.
    QCoro::Task<QJsonObject> occupations();
    // POST "/event/booking-links/occupations".
    QCoro::Task<> addOccupation(QJsonObject body);
    // PATCH "/event/booking-links/occupations/<id>/delete" without a body.
    QCoro::Task<> deleteOccupation(QString id);
    // GET "/event/espaces" afresh: the object items; none on any failure.
    QCoro::Task<QList<QJsonObject>> spacesOrNone();

    // GET "/event/booking-links/deposits": the object items, in order.
    QCoro::Task<QList<QJsonObject>> deposits();
    // PATCH "/event/booking-links/deposits/<id>/<action>" ("release" or "refund").
    QCoro::Task<> depositAction(QString id, QString action);

private:
    ApiClient& m_client;
};
