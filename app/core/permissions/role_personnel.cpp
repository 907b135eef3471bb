/*
 * Keeps what is known of each event staff role in one table and answers every RolePermissions
 * query from it. rowOf() finds the row behind a role's name, label, colour and permissions, while
 * all() and fromString() walk the rows themselves. A new role needs a row as well as its
 * enumerator, placed before the last one, which serves as the fallback.
 */
#include "core/permissions/role_personnel.h"

namespace {

struct RoleRow {
    RolePersonnel role;
    const char* name;
    const char* label;
    QRgb color;
    QStringList permissions;
};

const QList<RoleRow>& rows() {
    // Built on first use and kept until the program ends, so the row references that rowOf() hands
    // out stay valid.
    static const QList<RoleRow> table{
        {RolePersonnel::manager,
         "manager",
         "Manager",
         0xFF8B5CF6,
         {QStringLiteral("Voir et modifier les réservations"), QStringLiteral("Accès complet aux finances"),
          QStringLiteral("Scanner les badges QR"), QStringLiteral("Gérer le personnel"),
          QStringLiteral("Gérer les équipements")}},
        {RolePersonnel::reception,
         "reception",
         "Réception",
         0xFF3B82F6,
         {QStringLiteral("Voir les réservations"), QStringLiteral("Scanner les badges invités")}},
        {RolePersonnel::securite,
         "securite",
         "Sécurité",
         0xFFEF4444,
         {QStringLiteral("Scanner les badges invités et personnel")}},
        {RolePersonnel::comptable,
         "comptable",
         "Comptable",
         0xFF10B981,
         {QStringLiteral("Voir les finances uniquement")}},
        {RolePersonnel::technicien,
         "technicien",
         "Technicien",
         0xFFF59E0B,
         {QStringLiteral("Voir les équipements"), QStringLiteral("Enregistrer les sorties matériel")}},
        {RolePersonnel::agentTerrain,
         "agentTerrain",
         "Agent terrain",
         0xFF06B6D4,
         {QStringLiteral("Scanner les badges QR"), QStringLiteral("Signaler des incidents")}},
    };
    return table;
}

const RoleRow& rowOf(RolePersonnel role) {
    for (const RoleRow& row : rows())
        if (row.role == role)
            return row;
    // A role without a row borrows the last one, agentTerrain. A row added after it would change
    // this fallback but not the one in fromString(), which names its role.
    return rows().last();
}

} // namespace

const QList<RolePersonnel>& RolePermissions::all() {
    // Derived from the table once, so the roles come in row order, manager first.
    static const QList<RolePersonnel> roles = [] {
        QList<RolePersonnel> list;
        for (const RoleRow& row : rows())
            list.append(row.role);
        return list;
    }();
    return roles;
}

QString RolePermissions::nameOf(RolePersonnel role) {
    return QString::fromLatin1(rowOf(role).name);
}

RolePersonnel RolePermissions::fromString(const QString& text) {
    // Compares names, not labels: "manager" gives manager, but "Manager" falls through to
    // agentTerrain.
    for (const RoleRow& row : rows())
        if (text == QLatin1String(row.name))
            return row.role;
    return RolePersonnel::agentTerrain;
}

QString RolePermissions::labelOf(RolePersonnel role) {
    // UTF-8 because labels carry accents ("Réception"); the names are plain ASCII, so nameOf() can
    // read them as Latin-1.
    return QString::fromUtf8(rowOf(role).label);
}

QColor RolePermissions::colorOf(RolePersonnel role) {
    return QColor::fromRgba(rowOf(role).color);
}

QStringList RolePermissions::permissionsOf(RolePersonnel role) {
    return rowOf(role).permissions;
}
