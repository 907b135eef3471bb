#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The organisation's module switches: module key to boolean, as the backend
// keeps them.
using FeatureMap = QJsonObject;

namespace feature_flags {

// The module keys the application knows, each on unless switched off.
const QStringList& knownModules();

// A boolean under `key` decides; otherwise (no map yet, key absent, a value of
// another kind) a known module is on and any other key is off.
bool featureOn(const std::optional<FeatureMap>& map, const QString& key);

} // namespace feature_flags
