#pragma once

#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QRegularExpression>
#include <memory>

namespace testenv {

// What the device holds on disk at this moment: the store a program killed
// now leaves behind (install it with platform::setPreferences to start again).
inline std::unique_ptr<MemoryPreferenceStore> storeLeftByAKill() {
    PreferenceStore& now = platform::preferences();
    auto copy = std::make_unique<MemoryPreferenceStore>();
    for (const QString& key : now.keys())
        if (const std::optional<QString> value = now.getString(key))
            copy->setString(key, *value);
    return copy;
}

// The action keys of `store` with what matches `stored` replaced by
// `replacement` (what a damaged or hand-edited store, a clock set wrong, or an
// earlier version leaves); how many keys there are.
inline int editActionKeys(PreferenceStore& store, const QRegularExpression& stored,
                          const QString& replacement) {
    int keys = 0;
    for (const QString& key : store.keys())
        if (key.startsWith(QLatin1String("cle_action/"))) {
            store.setString(key, store.getString(key).value_or(QString()).replace(stored, replacement));
            ++keys;
        }
    return keys;
}

// The action keys of `store` as a version that stored no order wrote them:
// "<key> <digest> <seconds>…", without "#<order>".
inline void withoutKeyOrders(PreferenceStore& store) {
    static const QRegularExpression order(QStringLiteral("^(\\S* \\S* \\d+)#\\d+"));
    editActionKeys(store, order, QStringLiteral("\\1"));
}

} // namespace testenv
