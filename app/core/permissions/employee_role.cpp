#include "core/permissions/employee_role.h"

#include "platform/platform.h"
#include "platform/preference_store.h"

namespace employee_role {

const QList<EmployeeRole>& all() {
    static const QList<EmployeeRole> roles{EmployeeRole::securite,   EmployeeRole::caissier,
                                           EmployeeRole::serveur,    EmployeeRole::receptionniste,
                                           EmployeeRole::technicien, EmployeeRole::comptable,
                                           EmployeeRole::manager,    EmployeeRole::gerant};
    return roles;
}

QString name(EmployeeRole role) {
    switch (role) {
    case EmployeeRole::securite:
        return QStringLiteral("securite");
    case EmployeeRole::caissier:
        return QStringLiteral("caissier");
    case EmployeeRole::serveur:
        return QStringLiteral("serveur");
    case EmployeeRole::receptionniste:
        return QStringLiteral("receptionniste");
    case EmployeeRole::technicien:
        return QStringLiteral("technicien");
    case EmployeeRole::comptable:
        return QStringLiteral("comptable");
    case EmployeeRole::manager:
        return QStringLiteral("manager");
    case EmployeeRole::gerant:
        return QStringLiteral("gerant");
    }
    return {};
}

std::optional<EmployeeRole> fromName(const QString& text) {
    for (EmployeeRole role : all())
        if (name(role) == text)
            return role;
    return std::nullopt;
}

} // namespace employee_role

namespace employee_model {

std::optional<EmployeeRole> loadCurrentRole() {
    const auto stored = platform::preferences().getString(QLatin1String(kCurrentRoleKey));
    if (!stored)
        return std::nullopt;
    return employee_role::fromNameOr(*stored, EmployeeRole::caissier);
}

void saveCurrentRole(EmployeeRole role) {
    platform::preferences().setString(QLatin1String(kCurrentRoleKey), employee_role::name(role));
}

} // namespace employee_model
