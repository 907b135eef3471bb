/*
 * Converts notifications to and from JSON, and their kinds to and from names. One name table
 * serves both directions, and one field table drives both fromJson() and toJson(), so reading and
 * writing stay in step.
 */
#include "core/notifications/app_notification.h"

#include "core/json/json_fields.h"

#include <QJsonValue>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The texts are the stored form. A new NotifType needs a row here and a larger array size; without
// its row, name() would write it as "systeme" and the kind would be lost on the next read.
constexpr std::array<std::pair<NotifType, const char*>, 7> kNames{{
    {NotifType::reservation, "reservation"},
    {NotifType::devis, "devis"},
    {NotifType::pos, "pos"},
    {NotifType::prospect, "prospect"},
    {NotifType::lien, "lien"},
    {NotifType::litige, "litige"},
    {NotifType::systeme, "systeme"},
}};

// Gives none for an unknown name and leaves the fallback to the caller.
std::optional<NotifType> byName(const QString& name) {
    for (const auto& [value, text] : kNames)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

using json::field;

// Fields with orDefault may be missing from the object; id and createdAt have no default, so their
// absence is an error.
const json::Table<AppNotification> kNotification{
    "Notification",
    {
        TAVIK_FIELDS(AppNotification, id),
        field(u"type"_s, &AppNotification::type,
              json::Enum<NotifType>{&byName, &notif_type::name, NotifType::systeme})
            .orDefault(NotifType::systeme),
        field(u"titre"_s, &AppNotification::titre).orDefault(QString()),
        field(u"message"_s, &AppNotification::message).orDefault(QString()),
        TAVIK_FIELDS(AppNotification, route),
        field(u"lu"_s, &AppNotification::lu).orDefault(false),
        field(u"createdAt"_s, &AppNotification::createdAt, json::LocalDateTime{}),
    }};

} // namespace

namespace notif_type {

QString name(NotifType type) {
    for (const auto& [value, text] : kNames)
        if (value == type)
            return QString::fromLatin1(text);
    return u"systeme"_s;
}

NotifType fromName(const std::optional<QString>& name) {
    return name ? byName(*name).value_or(NotifType::systeme) : NotifType::systeme;
}

} // namespace notif_type

AppNotification AppNotification::copyWith() const {
    // Works on a copy and keeps the id, so the entry can still be found by it; marking a read one
    // again changes nothing.
    AppNotification read = *this;
    read.lu = true;
    return read;
}

AppNotification AppNotification::fromJson(const QJsonObject& json) {
    return kNotification.read(json);
}

QJsonObject AppNotification::toJson() const {
    return kNotification.write(*this);
}
