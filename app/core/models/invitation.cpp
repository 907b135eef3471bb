#include "core/models/invitation.h"

#include "core/models/record_json.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace record_json;

Invitation Invitation::fromJson(const QJsonObject& json) {
    Invitation inv;
    inv.code = requiredString(json, QStringLiteral("code"));
    inv.nom = requiredString(json, QStringLiteral("nom"));
    inv.role =
        employee_role::fromNameOr(json.value(QLatin1String("role")).toString(), EmployeeRole::caissier);
    inv.telephone = optionalString(json, QStringLiteral("telephone"));
    inv.espaceId = optionalString(json, QStringLiteral("espaceId"));
    inv.espaceNom = optionalString(json, QStringLiteral("espaceNom"));
    inv.expiresAt = requiredDateTime(json, QStringLiteral("expiresAt"));
    inv.used = boolOr(json, QStringLiteral("used"), false);
    inv.createdAt = requiredDateTime(json, QStringLiteral("createdAt"));
    return inv;
}

QJsonObject Invitation::toJson() const {
    QJsonObject json{{QStringLiteral("code"), code},
                     {QStringLiteral("nom"), nom},
                     {QStringLiteral("role"), employee_role::name(role)}};
    putOptional(json, QStringLiteral("telephone"), telephone);
    putOptional(json, QStringLiteral("espaceId"), espaceId);
    putOptional(json, QStringLiteral("espaceNom"), espaceNom);
    json.insert(QStringLiteral("expiresAt"), localIso(expiresAt));
    json.insert(QStringLiteral("used"), used);
    json.insert(QStringLiteral("createdAt"), localIso(createdAt));
    return json;
}

Employee Employee::fromJson(const QJsonObject& json) {
    Employee e;
    e.id = requiredString(json, QStringLiteral("id"));
    e.nom = requiredString(json, QStringLiteral("nom"));
    e.role = employee_role::fromNameOr(json.value(QLatin1String("role")).toString(), EmployeeRole::caissier);
    e.espaceId = optionalString(json, QStringLiteral("espaceId"));
    e.espaceNom = optionalString(json, QStringLiteral("espaceNom"));
    e.email = requiredString(json, QStringLiteral("email"));
    e.actif = boolOr(json, QStringLiteral("actif"), true);
    e.createdAt = requiredDateTime(json, QStringLiteral("createdAt"));
    e.invitationCode = optionalString(json, QStringLiteral("invitationCode"));
    return e;
}

QJsonObject Employee::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("nom"), nom},
                     {QStringLiteral("role"), employee_role::name(role)}};
    putOptional(json, QStringLiteral("espaceId"), espaceId);
    putOptional(json, QStringLiteral("espaceNom"), espaceNom);
    json.insert(QStringLiteral("email"), email);
    json.insert(QStringLiteral("actif"), actif);
    json.insert(QStringLiteral("createdAt"), localIso(createdAt));
    putOptional(json, QStringLiteral("invitationCode"), invitationCode);
    return json;
}

namespace {

template <typename Record> QList<Record> parseList(const std::optional<QString>& stored, const char* key) {
    if (!stored)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isArray())
        throw FormatError(std::string("liste illisible : ") + key);
    QList<Record> list;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            throw FormatError(std::string("élément illisible : ") + key);
        list.append(Record::fromJson(v.toObject()));
    }
    return list;
}

template <typename Record> QList<Record> loadList(const char* key) {
    return parseList<Record>(platform::preferences().getString(QLatin1String(key)), key);
}

QString listText(const QList<Invitation>& list) {
    QJsonArray array;
    for (const Invitation& inv : list)
        array.append(inv.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

namespace employee_model {

QList<Invitation> loadInvitations() {
    return loadList<Invitation>(kInvitationsKey);
}

void saveInvitations(const QList<Invitation>& list) {
    platform::preferences().setString(QLatin1String(kInvitationsKey), listText(list));
}

QList<Invitation> appendInvitation(const Invitation& invitation) {
    QList<Invitation> list;
    platform::preferences().update(QLatin1String(kInvitationsKey), [&](const std::optional<QString>& stored) {
        list = parseList<Invitation>(stored, kInvitationsKey);
        list.append(invitation);
        return std::optional<QString>(listText(list));
    });
    return list;
}

QList<Employee> loadEmployees() {
    return loadList<Employee>(kEmployeesKey);
}

} // namespace employee_model
