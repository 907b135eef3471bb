#pragma once

#include <QString>

namespace route {
inline const QString guideDetail = QStringLiteral("academie/guide"); // args "slug", "title"
} // namespace route

// The academy and its guide pages, by route name.
namespace academie_routes {
void install();
} // namespace academie_routes
