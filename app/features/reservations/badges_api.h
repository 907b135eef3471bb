#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class ApiClient;

// The guest badges of one reservation as the backend knows them, and the
// facts the badges tab shows of them. Records are read leniently at the point
// of use.
class BadgesApi {
public:
    explicit BadgesApi(ApiClient& client) : m_client(client) {}

    // GET "/event/qr/badges/<reservationId>" (the plain read): the objects of
    // the answer in its order. An answer that is not an array is a FormatError.
    QCoro::Task<QList<QJsonObject>> lister(QString reservationId);

    // The typed fields of a new badge; the blanks around them are dropped, an
    // empty phone or table is not sent.
    struct Creation {
        QString nomInvite;
        QString telephone;
        QString typeBadge = QStringLiteral("STANDARD");
        QString tableAssignee;
    };
    // The request body, its keys in the backend's order.
    static QJsonObject creationBody(const QString& reservationId, const Creation& creation);

    // The backend's answer to a creation.
    struct Created {
        std::optional<QString> qrImage; // a data URI, when the backend made one
        QJsonObject badge;
        bool badgeIsObject = false; // "badge" was a JSON object (else `badge` is empty)
    };
    // POST "/event/qr/badge", listed by lister(). An answer that is not an object, or a "qrImage"
    // that is not text, is a FormatError.
    QCoro::Task<Created> creer(QString reservationId, Creation creation);

    // PATCH "/event/qr/badge/<id>/revoquer" with an empty object, for a badge
    // of the reservation `reservationId`.
    QCoro::Task<> revoquer(QString badgeId, QString reservationId);

private:
    ApiClient& m_client;
};

namespace badges {

// A text value of the record, or none when absent or not text.
std::optional<QString> text(const QJsonObject& record, QLatin1StringView key);
// The guest's name, "—" when absent.
QString guestName(const QJsonObject& badge);
// The type code, "STANDARD" when absent.
QString typeCode(const QJsonObject& badge);

// An ISO-8601 date and time in local time, written with `pattern` in French;
// empty when absent or unreadable.
QString formatDate(const QString& iso, const QString& pattern);

bool isRevoked(const QJsonObject& badge);
bool hasEntered(const QJsonObject& badge);

// Badges (revoked ones included), those entered (revoked ones included) and
// the entry rate as a whole percentage rounded down (0 without badges).
struct Figures {
    int total = 0;
    int entered = 0;
    int rate = 0;
};
Figures figures(const QList<QJsonObject>& list);

// "badge_<guest name, spaces as _, lower case>.pdf" ("invité" without a name).
QString singleFileName(const QJsonObject& badge);
// The same for the name `guest` (a guest's, a supplier's), fingerprinted when
// a sign had to be replaced or dropped (readableFileName).
QString guestBadgeFileName(const QString& guest);
// "badges_<the reservation's reference>.pdf", the reference the user knows
// it by; the first 8 characters of its id when it has no reference.
QString allFileName(const QJsonObject& reservation, const QString& reservationId);

} // namespace badges
