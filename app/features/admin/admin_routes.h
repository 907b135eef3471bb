#pragma once

#include <QString>

// The administration's own pages, opened from its console.
namespace route {
inline const QString adminOrganizations = QStringLiteral("admin/organizations");
inline const QString adminOrgDetail = QStringLiteral("admin/organizations/detail"); // args "id", "name"
inline const QString adminUsers = QStringLiteral("admin/users");
inline const QString adminActivity =
    QStringLiteral("admin/activity"); // args "orgId", "title" (both optional)
inline const QString adminLanding = QStringLiteral("admin/landing");
inline const QString adminBeta = QStringLiteral("admin/beta");
} // namespace route

// The platform administration's pages, by route name.
namespace admin_routes {
void install();
} // namespace admin_routes
