#pragma once

#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QRegularExpression>
#include <functional>
#include <memory>

namespace testenv {

// A copy of `from`, every value of every type, in a `Store`.
template <typename Store = MemoryPreferenceStore> std::unique_ptr<Store> copyOf(const PreferenceStore& from) {
    auto copy = std::make_unique<Store>();
    for (const QString& key : from.keys()) {
        if (const std::optional<QString> text = from.getString(key))
            copy->setString(key, *text);
        else if (const std::optional<bool> flag = from.getBool(key))
            copy->setBool(key, *flag);
        else if (const std::optional<QStringList> list = from.getStringList(key))
            copy->setStringList(key, *list);
    }
    return copy;
}

// What the device holds on disk at this moment: the store a program killed
// now leaves behind (install it with platform::setPreferences to start again).
inline std::unique_ptr<MemoryPreferenceStore> storeLeftByAKill() {
    return copyOf(platform::preferences());
}

// A device store whose program is killed right after its `killAt`-th write
// (1 for the first; 0: never): `left` then holds what that kill leaves on
// disk, and `killed` runs (to cut the program off from the backend). The
// program goes on in memory, writing here, as a dead one's last moments that
// nobody sees. Walking `killAt` from 1 to `writes` of a whole run kills it
// between every two writes it makes.
class StoreKilledAtWrite : public MemoryPreferenceStore {
public:
    int killAt = 0;
    int writes = 0;
    std::unique_ptr<MemoryPreferenceStore> left;
    std::function<void()> killed;

    void setString(const QString& key, const QString& value) override {
        MemoryPreferenceStore::setString(key, value);
        wrote();
    }
    void setBool(const QString& key, bool value) override {
        MemoryPreferenceStore::setBool(key, value);
        wrote();
    }
    void setStringList(const QString& key, const QStringList& value) override {
        MemoryPreferenceStore::setStringList(key, value);
        wrote();
    }
    void remove(const QString& key) override {
        MemoryPreferenceStore::remove(key);
        wrote();
    }
    // One transaction, one write.
    std::optional<QString> update(const QString& key, const TextUpdate& change) override {
        ++m_nested;
        const std::optional<QString> next = MemoryPreferenceStore::update(key, change);
        --m_nested;
        wrote();
        return next;
    }

private:
    void wrote() {
        if (m_nested > 0)
            return;
        if (++writes != killAt)
            return;
        left = copyOf(*this);
        if (killed)
            killed();
    }
    int m_nested = 0;
};

// The store in use replaced by a copy whose program is killed right after its
// `killAt`-th write from now (0: never); what it holds stays in use.
inline StoreKilledAtWrite* killedAtWrite(int killAt) {
    std::unique_ptr<StoreKilledAtWrite> store = copyOf<StoreKilledAtWrite>(platform::preferences());
    store->writes = 0;
    store->killAt = killAt;
    StoreKilledAtWrite* device = store.get();
    platform::setPreferences(std::move(store));
    return device;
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
