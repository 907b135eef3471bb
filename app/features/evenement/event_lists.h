#pragma once

#include "core/device_data/stored_list_writer.h"
#include "core/json/json_reader.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// What the event-day lists kept on the device share: their local ids, their
// access codes and the arrival times the gate writes into them.
namespace event_lists {

// The current time in milliseconds followed by four secure random digits from
// 0 to 8: digits only, never a "_", so a code splits back into its ids.
QString nouvelIdLocal();

// "<prefix>_<reservation id>_<id>".
QString accessCode(const QString& prefix, const QString& reservationId, const QString& id);

// A code split into its reservation id and its member id: the last piece is
// the member, the pieces between the first and the last are the reservation.
struct ParsedCode {
    QString reservationId;
    QString id;
};
std::optional<ParsedCode> parseCode(const QString& code);

// The characters of `text` a keyboard of any layout types: plain ASCII.
QString asciiOnly(const QString& text);

// What a scanner hands the gate for a code is not always what was printed: a
// keyboard scanner with Caps Lock on inverts the case, one set to a layout
// without accented letters types "E" or nothing for "É", another sends it
// decomposed. `scanned` is read as `stored` when both are the same but for
// that: their case, their accents, or the letters outside ASCII dropped.
bool typedAs(const QString& scanned, const QString& stored);

// The one of `candidates` a scanned code names: the one it names exactly,
// else the only one it names loosely (`typedAs`); none when two or more could
// be meant, so a loose match never picks the wrong one.
template <class T, class Exact, class Loose>
std::optional<T> pickScanned(const QList<T>& candidates, Exact exact, Loose loose) {
    std::optional<T> found;
    int loosely = 0;
    for (const T& c : candidates) {
        if (exact(c))
            return c;
        if (loose(c)) {
            found = c;
            ++loosely;
        }
    }
    return loosely == 1 ? found : std::nullopt;
}

// An ISO-8601 text as local time; none when it is not one.
std::optional<QDateTime> readTime(const QString& iso);
// "HH:mm" of an ISO-8601 text in local time; empty when it is not one.
QString hourOf(const QString& iso);

// A stored date-time kept in the form it was read (local stays local, UTC
// keeps its "Z"); reading refuses a text that is no ISO-8601 date-time.
struct KeptIsoTime {
    using Type = QString;
    static constexpr const char* expected = "n'est pas une date";
    std::optional<QString> read(const QJsonValue& v) const;
    QJsonValue write(const QString& s) const { return s; }
};

// One reservation's list of records T under "<prefix><reservation id>".
template <class T> class StoredList {
public:
    StoredList(QString prefix, const char* record) : m_prefix(std::move(prefix)), m_record(record) {}

    QString key(const QString& reservationId) const { return m_prefix + reservationId; }
    const QString& prefix() const { return m_prefix; }
    // Empty when absent; FormatError for a damaged text, which stays as it is.
    QList<T> load(const QString& reservationId) const {
        return decode(platform::preferences().getString(key(reservationId)));
    }
    void save(const QString& reservationId, const QList<T>& list) const {
        platform::preferences().setString(key(reservationId), json::compact(json::writeList(list)));
    }
    // Applies `change` to the list as stored now, in one transaction.
    void change(const QString& reservationId, const std::function<QList<T>(QList<T>)>& change) const {
        stored_list_writer::rewrite<T>(
            key(reservationId), [this](const std::optional<QString>& text) { return decode(text); }, change);
    }
    void append(const QString& reservationId, const T& record) const {
        change(reservationId, [record](QList<T> list) {
            list.append(record);
            return list;
        });
    }
    void remove(const QString& reservationId, const QString& id) const {
        change(reservationId, [id](QList<T> list) {
            list.removeIf([&](const T& r) { return r.id == id; });
            return list;
        });
    }

private:
    QList<T> decode(const std::optional<QString>& text) const {
        return text ? json::parseList<T>(*text, m_record) : QList<T>();
    }

    QString m_prefix;
    const char* m_record;
};

} // namespace event_lists
