/*
 * Keeps the preferences in an ordered map whose entries carry a type tag beside one field per
 * type. Writes replace an entry whole, and reads answer only when the tag matches the type asked
 * for.
 */
#include "platform/preference_store.h"

std::optional<QString> MemoryPreferenceStore::getString(const QString& key) const {
    auto it = m_values.find(key);
    // A key held as another type reads as absent: after setBool("a", true), getString("a") gives
    // none while contains("a") is true.
    if (it == m_values.end() || it->second.type != Entry::Text)
        return std::nullopt;
    return it->second.text;
}

std::optional<bool> MemoryPreferenceStore::getBool(const QString& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.type != Entry::Bool)
        return std::nullopt;
    return it->second.flag;
}

std::optional<QStringList> MemoryPreferenceStore::getStringList(const QString& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.type != Entry::List)
        return std::nullopt;
    return it->second.list;
}

bool MemoryPreferenceStore::contains(const QString& key) const {
    return m_values.count(key) > 0;
}

// The names come out in the map's sorted order, not in the order of insertion.
QStringList MemoryPreferenceStore::keys() const {
    QStringList out;
    for (const auto& [k, v] : m_values)
        out << k;
    return out;
}

void MemoryPreferenceStore::setString(const QString& key, const QString& value) {
    // A fresh entry also clears the fields of any earlier type.
    m_values[key] = Entry{Entry::Text, value, false, {}};
}

void MemoryPreferenceStore::setBool(const QString& key, bool value) {
    m_values[key] = Entry{Entry::Bool, {}, value, {}};
}

void MemoryPreferenceStore::setStringList(const QString& key, const QStringList& value) {
    m_values[key] = Entry{Entry::List, {}, false, value};
}

void MemoryPreferenceStore::remove(const QString& key) {
    m_values.erase(key);
}

std::optional<QString> MemoryPreferenceStore::update(const QString& key, const TextUpdate& change) {
    // The change runs before anything is written, so if it throws, the map stays as it was. A
    // boolean or list under the key is passed as none, then replaced or removed like a text.
    auto next = change(getString(key));
    if (next)
        setString(key, *next);
    else
        remove(key);
    return next;
}
