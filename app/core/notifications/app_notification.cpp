#include "core/notifications/app_notification.h"

#include "core/errors.h"

#include <QJsonValue>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<std::pair<NotifType, const char*>, 7> kNames{{
    {NotifType::reservation, "reservation"},
    {NotifType::devis, "devis"},
    {NotifType::pos, "pos"},
    {NotifType::prospect, "prospect"},
    {NotifType::lien, "lien"},
    {NotifType::litige, "litige"},
    {NotifType::systeme, "systeme"},
}};

[[noreturn]] void fail(const QString& key, const QString& what) {
    throw FormatError(u"Notification : « "_s + key + u" » "_s + what);
}

// The value under `key`; none when absent or null.
std::optional<QJsonValue> present(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

std::optional<QString> optText(const QJsonObject& json, const QString& key) {
    const auto v = present(json, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, u"n'est pas un texte"_s);
    return v->toString();
}

QString requiredText(const QJsonObject& json, const QString& key) {
    const auto v = optText(json, key);
    if (!v)
        fail(key, u"manquant"_s);
    return *v;
}

} // namespace

namespace notif_type {

QString name(NotifType type) {
    for (const auto& [value, text] : kNames)
        if (value == type)
            return QString::fromLatin1(text);
    return u"systeme"_s;
}

NotifType fromName(const std::optional<QString>& name) {
    if (name)
        for (const auto& [value, text] : kNames)
            if (*name == QLatin1String(text))
                return value;
    return NotifType::systeme;
}

} // namespace notif_type

AppNotification AppNotification::copyWith() const {
    AppNotification read = *this;
    read.lu = true;
    return read;
}

AppNotification AppNotification::fromJson(const QJsonObject& json) {
    AppNotification n;
    n.id = requiredText(json, u"id"_s);
    n.type = notif_type::fromName(optText(json, u"type"_s));
    n.titre = optText(json, u"titre"_s).value_or(QString());
    n.message = optText(json, u"message"_s).value_or(QString());
    n.route = optText(json, u"route"_s);
    if (const auto lu = present(json, u"lu"_s)) {
        if (!lu->isBool())
            fail(u"lu"_s, u"n'est pas un booléen"_s);
        n.lu = lu->toBool();
    }
    const QString created = requiredText(json, u"createdAt"_s);
    n.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!n.createdAt.isValid())
        fail(u"createdAt"_s, u"n'est pas une date"_s);
    n.createdAt = n.createdAt.toLocalTime();
    return n;
}

QJsonObject AppNotification::toJson() const {
    QJsonObject json{
        {u"id"_s, id},
        {u"type"_s, notif_type::name(type)},
        {u"titre"_s, titre},
        {u"message"_s, message},
        {u"lu"_s, lu},
        {u"createdAt"_s, createdAt.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s)},
    };
    if (route)
        json.insert(u"route"_s, *route);
    return json;
}
