#pragma once

#include "core/permissions/employee_role.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Who a team member is, the same in an invitation and in the employee record
// it becomes: the name, the role and the space it works in.
struct TeamMember {
    QString nom;
    EmployeeRole role = EmployeeRole::caissier;
    std::optional<QString> espaceId;
    std::optional<QString> espaceNom;
};

// An invitation created on this device.
struct Invitation : TeamMember {
    QString code;
    std::optional<QString> telephone;
    QDateTime expiresAt;
    bool used = false;
    QDateTime createdAt;

    // Throws FormatError when a required key is missing.
    static Invitation fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// An employee record of the device (read, never written by the program).
struct Employee : TeamMember {
    QString id;
    QString email;
    bool actif = true;
    QDateTime createdAt;
    std::optional<QString> invitationCode;

    static Employee fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

namespace employee_model {

inline constexpr char kInvitationsKey[] = "emp_invitations";
inline constexpr char kEmployeesKey[] = "emp_employees";

// Absent key: empty list. A stored value that is not an array of complete
// records throws FormatError.
QList<Invitation> loadInvitations();
void saveInvitations(const QList<Invitation>& list);
// Re-reads the stored list, appends and stores it in one transaction; returns the new list.
QList<Invitation> appendInvitation(const Invitation& invitation);
QList<Employee> loadEmployees();

} // namespace employee_model
