#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class ApiClient;

// One ticket type of a new online event.
struct NouveauType {
    QString nom;
    double prix = 0;
    int quota = 0;
};

// The online ticketing service: events sold through a public web page. Event
// ids go into paths as one encoded segment; an empty id is refused.
class BilletterieApi {
public:
    explicit BilletterieApi(ApiClient& client) : m_client(&client) {}

    // GET "/billetterie/events": the answer's "items" (absent or null: none).
    QCoro::Task<QList<QJsonObject>> listEvents();
    QCoro::Task<QJsonObject> getEvent(QString id);
    // PATCH "/billetterie/events/<id>/active" {"actif"}: the event after the change.
    QCoro::Task<QJsonObject> setActive(QString id, bool actif);
    // POST "/billetterie/events" {"titre", "lieu" (when not empty), "dateEvent"
    // (when chosen: that day at midnight, local, no zone), "types"}.
    QCoro::Task<QJsonObject> createEvent(QString titre, QString lieu, std::optional<QDate> dateEvent,
                                         QList<NouveauType> types);

private:
    ApiClient* m_client;
};

extern const Provider<BilletterieApi> billetterieApiProvider;
extern const FutureProvider<QList<QJsonObject>> billetterieEventsProvider;

// What the ticketing screens read of an event.
namespace billetterie_event {

// The event's public sale link: its "url", else the public ticket page followed by its "token".
QString publicLink(const QJsonObject& event);
// The public ticket page: the backend's public address (its scheme and host) and "/billet/".
QString publicTicketPage();
// On sale unless "actif" is false.
bool enVente(const QJsonObject& event);
// "titre", or "—".
QString titre(const QJsonObject& event);
// "Achetez votre ticket pour « <titre> » : <link>".
QString shareText(const QJsonObject& event);
// An amount with the symbol "F".
QString montant(double amount);
// Hands the share text to the desktop's share (the clipboard) and says so.
void share(const QJsonObject& event);

} // namespace billetterie_event
