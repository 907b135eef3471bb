#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Roles of an event's staff. Their permission lists are shown, never enforced.
enum class RolePersonnel { manager, reception, securite, comptable, technicien, agentTerrain };

class RolePermissions {
public:
    static const QList<RolePersonnel>& all();
    static QString nameOf(RolePersonnel role);
    // Exact name; anything else is an agentTerrain.
    static RolePersonnel fromString(const QString& text);
    static QString labelOf(RolePersonnel role);
    static QColor colorOf(RolePersonnel role);
    static QStringList permissionsOf(RolePersonnel role);
};
