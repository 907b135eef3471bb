#pragma once

#include "core/json/json_fields.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The role a team account signs in with. No role at all is the organisation's
// own account (the owner).
enum class EmployeeRole {
    securite,
    caissier,
    serveur,
    receptionniste,
    technicien,
    comptable,
    manager,
    gerant
};

namespace employee_role {

// Every role, in declaration order.
const QList<EmployeeRole>& all();
// The wire and storage form: the value's name ("gerant").
QString name(EmployeeRole role);
// Exact, case-sensitive lookup by name.
std::optional<EmployeeRole> fromName(const QString& name);
inline EmployeeRole fromNameOr(const QString& text, EmployeeRole fallback) {
    return fromName(text).value_or(fallback);
}
// Stored and sent by name; an unknown name reads as `fallback`.
inline json::Enum<EmployeeRole> codec(EmployeeRole fallback) {
    return {&fromName, &name, fallback};
}

// How a role is shown in the team's lists: its French label, its emoji and its colour.
QString label(EmployeeRole role);
QString emoji(EmployeeRole role);
QColor color(EmployeeRole role);
// Emoji, a space and the label ("💳 Caissier").
QString display(EmployeeRole role);

} // namespace employee_role

namespace employee_model {

inline constexpr char kCurrentRoleKey[] = "current_employee_role";

// None for the owner; a stored text that is no role name reads as caissier.
std::optional<EmployeeRole> loadCurrentRole();
void saveCurrentRole(EmployeeRole role);

} // namespace employee_model
