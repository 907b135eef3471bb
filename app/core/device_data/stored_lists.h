#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

// The lists kept on the device as JSON arrays, checked once at start: a list
// whose text is damaged (cut short by a crash, a bad disk) or that holds
// entries its reader refuses keeps its readable entries, and its text as it
// was is kept aside under a key of its own, so nothing is lost and nothing
// readable stays hidden behind one bad entry.
namespace stored_lists {

// One kind of list: the key it is stored under, or the start of the keys when
// `prefix`, and whether one of its entries can be read.
struct Kind {
    QString key;
    bool prefix = false;
    std::function<bool(const QJsonValue&)> readable;
};

// Whether `value` reads as a T: an object that T::fromJson takes without throwing.
template <typename T> bool readsAs(const QJsonValue& value) {
    if (!value.isObject())
        return false;
    try {
        T::fromJson(value.toObject());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// One list that was damaged.
struct Recovered {
    QString key;
    QString asideKey;   // its text as it was
    qsizetype kept = 0; // readable entries left in the list
};

// The keys the damaged texts are kept under start with this, then the list's key.
inline constexpr auto kAsidePrefix = "illisible/";

// The entries of a damaged array text that are whole JSON values, in order: an
// entry cut short at the end, or one that is not JSON, is left out.
QJsonArray salvage(const QString& text);

// Checks the one list stored under `key` as `recover` does; none when it was sound.
std::optional<Recovered> recoverList(const QString& key, const Kind& kind);

// Checks every stored list of the given kinds (one transaction per list). The
// text as it was is stored first, under a new key; then the list becomes its
// readable entries (an empty list when none is).
QList<Recovered> recover(const QList<Kind>& kinds);

} // namespace stored_lists
