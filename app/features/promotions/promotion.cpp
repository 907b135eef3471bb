/*
 * Turns the backend's loosely typed promotion maps into the texts a row shows, and the form's
 * choices into the body that publishes a promotion. Single values are read through textOf(), which
 * accepts strings, numbers and booleans alike, while lists() is strict about what must be an
 * array. A target travels as one string: targetKey() joins type and id, a Draft carries it, and
 * body() splits it again. preview() and body() both read the discount through discountOf(), so
 * what is previewed is what is sent.
 */
#include "features/promotions/promotion.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace promotion {

namespace {

QList<QJsonObject> objectsOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    QList<QJsonObject> objects;
    // An item that is not an object becomes an empty one instead of being skipped, so the count
    // stays that of the answer.
    for (const QJsonValue& item : value.toArray())
        objects << item.toObject();
    return objects;
}

QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double n = value.toDouble();
        // Whole numbers go through qint64 because QString::number(double) keeps six significant
        // digits: an id of 1234567 would read "1.23457e+06". The bound keeps the conversion within
        // what both types hold exactly; 12.5 takes the other branch and stays "12.5".
        return n == std::floor(n) && std::abs(n) < 1e15 ? QString::number(qint64(n)) : QString::number(n);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    // Null, missing, array and object values all read as empty text.
    return {};
}

} // namespace

QString id(const QJsonObject& p) {
    return textOf(p.value("id"_L1));
}

// Compared with the boolean itself, as in the next two: a missing field, 1 or the text "true" all
// count as false.
bool live(const QJsonObject& p) {
    return p.value("live"_L1) == QJsonValue(true);
}

bool active(const QJsonObject& p) {
    return p.value("active"_L1) == QJsonValue(true);
}

bool editable(const QJsonObject& p) {
    return p.value("editable"_L1) == QJsonValue(true);
}

// Being live wins over the active flag: a promotion that is active but no longer live has ended,
// and one that is neither is suspended.
QString statusLabel(const QJsonObject& p) {
    if (live(p))
        return u"En cours"_s;
    return active(p) ? u"Terminée"_s : u"Suspendue"_s;
}

std::optional<QString> toggleLabel(const QJsonObject& p) {
    if (live(p))
        return active(p) ? u"Suspendre"_s : u"Réactiver"_s;
    if (!active(p))
        return u"Réactiver"_s;
    // Active but not live means ended, which leaves nothing to suspend or resume.
    return std::nullopt;
}

QString endText(const QJsonObject& p) {
    const QString date = promotions_screen::_date(p.value("endsAt"_L1));
    // The countdown is shown only while the promotion is live; a missing or null one falls back to
    // the end date alone.
    if (live(p) && p.contains("countdown"_L1) && !p.value("countdown"_L1).isNull())
        return textOf(p.value("countdown"_L1)) + u" · fin le "_s + date;
    return u"Fin le "_s + date;
}

QString text(const QJsonObject& map, const char* key) {
    return textOf(map.value(QLatin1StringView(key)));
}

QString views(const QJsonObject& p) {
    const QString n = textOf(p.value("views"_L1));
    return n.isEmpty() ? u"0"_s : n;
}

Lists lists(const QJsonObject& answer) {
    Lists l;
    l.items = objectsOf(answer.value("items"_L1));
    l.targets = objectsOf(answer.value("targets"_L1));
    // Titles are plain values, so objectsOf() does not suit them, but the same rule holds: missing
    // or null is empty, anything else than an array throws.
    const QJsonValue titles = answer.value("titles"_L1);
    if (!titles.isUndefined() && !titles.isNull()) {
        if (!titles.isArray())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        for (const QJsonValue& title : titles.toArray())
            l.titles << textOf(title);
    }
    return l;
}

QString targetLabel(const QJsonObject& target) {
    // Label and zone are isolated separately, so the writing direction of one does not disturb the
    // other or the suffix.
    QString label = isolated(text(target, "label"));
    if (const QString zone = text(target, "zone"); !zone.isEmpty())
        label += u" — "_s + isolated(zone);
    // A target counts as hidden unless the backend says it is online, a missing field included.
    if (target.value("online"_L1) != QJsonValue(true))
        label += u" (masqué sur Tavikplace)"_s;
    return label;
}

QString targetKey(const QJsonObject& target) {
    return text(target, "type") + u':' + text(target, "id");
}

QString defaultTitle(const QStringList& titles) {
    if (titles.contains(u"Offre week-end"_s))
        return u"Offre week-end"_s;
    return titles.isEmpty() ? u"Offre spéciale"_s : titles.first();
}

namespace {
// A discount the form takes: plain digits, 1 to 100; none else (a refused
// field is previewed without one).
std::optional<int> discountOf(const QString& text) {
    // The digits are checked by hand because toInt() alone would also take a sign, as in "+5". So
    // " 20 " gives 20, while "0", "101", "5.5" and a number too long for an int give none.
    const QString digits = text.trimmed();
    const bool plain = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int n = plain ? digits.toInt(&ok) : 0;
    return ok && n >= 1 && n <= 100 ? std::optional<int>(n) : std::nullopt;
}
} // namespace

QString preview(const Draft& draft) {
    QString text;
    if (const std::optional<int> pct = discountOf(draft.discount))
        text += u"−"_s + QString::number(*pct) + u" % · "_s;
    // The offer's title comes from the backend: isolated, its marks end before the conditions.
    text += isolated(draft.title);
    if (const QString conditions = draft.conditions.trimmed(); !conditions.isEmpty())
        text += u" ("_s + isolated(conditions) + u')';
    return text;
}

QueryParams listQuery() {
    return {{u"app"_s, u"event"_s}};
}

// Built from the same path and query as the list's read; a query written out separately could name
// another read.
QString listRead() {
    return ApiClient::_cacheKeyFor(QLatin1String(kPath), listQuery());
}

QJsonObject body(const Draft& draft) {
    // Splits at the first colon, so an id may contain one but a type may not: "a:1:2" gives type
    // "a" and id "1:2". Without a colon the whole text is the type and the id is empty.
    const qsizetype colon = draft.target.indexOf(u':');
    QJsonObject b{{u"targetType"_s, colon < 0 ? draft.target : draft.target.left(colon)},
                  {u"targetId"_s, colon < 0 ? QString() : draft.target.mid(colon + 1)},
                  {u"title"_s, draft.title}};
    // Without a valid discount the field is left out, whereas conditions are sent even when empty.
    if (const std::optional<int> pct = discountOf(draft.discount))
        b.insert(u"discountPct"_s, *pct);
    b.insert(u"conditions"_s, draft.conditions.trimmed());
    // The offer runs through the chosen day as the device's clock sees it: 23:59 at UTC+2 is sent
    // as 21:59Z.
    const QDateTime end(draft.end, QTime(23, 59), Qt::LocalTime);
    b.insert(u"endsAt"_s, end.toUTC().toString(Qt::ISODateWithMs));
    return b;
}

} // namespace promotion

namespace promotions_screen {

QString _date(const QJsonValue& value) {
    if (!value.isString())
        return {};
    QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // Converted to local time before formatting, so an end sent by body() shows as the day that
    // was chosen on a device in the same time zone.
    return QLocale(QLocale::French, QLocale::France).toString(when.toLocalTime(), u"d MMM yyyy"_s);
}

} // namespace promotions_screen
