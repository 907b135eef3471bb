#pragma once

#include "core/json/json_flat.h"
#include "core/json/json_reader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <algorithm>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

// A record's fields declared once, in a table that both reads and writes it:
//
//   const json::Table<Produit> kProduit{"Produit", {
//       TAVIK_FIELDS(Produit, id, nom, stock),                       // keyed by member name; stock optional
//       json::field(u"prix"_s, &Produit::prix).orDefault(0.0),      // absent: 0
//       json::field(u"createdAt"_s, &Produit::createdAt, json::IsoText{}),
//       json::field(u"image"_s, &Produit::imageUrl),                 // another key than the member's
//   }};
//   Produit Produit::fromJson(const QJsonObject& o) { return kProduit.read(o); }
//   QJsonObject Produit::toJson() const { return kProduit.write(*this); }
//
// Reading is strict: a key holding null counts as absent; a required key that
// is absent, or a value of another kind, throws FormatError. A lenient field
// (or a table made Lenient, for what the backend sends) reads a value of
// another kind as absent instead. Fields are read in table order, so a
// default may be computed from the fields above it. An optional member is
// written only when set; every other field always, unless omitDefault().
namespace json {

// ---- Codecs: how one value is read and written. `read` gives none for a
// value of another kind, which the field reports with `expected`.

struct Text {
    using Type = QString;
    static constexpr const char* expected = "n'est pas un texte";
    std::optional<QString> read(const QJsonValue& v) const {
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    }
    QJsonValue write(const QString& s) const { return s; }
};

struct Number {
    using Type = double;
    static constexpr const char* expected = "n'est pas un nombre";
    std::optional<double> read(const QJsonValue& v) const {
        return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    }
    QJsonValue write(double d) const { return d; }
};

// A number with an integral value that fits an int.
struct Integer {
    using Type = int;
    static constexpr const char* expected = "n'est pas un entier";
    std::optional<int> read(const QJsonValue& v) const;
    QJsonValue write(int i) const { return i; }
};

struct Flag {
    using Type = bool;
    static constexpr const char* expected = "n'est pas un booléen";
    std::optional<bool> read(const QJsonValue& v) const {
        return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
    }
    QJsonValue write(bool b) const { return b; }
};

struct Object {
    using Type = QJsonObject;
    static constexpr const char* expected = "n'est pas un objet";
    std::optional<QJsonObject> read(const QJsonValue& v) const {
        return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
    }
    QJsonValue write(const QJsonObject& o) const { return o; }
};

// An ISO-8601 date-time, kept in its stored form.
struct IsoText {
    using Type = QString;
    static constexpr const char* expected = "n'est pas une date";
    std::optional<QString> read(const QJsonValue& v) const;
    QJsonValue write(const QString& s) const { return s; }
};

// An ISO-8601 date-time, read in local time; written in local time with
// milliseconds and no zone designator.
struct LocalDateTime {
    using Type = QDateTime;
    static constexpr const char* expected = "n'est pas une date";
    std::optional<QDateTime> read(const QJsonValue& v) const;
    QJsonValue write(const QDateTime& when) const;
};

// Any value as a person reads it (json_text::plain): a text as itself, a
// number by its digits. For ids and texts a backend may send as numbers.
struct PlainText {
    using Type = QString;
    static constexpr const char* expected = "n'est pas un texte";
    std::optional<QString> read(const QJsonValue& v) const;
    QJsonValue write(const QString& s) const { return s; }
};

// An amount: a number, or a text holding one (decimal columns may come as texts).
struct Amount {
    using Type = double;
    static constexpr const char* expected = "n'est pas un montant";
    std::optional<double> read(const QJsonValue& v) const;
    QJsonValue write(double d) const { return d; }
};

// A count read as an amount, its integer part kept while it fits an int.
struct Count {
    using Type = int;
    static constexpr const char* expected = "n'est pas un nombre";
    std::optional<int> read(const QJsonValue& v) const;
    QJsonValue write(int i) const { return i; }
};

// An enumeration stored by its value's name; an unknown name reads as `fallback`.
template <class E> struct Enum {
    using Type = E;
    static constexpr const char* expected = "n'est pas un texte";
    std::optional<E> (*fromName)(const QString&);
    QString (*toName)(E);
    E fallback;
    std::optional<E> read(const QJsonValue& v) const {
        if (!v.isString())
            return std::nullopt;
        return fromName(v.toString()).value_or(fallback);
    }
    QJsonValue write(E e) const { return toName(e); }
};

template <class T>
concept JsonRecord = requires(const T& t, const QJsonObject& o) {
    { T::fromJson(o) } -> std::convertible_to<T>;
    { t.toJson() } -> std::convertible_to<QJsonObject>;
};

// A nested record, as an object.
template <JsonRecord T> struct Record {
    using Type = T;
    static constexpr const char* expected = "n'est pas un objet";
    std::optional<T> read(const QJsonValue& v) const {
        return v.isObject() ? std::optional<T>(T::fromJson(v.toObject())) : std::nullopt;
    }
    QJsonValue write(const T& t) const { return t.toJson(); }
};

// A list of records, as an array of objects.
template <JsonRecord T> struct RecordList {
    using Type = QList<T>;
    static constexpr const char* expected = "n'est pas une liste";
    std::optional<QList<T>> read(const QJsonValue& v) const {
        return v.isArray() ? std::optional(readList<T>(v.toArray(), "liste")) : std::nullopt;
    }
    QJsonValue write(const QList<T>& list) const { return writeList(list); }
};

// The codec a member type gets when the field names none.
template <class T> struct DefaultCodec;
template <> struct DefaultCodec<QString> { using type = Text; };
template <> struct DefaultCodec<double> { using type = Number; };
template <> struct DefaultCodec<int> { using type = Integer; };
template <> struct DefaultCodec<bool> { using type = Flag; };
template <> struct DefaultCodec<QJsonObject> { using type = Object; };
template <JsonRecord T> struct DefaultCodec<T> { using type = Record<T>; };
template <JsonRecord T> struct DefaultCodec<QList<T>> { using type = RecordList<T>; };

// ---- Fields and tables

// A key, or a path through nested objects: {u"client"_s, u"nom"_s}.
class Key {
public:
    Key(QString key) : m_path{std::move(key)} {}
    Key(std::initializer_list<QString> path) : m_path(path) {}
    const QList<QString>& path() const { return m_path; }
    QString text() const;

private:
    QList<QString> m_path;
};

enum class Mode { Strict, Lenient };

// Where a field is read: reports a fault with the record's name and the key.
struct Where {
    const char* record;
    const Key* key;
    [[noreturn]] void fail(const char* what) const;
};

template <class R> struct Field {
    Key key;
    // `value` is null when the key is absent or null.
    std::function<void(const QJsonValue* value, const Where& where, Mode mode, R& record)> read;
    std::function<std::optional<QJsonValue>(const R& record)> write; // none: not written
};

template <class T> struct OptionalOf : std::false_type {};
template <class T> struct OptionalOf<std::optional<T>> : std::true_type { using type = T; };

// Built by json::field(); becomes a Field<R> in a table.
template <class R, class M, class C> class FieldSpec {
    static constexpr bool kOptional = OptionalOf<M>::value;
    using T = typename C::Type;

public:
    FieldSpec(Key key, M R::*member, C codec) : m_key(std::move(key)), m_member(member), m_codec(codec) {}

    // The value an absent key reads as (instead of a FormatError).
    FieldSpec orDefault(T value) && {
        static_assert(!kOptional, "an optional member reads as none when absent");
        m_default = [value](const R&) { return value; };
        m_fixed = value;
        return std::move(*this);
    }
    // The value an absent key reads as, computed from the fields read before it.
    FieldSpec orElse(std::function<T(const R&)> compute) && {
        static_assert(!kOptional, "an optional member reads as none when absent");
        m_default = std::move(compute);
        return std::move(*this);
    }
    // Written only when it differs from the fixed default.
    FieldSpec omitDefault() && {
        m_omitDefault = true;
        return std::move(*this);
    }
    // A value of another kind reads as absent.
    FieldSpec lenient() && {
        m_lenient = true;
        return std::move(*this);
    }

    // A field of a base's member serves the records derived from it too.
    template <class D>
    requires std::derived_from<D, R>
    operator Field<D>() const {
        return {m_key,
                [member = m_member, codec = m_codec, fallback = m_default,
                 lenient = m_lenient](const QJsonValue* value, const Where& where, Mode mode, D& record) {
                    std::optional<T> read;
                    if (value) {
                        read = codec.read(*value);
                        if (!read && !lenient && mode == Mode::Strict)
                            where.fail(C::expected);
                    }
                    if (read)
                        record.*member = std::move(*read);
                    else if constexpr (kOptional)
                        record.*member = std::nullopt;
                    else if (fallback)
                        record.*member = fallback(record);
                    else
                        where.fail("manquant");
                },
                [member = m_member, codec = m_codec, fixed = m_fixed,
                 omit = m_omitDefault](const D& record) -> std::optional<QJsonValue> {
                    const M& v = record.*member;
                    // Only a plain field with a comparable default can be left out.
                    static_cast<void>(omit);
                    static_cast<void>(fixed);
                    if constexpr (kOptional) {
                        if (!v)
                            return std::nullopt;
                        return codec.write(*v);
                    } else {
                        if constexpr (std::equality_comparable<T>)
                            if (omit && fixed && v == *fixed)
                                return std::nullopt;
                        return codec.write(v);
                    }
                }};
    }

private:
    Key m_key;
    M R::*m_member;
    C m_codec;
    std::function<T(const R&)> m_default;
    std::optional<T> m_fixed;
    bool m_omitDefault = false;
    bool m_lenient = false;
};

template <class M> using BaseOf = std::conditional_t<OptionalOf<M>::value, typename OptionalOf<M>::type, M>;

// A field read and written with the member type's own codec.
template <class R, class M> auto field(Key key, M R::*member) {
    using C = typename DefaultCodec<BaseOf<M>>::type;
    return FieldSpec<R, M, C>(std::move(key), member, C{});
}

template <class R, class M, class C> auto field(Key key, M R::*member, C codec) {
    static_assert(std::is_same_v<BaseOf<M>, typename C::Type>, "the codec reads another type");
    return FieldSpec<R, M, C>(std::move(key), member, codec);
}

// An enumeration stored by its value's name, of which an unknown name and an
// absent key both read as the codec's fallback.
template <class R, class E> auto enumField(Key key, E R::*member, std::type_identity_t<Enum<E>> codec) {
    return field(std::move(key), member, codec).orDefault(codec.fallback);
}

namespace detail {
// The value at `path`, or null when it (or an object on the way) is absent or null.
const QJsonValue* find(const QJsonObject& object, const Key& key, const char* record, Mode mode,
                       QJsonValue& slot);
void insert(QJsonObject& object, const QList<QString>& path, qsizetype at, const QJsonValue& value);
} // namespace detail

template <class R> class Table {
public:
    Table(const char* record, std::initializer_list<Field<R>> fields, Mode mode = Mode::Strict)
        : m_record(record), m_fields(fields), m_mode(mode) {}

    R read(const QJsonObject& json) const {
        R record{};
        readInto(json, record);
        return record;
    }
    // Reads over a record built beforehand (a type without a default value).
    void readInto(const QJsonObject& json, R& record) const {
        QJsonValue slot;
        for (const Field<R>& f : m_fields)
            f.read(detail::find(json, f.key, m_record, m_mode, slot), Where{m_record, &f.key}, m_mode,
                   record);
    }
    // A stored text holding an array of these records (as parseList reads
    // it): flat records straight from the UTF-8 text, anything else, and any
    // fault, through QJsonDocument.
    QList<R> readStoredList(QByteArrayView utf8) const {
        if (std::optional<QList<R>> flat = readFlatList(utf8))
            return std::move(*flat);
        return parseList<R>(QString::fromUtf8(utf8), m_record);
    }
    QJsonObject write(const R& record) const {
        QJsonObject out;
        for (const Field<R>& f : m_fields)
            if (const std::optional<QJsonValue> v = f.write(record))
                detail::insert(out, f.key.path(), 0, *v);
        return out;
    }

private:
    std::optional<QList<R>> readFlatList(QByteArrayView utf8) const {
        for (const Field<R>& f : m_fields)
            if (f.key.path().size() != 1)
                return std::nullopt;
        FlatArrayReader reader(utf8);
        FlatObject object;
        QList<R> out;
        // One record per brace, flat records having no others (a text's own are few).
        out.reserve(std::count(utf8.begin(), utf8.end(), '{'));
        try {
            while (reader.next(object)) {
                R record{};
                for (const Field<R>& f : m_fields) {
                    const QJsonValue* value = nullptr;
                    for (const FlatMember& member : object) {
                        if (member.key == f.key.path().front()) {
                            if (!member.value.isNull())
                                value = &member.value;
                            break;
                        }
                    }
                    f.read(value, Where{m_record, &f.key}, m_mode, record);
                }
                out.append(std::move(record));
            }
        } catch (const std::exception&) {
            // A fault of the text further on is the one to report: the full read finds it.
            return std::nullopt;
        }
        if (!reader.readWhole())
            return std::nullopt;
        return out;
    }

    const char* m_record;
    QList<Field<R>> m_fields;
    Mode m_mode;
};

} // namespace json

// Fields keyed by their member's own name, in the order named, each read and
// written with its member type's codec and required unless the member is
// optional: TAVIK_FIELDS(Caisse, id, nom) stands for
// json::field(u"id"_s, &Caisse::id), json::field(u"nom"_s, &Caisse::nom).
// A field with another key, a codec or an option is written out in full.
#define TAVIK_FIELDS(Record, ...) __VA_OPT__(TAVIK_JSON_EXPAND(TAVIK_JSON_FIELDS(Record, __VA_ARGS__)))
#define TAVIK_JSON_FIELDS(Record, member, ...)                                                               \
    ::json::field(QStringLiteral(#member), &Record::member)                                                  \
        __VA_OPT__(, TAVIK_JSON_FIELDS_AGAIN TAVIK_JSON_PARENS(Record, __VA_ARGS__))
#define TAVIK_JSON_FIELDS_AGAIN() TAVIK_JSON_FIELDS
#define TAVIK_JSON_PARENS ()
// One rescan a member, for up to 64 of them (a longer list fails to build).
#define TAVIK_JSON_EXPAND(...)                                                                               \
    TAVIK_JSON_EXPAND3(TAVIK_JSON_EXPAND3(TAVIK_JSON_EXPAND3(TAVIK_JSON_EXPAND3(__VA_ARGS__))))
#define TAVIK_JSON_EXPAND3(...)                                                                              \
    TAVIK_JSON_EXPAND2(TAVIK_JSON_EXPAND2(TAVIK_JSON_EXPAND2(TAVIK_JSON_EXPAND2(__VA_ARGS__))))
#define TAVIK_JSON_EXPAND2(...)                                                                              \
    TAVIK_JSON_EXPAND1(TAVIK_JSON_EXPAND1(TAVIK_JSON_EXPAND1(TAVIK_JSON_EXPAND1(__VA_ARGS__))))
#define TAVIK_JSON_EXPAND1(...) __VA_ARGS__

// Defines Record::fromJson and Record::toJson through the record's field table,
// for a record that reads and writes nothing else (no semicolon after it):
//
//   TAVIK_JSON_IO(Caisse, kCaisse)
#define TAVIK_JSON_IO(Record, table)                                                                         \
    Record Record::fromJson(const QJsonObject& json) {                                                       \
        return table.read(json);                                                                             \
    }                                                                                                        \
    QJsonObject Record::toJson() const {                                                                     \
        return table.write(*this);                                                                           \
    }
