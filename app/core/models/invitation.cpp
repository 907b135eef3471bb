#include "core/models/invitation.h"

#include "core/device_data/stored_list_writer.h"
#include "core/json/json_fields.h"

using json::field;
using namespace Qt::StringLiterals;

namespace {

// Stored on the device: a value of another kind reads as absent.
const json::Table<Invitation> kInvitation{
    "Invitation",
    {
        field(u"code"_s, &Invitation::code),
        field(u"nom"_s, &Invitation::nom),
        json::enumField(u"role"_s, &Invitation::role, employee_role::codec(EmployeeRole::caissier)),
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
        json::enumField(u"role"_s, &Employee::role, employee_role::codec(EmployeeRole::caissier)),
        field(u"espaceId"_s, &Employee::espaceId),
        field(u"espaceNom"_s, &Employee::espaceNom),
        field(u"email"_s, &Employee::email),
        field(u"actif"_s, &Employee::actif).orDefault(true),
        field(u"createdAt"_s, &Employee::createdAt, json::LocalDateTime{}),
        field(u"invitationCode"_s, &Employee::invitationCode),
    },
    json::Mode::Lenient};

} // namespace

TAVIK_JSON_IO(Invitation, kInvitation)

TAVIK_JSON_IO(Employee, kEmployee)

namespace employee_model {

// A damaged list is named by its key.
QList<Invitation> loadInvitations() {
    return stored_list_writer::load<Invitation>(QLatin1String(kInvitationsKey), kInvitationsKey);
}

void saveInvitations(const QList<Invitation>& list) {
    stored_list_writer::save(QLatin1String(kInvitationsKey), list);
}

QList<Invitation> appendInvitation(const Invitation& invitation) {
    return stored_list_writer::rewrite<Invitation>(
        QLatin1String(kInvitationsKey),
        [](const std::optional<QString>& stored) {
            return stored_list_writer::decode<Invitation>(stored, kInvitationsKey);
        },
        [&invitation](QList<Invitation> list) {
            list.append(invitation);
            return list;
        });
}

QList<Employee> loadEmployees() {
    return stored_list_writer::load<Employee>(QLatin1String(kEmployeesKey), kEmployeesKey);
}

} // namespace employee_model
