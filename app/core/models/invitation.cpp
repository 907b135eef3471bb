#include "core/models/invitation.h"

#include "core/json/json_fields.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

using json::field;
using namespace Qt::StringLiterals;

namespace {

// Stored on the device: a value of another kind reads as absent.
const json::Table<Invitation> kInvitation{
    "Invitation",
    {
        field(u"code"_s, &Invitation::code),
        field(u"nom"_s, &Invitation::nom),
        field(u"role"_s, &Invitation::role, employee_role::codec(EmployeeRole::caissier))
            .orDefault(EmployeeRole::caissier),
        field(u"telephone"_s, &Invitation::telephone),
        field(u"espaceId"_s, &Invitation::espaceId),
        field(u"espaceNom"_s, &Invitation::espaceNom),
        field(u"expiresAt"_s, &Invitation::expiresAt, json::LocalDateTime{}),
        field(u"used"_s, &Invitation::used).orDefault(false),
        field(u"createdAt"_s, &Invitation::createdAt, json::LocalDateTime{}),
    },
    json::Mode::Lenient};

const json::Table<Employee> kEmployee{
    "Employee",
    {
        field(u"id"_s, &Employee::id),
        field(u"nom"_s, &Employee::nom),
        field(u"role"_s, &Employee::role, employee_role::codec(EmployeeRole::caissier))
            .orDefault(EmployeeRole::caissier),
        field(u"espaceId"_s, &Employee::espaceId),
        field(u"espaceNom"_s, &Employee::espaceNom),
        field(u"email"_s, &Employee::email),
        field(u"actif"_s, &Employee::actif).orDefault(true),
        field(u"createdAt"_s, &Employee::createdAt, json::LocalDateTime{}),
        field(u"invitationCode"_s, &Employee::invitationCode),
    },
    json::Mode::Lenient};

} // namespace

Invitation Invitation::fromJson(const QJsonObject& json) {
    return kInvitation.read(json);
}

QJsonObject Invitation::toJson() const {
    return kInvitation.write(*this);
}

Employee Employee::fromJson(const QJsonObject& json) {
    return kEmployee.read(json);
}

QJsonObject Employee::toJson() const {
    return kEmployee.write(*this);
}

namespace {

template <typename Record> QList<Record> parseList(const std::optional<QString>& stored, const char* key) {
    return stored ? json::parseList<Record>(*stored, key) : QList<Record>();
}

template <typename Record> QList<Record> loadList(const char* key) {
    return parseList<Record>(platform::preferences().getString(QLatin1String(key)), key);
}

QString listText(const QList<Invitation>& list) {
    return json::compact(json::writeList(list));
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
