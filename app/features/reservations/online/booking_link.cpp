/*
 * Reads booking-link objects leniently for display and prepares the creation form's request. Names
 * and counts go through text() and whole(), so a missing or mistyped field becomes an empty text
 * or 0 instead of an error. Status labels and colours come from one table, kStatuses. On the way
 * out, a Draft is judged by problem() and turned into a body by creationBody(), and both read the
 * typed amount through depositAmount().
 */
#include "features/reservations/online/booking_link.h"
#include "core/format/bidi_text.h"

#include <QDateTime>
#include <cmath>

using namespace Qt::StringLiterals;

namespace booking_link {

namespace {

QString text(const QJsonObject& map, QLatin1StringView key) {
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : QString();
}

qint64 whole(const QJsonObject& map, QLatin1StringView key) {
    const double value = map.value(key).toDouble(0);
    return std::isfinite(value) ? static_cast<qint64>(std::trunc(value)) : 0;
}

// Each status the backend names, with its label and colour.
struct Status {
    QLatin1StringView name;
    const char* label;
    QColor AppColorsData::*color;
};

// The labels are UTF-8 bytes, which is why statusLabel decodes them with fromUtf8.
constexpr Status kStatuses[] = {{"ACTIVE"_L1, "Actif", &AppColorsData::success},
                                {"USED"_L1, "Utilisé", &AppColorsData::textMuted},
                                {"DISABLED"_L1, "Désactivé", &AppColorsData::error}};

// Null for a code outside the table, so each caller needs its own fallback.
const Status* knownStatus(const QString& status) {
    for (const Status& s : kStatuses)
        if (status == s.name)
            return &s;
    return nullptr;
}

// French keeps 0 and 1 singular: "0 vue", "1 vue", "2 vues".
QString counted(qint64 n, const QString& word) {
    return QString::number(n) + u' ' + word + (n > 1 ? u"s"_s : QString());
}

} // namespace

// The id may come as a number or as text. It is written through an integer because a double such
// as 1234567 would print as "1.23457e+06".
QString id(const QJsonObject& link) {
    const QJsonValue value = link.value("id"_L1);
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

// Only a missing or non-text status counts as ACTIVE; an empty text is returned as it is, and the
// link is then not active.
QString status(const QJsonObject& link) {
    const QJsonValue value = link.value("status"_L1);
    return value.isString() ? value.toString() : u"ACTIVE"_s;
}

bool isActive(const QJsonObject& link) {
    return status(link) == "ACTIVE"_L1;
}

QString statusLabel(const QString& status) {
    const Status* known = knownStatus(status);
    return known ? QString::fromUtf8(known->label) : status;
}

// A status outside the table takes the error colour, the same as DISABLED.
QColor statusColor(const QString& status, const AppColorsData& colors) {
    const Status* known = knownStatus(status);
    return colors.*(known ? known->color : &AppColorsData::error);
}

QString viewsText(const QJsonObject& link) {
    return counted(whole(link, "viewCount"_L1), u"vue"_s);
}

QString bookingsText(const QJsonObject& link) {
    return counted(whole(link, "usageCount"_L1), u"réservation"_s);
}

// Anything but the exact text SINGLE_USE, a missing mode included, reads as reusable.
QString modeLabel(const QJsonObject& link) {
    return link.value("mode"_L1) == QJsonValue(u"SINGLE_USE"_s) ? u"Usage unique"_s : u"Réutilisable"_s;
}

QString cardName(const QJsonObject& link) {
    return spaceName(link, u"Espace"_s);
}

QString url(const QJsonObject& link) {
    return text(link, "url"_L1);
}

QString spaceName(const QJsonObject& link, const QString& fallback) {
    const QString name = text(link, "espaceNom"_L1);
    return name.isEmpty() ? fallback : name;
}

QString spaceNameIn(const QJsonObject& link, const QString& fallback) {
    // The empty inner fallback keeps the caller's own words out of isolated().
    const QString name = isolated(spaceName(link, QString()));
    return name.isEmpty() ? fallback : name;
}

QString invitationText(const QJsonObject& link) {
    return u"Bonjour, réservez "_s + spaceNameIn(link, u"notre espace"_s) + u" en ligne 👉 "_s + url(link) +
           u"\n\nChoisissez votre date, vérifiez la disponibilité et confirmez en quelques secondes."_s;
}

QString localDay(const QJsonValue& value) {
    if (!value.isString())
        return {};
    QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(value.toString(), Qt::ISODate);
    // The conversion can change the day: 23:30 UTC on the 4th is shown as the 5th one hour east of
    // UTC.
    return when.isValid() ? when.toLocalTime().toString(u"dd/MM/yyyy"_s) : QString();
}

// Local midnight one hour east of UTC becomes 23:00 of the day before, so the date in the text can
// differ from `day`.
QString utcIso(const QDate& day, const QTime& time) {
    return QDateTime(day, time, Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs);
}

// "2,5" gives 2.5, while "10 000" does not parse because of its inner space and gives 0. The
// finite check also turns a typed "inf" or "nan" into 0.
double depositAmount(const QString& text) {
    QString normalised = text.trimmed();
    normalised.replace(u',', u'.');
    bool ok = false;
    const double amount = normalised.toDouble(&ok);
    return ok && std::isfinite(amount) ? amount : 0;
}

QString problem(const Draft& draft) {
    if (draft.espaceId.isEmpty())
        return u"Choisissez un espace."_s;
    // Zero, negative and unreadable amounts are all refused here, the last because depositAmount
    // reads them as 0.
    if (draft.deposit && !(depositAmount(draft.depositText) > 0))
        return u"Indiquez le montant de l'acompte."_s;
    return {};
}

// Optional fields are left out rather than sent empty. The two deposit keys go in together or not
// at all, so a body never asks for a deposit without a positive amount.
QJsonObject creationBody(const Draft& draft) {
    QJsonObject body{{u"espaceId"_s, draft.espaceId}, {u"mode"_s, draft.mode}};
    if (const QString nom = draft.clientNom.trimmed(); !nom.isEmpty())
        body.insert(u"prefillClientNom"_s, nom);
    if (const QString tel = draft.clientTel.trimmed(); !tel.isEmpty())
        body.insert(u"prefillClientTel"_s, tel);
    if (draft.expiry)
        body.insert(u"expiresAt"_s, utcIso(*draft.expiry, QTime(0, 0)));
    const double amount = depositAmount(draft.depositText);
    if (draft.deposit && amount > 0) {
        body.insert(u"requireDeposit"_s, true);
        body.insert(u"depositAmount"_s, amount);
    }
    return body;
}

} // namespace booking_link
