#pragma once

#include <QString>
#include <optional>

// What an in-app notification's route, or a push message's, opens.
namespace notification_routes {

enum class Kind { devis, prospect, reservation, litige, lien };

struct Target {
    Kind kind;
    QString id; // empty for the booking links
    bool operator==(const Target&) const = default;
};

// "devis:<id>", "prospect:<id>", "reservation:<id>", "litige:<id>" (prefixes
// tested in that order, letter case counting) or exactly "lien"; none for
// anything else.
std::optional<Target> parse(const QString& route);

// Pushes the target's page over whatever is shown; a reservation's page is
// titled with `reference` while it loads. False when no navigator exists or
// the page is not part of this build.
bool open(const Target& target, const QString& reference = QStringLiteral("Demande Tavikplace"));

} // namespace notification_routes
