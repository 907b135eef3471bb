#include "core/models/invitation.h"

#include "core/device_data/stored_list_writer.h"
#include "core/json/json_fields.h"

using json::field;
using namespace Qt::StringLiterals;

namespace {

// A team member's fields, with the record's id first and its own fields before
// the creation time (so a record missing several names the same one first).
// Stored on the device: a value of another kind reads as absent.
template <class R, class... Own>
json::Table<R> memberTable(const char* record, json::Field<R> id, Own... own) {
    return json::Table<R>(
        record,
        {
            std::move(id),
            TAVIK_FIELDS(TeamMember, nom),
            json::enumField(u"role"_s, &TeamMember::role, employee_role::codec(EmployeeRole::caissier)),
            TAVIK_FIELDS(TeamMember, espaceId, espaceNom),
            json::Field<R>(std::move(own))...,
            field(u"createdAt"_s, &R::createdAt, json::LocalDateTime{}),
        },
        json::Mode::Lenient);
}

const json::Table<Invitation> kInvitation =
    memberTable<Invitation>("Invitation", TAVIK_FIELDS(Invitation, code, telephone),
                            field(u"expiresAt"_s, &Invitation::expiresAt, json::LocalDateTime{}),
                            field(u"used"_s, &Invitation::used).orDefault(false));

const json::Table<Employee> kEmployee = memberTable<Employee>(
    "Employee", TAVIK_FIELDS(Employee, id, email), field(u"actif"_s, &Employee::actif).orDefault(true),
    TAVIK_FIELDS(Employee, invitationCode));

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
