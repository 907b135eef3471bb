/*
 * Reads, creates and revokes a reservation's badges over the API, and derives the texts, figures
 * and file names shown for them. The requests are strict about the outer shape of an answer and
 * throw FormatError when it is wrong. Badges stay raw JSON objects, and the helpers in the badges
 * namespace read them with fallbacks instead of throwing.
 */
#include "features/reservations/badges_api.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "platform/file_name.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

using namespace Qt::StringLiterals;

// An answer that is not an array throws, but an entry that is not an object is skipped, so the
// list can be shorter than the array received.
QCoro::Task<QList<QJsonObject>> BadgesApi::lister(QString reservationId) {
    const QJsonValue answer = co_await m_client.get(u"/event/qr/badges/"_s + pathSegment(reservationId));
    if (!answer.isArray())
        throw FormatError(u"La liste des badges n'est pas une liste"_s);
    QList<QJsonObject> list;
    for (const QJsonValue& item : answer.toArray())
        if (item.isObject())
            list << item.toObject();
    co_return list;
}

// The phone and the table are left out of the body when empty, rather than sent as empty strings.
QJsonObject BadgesApi::creationBody(const QString& reservationId, const Creation& creation) {
    QJsonObject body{{u"reservationId"_s, reservationId}, {u"nomInvite"_s, creation.nomInvite.trimmed()}};
    if (!creation.telephone.isEmpty())
        body.insert(u"telephone"_s, creation.telephone.trimmed());
    body.insert(u"typeBadge"_s, creation.typeBadge);
    if (!creation.tableAssignee.isEmpty())
        body.insert(u"tableAssignee"_s, creation.tableAssignee.trimmed());
    return body;
}

QCoro::Task<BadgesApi::Created> BadgesApi::creer(QString reservationId, Creation creation) {
    // Named before the await: GCC 12 destroys a braced temporary of a co_await twice.
    const QJsonObject body = creationBody(reservationId, creation);
    // The same path that lister reads for this reservation, where the new badge will appear.
    const QStringList listedIn{u"/event/qr/badges/"_s + pathSegment(reservationId)};
    const QJsonValue answer = co_await m_client.create(u"/event/qr/badge"_s, body, listedIn);
    if (!answer.isObject())
        throw FormatError(u"La réponse de création du badge n'est pas un objet"_s);
    const QJsonObject object = answer.toObject();
    Created created;
    // Text is kept, and an absent or null image leaves the default; any other type is an error.
    const QJsonValue image = object.value("qrImage"_L1);
    if (image.isString())
        created.qrImage = image.toString();
    else if (!image.isUndefined() && !image.isNull())
        throw FormatError(u"L'image du badge n'est pas un texte"_s);
    const QJsonValue badge = object.value("badge"_L1);
    // Kept apart because toObject() gives an empty object for any other type, which would look the
    // same as an empty badge.
    created.badgeIsObject = badge.isObject();
    created.badge = badge.toObject();
    co_return created;
}

QCoro::Task<> BadgesApi::revoquer(QString badgeId, QString reservationId) {
    // The badges of its reservation show it revoked, under another path.
    const QStringList listedIn{u"/event/qr/badges/"_s + pathSegment(reservationId)};
    co_await m_client.patch(u"/event/qr/badge/"_s + pathSegment(badgeId) + u"/revoquer"_s, QJsonObject{}, {},
                            {}, listedIn);
}

namespace badges {

// A missing key, null or another type gives nullopt, but an empty string is returned as it is.
// guestName therefore shows "—" for a missing name and nothing for an empty one.
std::optional<QString> text(const QJsonObject& record, QLatin1StringView key) {
    const QJsonValue value = record.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString guestName(const QJsonObject& badge) {
    return text(badge, "nomInvite"_L1).value_or(u"—"_s);
}

QString typeCode(const QJsonObject& badge) {
    return text(badge, "typeBadge"_L1).value_or(u"STANDARD"_s);
}

// A time with an offset is converted to the machine's zone: 18:00 ending in Z shows as 19:00 where
// local time is an hour ahead of UTC.
QString formatDate(const QString& iso, const QString& pattern) {
    if (iso.isEmpty())
        return {};
    const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    return QLocale(QLocale::French, QLocale::France).toString(when.toLocalTime(), pattern);
}

bool isRevoked(const QJsonObject& badge) {
    return badge.value("statut"_L1).toString() == "REVOQUE"_L1;
}

// Only a JSON true counts; 1 or "true" reads as not entered.
bool hasEntered(const QJsonObject& badge) {
    return badge.value("checkedIn"_L1).toBool(false);
}

// The rate is a whole percentage rounded down: 2 of 3 gives 66, and 100 needs every badge entered.
// An empty list gives 0 instead of dividing by zero.
Figures figures(const QList<QJsonObject>& list) {
    Figures f;
    f.total = int(list.size());
    for (const QJsonObject& badge : list)
        f.entered += hasEntered(badge) ? 1 : 0;
    f.rate = f.total > 0 ? f.entered * 100 / f.total : 0;
    return f;
}

QString singleFileName(const QJsonObject& badge) {
    const QJsonValue name = badge.value("nomInvite"_L1);
    const QString guest = name.isString() ? name.toString() : u"invité"_s;
    return guestBadgeFileName(guest);
}

// "Salle Bleue" is passed on as "salle_bleue", along with the name as written.
QString guestBadgeFileName(const QString& guest) {
    return readableFileName(u"badge_"_s, QString(guest).replace(u' ', u'_').toLower(), u".pdf"_s, guest);
}

// A missing or blank reference is replaced by the first 8 characters of the reservation's id.
QString allFileName(const QJsonObject& reservation, const QString& reservationId) {
    const QString reference = text(reservation, "reference"_L1).value_or(QString()).trimmed();
    return readableFileName(u"badges_"_s, reference.isEmpty() ? reservationId.left(8) : reference, u".pdf"_s);
}

} // namespace badges
