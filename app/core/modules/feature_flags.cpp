/*
 * Decides whether a module is on: an explicit boolean in the organisation's map wins, and
 * membership in the built-in key list settles the rest.
 */
#include "core/modules/feature_flags.h"

namespace feature_flags {

const QStringList& knownModules() {
    static const QStringList keys{QStringLiteral("caisse"),        QStringLiteral("reservations"),
                                  QStringLiteral("controleAcces"), QStringLiteral("encaissementAvance"),
                                  QStringLiteral("commandeTable"), QStringLiteral("ventesAdditionnelles"),
                                  QStringLiteral("crm"),           QStringLiteral("devis"),
                                  QStringLiteral("billetterie")};
    return keys;
}

bool featureOn(const std::optional<FeatureMap>& map, const QString& key) {
    if (map) {
        // An absent key gives an undefined value, which fails isBool() as a text does: {"crm":
        // "no"} leaves crm on, {"crm": false} turns it off.
        const QJsonValue v = map->value(key);
        if (v.isBool())
            return v.toBool();
    }
    return knownModules().contains(key);
}

} // namespace feature_flags
