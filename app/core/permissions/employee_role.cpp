/*
 * Gives each role its stored name and its look in the lists, and keeps the current role in the
 * preferences. Saving writes name(); loading goes back through fromName(), which compares the text
 * with name() of each entry of all(), so the two directions share one set of texts. A new role
 * therefore needs an entry in all() and a case in both name() and look(): missing from all()
 * alone, it would be saved under its name but load back as caissier.
 */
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

// Devices hold these texts, so changing one makes a role already stored under it load as caissier.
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
    // Reached only by a value that is none of the enumerators; fromName() finds no role for the
    // empty text.
    return {};
}

std::optional<EmployeeRole> fromName(const QString& text) {
    for (EmployeeRole role : all())
        if (name(role) == text)
            return role;
    return std::nullopt;
}

namespace {

struct RoleLook {
    const char* label;
    const char* emoji;
    // 0xAARRGGBB: 0xFFEF4444 is opaque (FF) with red EF, green 44 and blue 44.
    QRgb color;
};

RoleLook look(EmployeeRole role) {
    switch (role) {
    case EmployeeRole::securite:
        return {"Sécurité", "🛡️", 0xFFEF4444};
    case EmployeeRole::caissier:
        return {"Caissier", "💳", 0xFF3B82F6};
    case EmployeeRole::serveur:
        return {"Serveur", "🍽️", 0xFF06B6D4};
    case EmployeeRole::receptionniste:
        return {"Réceptionniste", "📋", 0xFF8B5CF6};
    case EmployeeRole::technicien:
        return {"Technicien", "🔧", 0xFFF59E0B};
    case EmployeeRole::comptable:
        return {"Comptable", "📊", 0xFF10B981};
    case EmployeeRole::manager:
        return {"Manager", "👔", 0xFF6366F1};
    case EmployeeRole::gerant:
        // The same colour as technicien, so a colour alone does not identify a role.
        return {"Gérant", "👑", 0xFFF59E0B};
    }
    return {"", "", 0xFF888899};
}

} // namespace

QString label(EmployeeRole role) {
    // The literals hold accents and emoji in UTF-8; read as Latin-1, "Gérant" would show as
    // "GÃ©rant".
    return QString::fromUtf8(look(role).label);
}

QString emoji(EmployeeRole role) {
    return QString::fromUtf8(look(role).emoji);
}

QColor color(EmployeeRole role) {
    return QColor::fromRgba(look(role).color);
}

QString display(EmployeeRole role) {
    return emoji(role) + QLatin1Char(' ') + label(role);
}

} // namespace employee_role

namespace employee_model {

std::optional<EmployeeRole> loadCurrentRole() {
    const auto stored = platform::preferences().getString(QLatin1String(kCurrentRoleKey));
    if (!stored)
        return std::nullopt;
    // Only a missing key means the owner. "gerant" loads as gerant, while "Gerant" differs in case
    // and loads as caissier.
    return employee_role::fromNameOr(*stored, EmployeeRole::caissier);
}

void saveCurrentRole(EmployeeRole role) {
    platform::preferences().setString(QLatin1String(kCurrentRoleKey), employee_role::name(role));
}

} // namespace employee_model
