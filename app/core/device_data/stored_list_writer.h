#pragma once

#include "core/json/json_reader.h"
#include "core/providers/provider.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

namespace stored_list_writer {

// The list a stored text holds; empty when there is none. Throws FormatError
// for a damaged text; `record` names the record in the message.
template <class T> QList<T> decode(const std::optional<QString>& text, const char* record) {
    return text ? json::parseList<T>(*text, record) : QList<T>();
}

// The list stored under `key`, in stored order (see decode).
template <class T> QList<T> load(const QString& key, const char* record) {
    return decode<T>(platform::preferences().getString(key), record);
}

// Writes the whole list under `key`, over what was there.
template <class T> void save(const QString& key, const QList<T>& list) {
    platform::preferences().setString(key, json::compact(json::writeList(list)));
}

// Re-reads the list stored under `key`, applies `change` and stores the result,
// all in one transaction of the preference store, so a change never writes over
// another one made since the list was loaded. `decode` reads the stored text
// (none when absent) and throws for a damaged one: nothing is written then.
// Returns the list as stored.
template <class T>
QList<T> rewrite(const QString& key, const std::function<QList<T>(const std::optional<QString>&)>& decode,
                 const std::function<QList<T>(QList<T>)>& change) {
    QList<T> written;
    platform::preferences().update(key, [&](const std::optional<QString>& stored) -> std::optional<QString> {
        written = change(decode(stored));
        return json::compact(json::writeList(written));
    });
    return written;
}

} // namespace stored_list_writer

// A device list held in memory for the whole process. Each change waits for
// the list to be loaded (so a failed load fails the change too and nothing is
// written over the stored text), re-reads the stored list, applies the change
// and stores the whole list in one transaction, then publishes what was stored.
template <class T> class StoredListNotifier : public AsyncNotifier<QList<T>> {
public:
    QCoro::Task<QList<T>> build() override {
        co_return decodeStored(platform::preferences().getString(key()));
    }

    // Keeps every record whose id differs.
    QCoro::Task<> supprimer(QString id) {
        Change change = [id](QList<T> list) {
            list.removeIf([&](const T& r) { return r.id == id; });
            return list;
        };
        co_await apply(std::move(change));
    }

protected:
    using Change = std::function<QList<T>(QList<T>)>;

    virtual QString key() const = 0;
    // The stored text (none when absent) as a list; throws FormatError when damaged.
    virtual QList<T> decodeStored(const std::optional<QString>& text) const = 0;

    QCoro::Task<> apply(Change change) {
        const std::shared_ptr<void> keep = this->keepAlive();
        co_await this->future();
        // From here to the end nothing else runs: two changes never interleave.
        QList<T> stored = stored_list_writer::rewrite<T>(
            key(), [this](const std::optional<QString>& text) { return decodeStored(text); }, change);
        this->setState(AsyncValue<QList<T>>::fromData(std::move(stored)));
    }

    // The list with `record` in place of the first one of its id; none when no record has it.
    static std::optional<QList<T>> replaced(QList<T> list, const T& record) {
        for (T& r : list)
            if (r.id == record.id) {
                r = record;
                return list;
            }
        return std::nullopt;
    }

    // The list with `record` in place of the one of its id, or first when it is new.
    static QList<T> upserted(QList<T> list, const T& record) {
        if (std::optional<QList<T>> updated = replaced(list, record))
            return std::move(*updated);
        list.prepend(record);
        return list;
    }
};

// A device list shown most recent first by one time stamp (`Stamp`); records of
// the same instant keep their order. Saving a record replaces the one of its id
// in place, or puts it first, then sorts.
template <class T, QDateTime T::*Stamp> class RecentFirstListNotifier : public StoredListNotifier<T> {
public:
    QCoro::Task<> enregistrer(T record) {
        // Named: GCC 12 destroys a temporary that spans a co_await twice.
        typename StoredListNotifier<T>::Change change = [record](QList<T> list) {
            return recentFirst(StoredListNotifier<T>::upserted(std::move(list), record));
        };
        co_await this->apply(std::move(change));
    }

protected:
    // The record's name in the message of a damaged list.
    virtual const char* recordName() const = 0;

    // Every change starts from the list in the order it is shown.
    QList<T> decodeStored(const std::optional<QString>& text) const override {
        return recentFirst(stored_list_writer::decode<T>(text, recordName()));
    }

    static QList<T> recentFirst(QList<T> list) {
        std::stable_sort(list.begin(), list.end(),
                         [](const T& a, const T& b) { return a.*Stamp > b.*Stamp; });
        return list;
    }
};
