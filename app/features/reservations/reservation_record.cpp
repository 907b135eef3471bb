/*
 * Reads reservation records for the list and holds the rules that screens and documents share
 * about them. A field table maps the JSON to ReservationRecord, and small lookup lists turn status
 * and type codes into labels, colours and icons. balance settles what is due or overpaid. The
 * deposit asked for in a quote travels as text: fromQuoteNotes writes it into the notes,
 * acompteDemande parses it back, and withAcompteDemande puts it in the record as a number for the
 * contract.
 */
#include "features/reservations/reservation_record.h"

#include "core/json/json_fields.h"

#include "core/format/money_formatter.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

using json::field;
using namespace Qt::StringLiterals;

namespace {

// The defaults repeat the initial values in the struct, so an empty object reads as a default
// ReservationRecord; change both together. Entries without a default fill optionals, which stay
// empty.
const json::Table<ReservationRecord> kReservation{
    "ReservationRecord",
    {
        field(u"id"_s, &ReservationRecord::id, json::PlainText{}).orDefault(QString()),
        field(u"reference"_s, &ReservationRecord::reference, json::PlainText{})
            .orDefault(reservation_record::kNone),
        field(u"statut"_s, &ReservationRecord::statut, json::PlainText{}).orDefault(u"OPTION"_s),
        field(u"typeEvenement"_s, &ReservationRecord::typeEvenement, json::PlainText{}).orDefault(QString()),
        field(u"nomEvenement"_s, &ReservationRecord::nomEvenement, json::PlainText{})
            .orDefault(reservation_record::kNone),
        field({u"client"_s, u"nom"_s}, &ReservationRecord::clientNom, json::PlainText{})
            .orDefault(reservation_record::kNone),
        field({u"espace"_s, u"nom"_s}, &ReservationRecord::espaceNom, json::PlainText{})
            .orDefault(reservation_record::kNone),
        field({u"espace"_s, u"id"_s}, &ReservationRecord::espaceId, json::PlainText{}),
        field(u"dateDebut"_s, &ReservationRecord::dateDebut, json::LocalDateTime{}),
        field(u"dateFin"_s, &ReservationRecord::dateFin, json::LocalDateTime{}),
        field(u"nbInvites"_s, &ReservationRecord::nbInvites, json::Count{}).orDefault(0),
        field(u"montantTotal"_s, &ReservationRecord::montantTotal, json::Amount{}).orDefault(0.0),
        field({u"_count"_s, u"badges"_s}, &ReservationRecord::badges, json::Count{}).orDefault(0),
        field(u"_pending"_s, &ReservationRecord::pending).orDefault(false),
    },
    json::Mode::Lenient};

constexpr char32_t kEventIcon = 0xe878; // the generic event icon

} // namespace

TAVIK_JSON_IO(ReservationRecord, kReservation)

namespace reservation_record {

// Codes are compared exactly, case included. The colour is returned as a pointer to a palette
// member, so the caller applies it to whichever palette is in use.
StatutStyle statutStyle(const QString& statut) {
    if (statut == QLatin1String("OPTION"))
        return {QStringLiteral("Option"), &AppColorsData::warning};
    if (statut == QLatin1String("CONFIRME"))
        return {QStringLiteral("Confirmé"), &AppColorsData::success};
    if (statut == QLatin1String("TERMINE"))
        return {QStringLiteral("Terminé"), &AppColorsData::textMuted};
    if (statut == QLatin1String("ANNULE"))
        return {QStringLiteral("Annulé"), &AppColorsData::error};
    return {statut, &AppColorsData::textMuted};
}

// The codes must match those of statutStyle; the labels differ because the chips are mostly in the
// feminine plural.
const QList<StatutFilter>& statutFilters() {
    static const QList<StatutFilter> filters{
        {std::nullopt, QStringLiteral("Toutes")},
        {QStringLiteral("OPTION"), QStringLiteral("Option")},
        {QStringLiteral("CONFIRME"), QStringLiteral("Confirmées")},
        {QStringLiteral("TERMINE"), QStringLiteral("Terminées")},
        {QStringLiteral("ANNULE"), QStringLiteral("Annulées")},
    };
    return filters;
}

const QList<TypeEvenement>& typesEvenement() {
    static const QList<TypeEvenement> types{
        {QStringLiteral("mariage"), QStringLiteral("Mariage"), 0xe87d},
        {QStringLiteral("anniversaire"), QStringLiteral("Anniversaire"), 0xe7e9},
        {QStringLiteral("corporate"), QStringLiteral("Corporate"), 0xe0af},
        {QStringLiteral("conference"), QStringLiteral("Conférence"), 0xeb4f},
        {QStringLiteral("bapteme"), QStringLiteral("Baptême"), 0xeb41},
        {QStringLiteral("deuil"), QStringLiteral("Deuil"), 0xe811},
        {QStringLiteral("autre"), QStringLiteral("Autre"), kEventIcon},
    };
    return types;
}

// A plain search by exact key, so an empty or unknown key ends at the generic icon, the same one
// that autre has.
char32_t typeIcon(const QString& key) {
    for (const TypeEvenement& type : typesEvenement())
        if (type.key == key)
            return type.icon;
    return kEventIcon;
}

QString typeLabel(const QString& key) {
    for (const TypeEvenement& type : typesEvenement())
        if (type.key == key)
            return type.label;
    return key;
}

// Prints the date in the zone it already carries, without converting it; the records read above
// hold local times.
QString formatDay(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when, QStringLiteral("dd MMM yyyy"));
}

namespace {
// Both written and searched for: if this wording changes, notes already saved under the old one no
// longer yield their deposit.
const QString kFromQuote = u"Créé depuis le devis "_s;
} // namespace

Balance balance(double total, double paid) {
    // Amounts are shown in whole FCFA: compared as shown, a fraction paid
    // beyond the total is no amount owed back.
    const double left = std::round(total) - std::round(paid);
    // With 1000 to pay and 1000.4 paid, both round to 1000 and neither side owes anything. With
    // 1200 paid, left is -200 and over becomes 200.
    return left >= 0 ? Balance{left, 0} : Balance{0, -left};
}

// The pattern in acompteDemande expects this caption and an amount ending in FCFA, so the two must
// change together.
QString acompteDemandeNote(double amount) {
    return u"Acompte demandé : "_s + fcfa(amount);
}

QString fromQuoteNotes(const QString& reference, double asked) {
    QString notes = kFromQuote + reference;
    // A deposit of zero or less is left out, and acompteDemande then finds none.
    if (asked > 0)
        notes += u" · "_s + acompteDemandeNote(asked);
    return notes;
}

std::optional<double> acompteDemande(const QJsonObject& record) {
    // Only the line the conversion wrote counts: notes typed by hand may name
    // any amount. The amount as the money format writes it: digits grouped
    // by spaces of any kind.
    const QString notes = record.value(u"notes"_s).toString();
    if (!notes.startsWith(kFromQuote))
        return std::nullopt;
    // The Unicode option makes \s match no-break spaces too, which French number grouping uses.
    // The $ requires the amount to end the line, so a line with words added after it gives no
    // deposit.
    static const QRegularExpression note(u" · Acompte demandé : ([0-9][0-9\\s]*)FCFA$"_s,
                                         QRegularExpression::UseUnicodePropertiesOption);
    // Cut to the first line, so that text typed below it neither hides the deposit nor supplies
    // another.
    const QRegularExpressionMatch found = note.match(notes.section(u'\n', 0, 0));
    if (!found.hasMatch())
        return std::nullopt;
    QString digits = found.captured(1);
    // The captured text 533 111 becomes 533111, since toLongLong does not accept spaces between
    // digits.
    digits.removeIf([](QChar c) { return c.isSpace(); });
    bool ok = false;
    const qint64 amount = digits.toLongLong(&ok);
    // Too many digits for a qint64 clear ok and count as no deposit, not as zero.
    return ok ? std::optional<double>(double(amount)) : std::nullopt;
}

QJsonObject withAcompteDemande(QJsonObject record) {
    // A value already in the record wins over the notes, so calling this twice changes nothing
    // more. The record is a copy, and the caller's own stays as it was.
    if (!record.contains(u"acompteDemande"_s))
        if (const std::optional<double> asked = acompteDemande(record))
            record.insert(u"acompteDemande"_s, *asked);
    return record;
}

} // namespace reservation_record
