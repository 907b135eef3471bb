/*
 * Turns the backend's JSON into ledger records and the codes in them into display labels. Each
 * record type is read through a constant field table; a transaction then gets its `quand` from a
 * LocalTimes, which remembers the UTC offsets it has looked up so that the records of one answer
 * can share them. A text that is no date gives none, and a code outside the lists is shown as it
 * stands.
 */
#include "features/finance/finance_models.h"

#include "core/json/json_fields.h"

using json::field;
using namespace Qt::StringLiterals;

namespace {

const json::Table<FinanceSummary> kSummary{
    "FinanceSummary",
    {
        field(u"entrees"_s, &FinanceSummary::entrees, json::Number{}).orDefault(0.0),
        field(u"sorties"_s, &FinanceSummary::sorties, json::Number{}).orDefault(0.0),
        field(u"net"_s, &FinanceSummary::net, json::Number{}).orDefault(0.0),
    },
    json::Mode::Lenient};

const json::Table<FinanceTransaction> kTransaction{
    "FinanceTransaction",
    {
        field(u"id"_s, &FinanceTransaction::id, json::PlainText{}),
        TAVIK_FIELDS(FinanceTransaction, type, libelle, categorie),
        field(u"montant"_s, &FinanceTransaction::montant, json::Number{}).orDefault(0.0),
        TAVIK_FIELDS(FinanceTransaction, modePaiement, datePaiement, createdAt, notes),
    },
    json::Mode::Lenient};

constexpr qint64 kFinanceDayMsecs = 24 * 3600 * 1000;

// Codes are compared exactly and the first match wins: "mtn" gives "MTN Money", while "MTN"
// matches nothing and comes back as "MTN".
QString labelIn(const QList<finance::Choice>& table, const std::optional<QString>& code) {
    if (!code)
        return finance::kNone;
    for (const finance::Choice& choice : table)
        if (choice.code == *code)
            return choice.label;
    return *code;
}

} // namespace

// January steps back into the year before: {2024, 1} gives {2023, 12}.
FinancePeriod FinancePeriod::previous() const {
    return mois == 1 ? FinancePeriod{annee - 1, 12} : FinancePeriod{annee, mois - 1};
}

FinancePeriod FinancePeriod::next() const {
    return mois == 12 ? FinancePeriod{annee + 1, 1} : FinancePeriod{annee, mois + 1};
}

FinanceSummary FinanceSummary::fromJson(const QJsonObject& json) {
    return kSummary.read(json);
}

// Uses a LocalTimes of its own, so the offsets looked up here are lost with it; a caller with many
// records should pass a shared one.
FinanceTransaction FinanceTransaction::fromJson(const QJsonObject& json) {
    finance::LocalTimes times;
    return fromJson(json, times);
}

FinanceTransaction FinanceTransaction::fromJson(const QJsonObject& json, finance::LocalTimes& times) {
    FinanceTransaction t = kTransaction.read(json);
    // A payment date that is present but unreadable leaves the transaction
    // without a day: the creation date stands in only for a missing one.
    const std::optional<QString>& date = t.datePaiement ? t.datePaiement : t.createdAt;
    if (date)
        t.quand = times.read(*date);
    return t;
}

namespace finance {

const QList<Choice>& categories() {
    static const QList<Choice> table{
        {u"acompte"_s, u"Acompte"_s}, {u"solde"_s, u"Solde"_s},         {u"depense"_s, u"Dépense"_s},
        {u"salaire"_s, u"Salaire"_s}, {u"vente_pos"_s, u"Vente POS"_s}, {u"reservation"_s, u"Réservation"_s},
        {u"loyer"_s, u"Loyer"_s},     {u"materiel"_s, u"Matériel"_s},   {u"autre"_s, u"Autre"_s},
    };
    return table;
}

const QList<Choice>& modesPaiement() {
    static const QList<Choice> table{
        {u"wave"_s, u"Wave"_s},         {u"orange_money"_s, u"Orange Money"_s},
        {u"mtn"_s, u"MTN Money"_s},     {u"especes"_s, u"Espèces"_s},
        {u"virement"_s, u"Virement"_s}, {u"mobile_money"_s, u"Mobile Money"_s},
        {u"carte"_s, u"Carte"_s},       {u"cheque"_s, u"Chèque"_s},
    };
    return table;
}

QString categorieLabel(const std::optional<QString>& code) {
    return labelIn(categories(), code);
}

QString modeLabel(const std::optional<QString>& code) {
    return labelIn(modesPaiement(), code);
}

std::optional<QDateTime> LocalTimes::read(const QString& text) {
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    if (when.timeSpec() == Qt::LocalTime) // no zone: local time as written
        return when;
    const qint64 msecs = when.toMSecsSinceEpoch();
    // Integer division truncates toward zero, so instants before 1970 are rounded down by hand: -1
    // gives 0 / 86400000 - 1 = -1, the day that ends at the epoch, and -86400000, that day's first
    // instant, gives -1 as well.
    const qint64 day = msecs >= 0 ? msecs / kFinanceDayMsecs : (msecs + 1) / kFinanceDayMsecs - 1;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offsetOfDay(day, msecs));
}

// `msecs` must lie within `day`. The day's stored offset answers when there is one, otherwise the
// instant itself is looked up. In Paris on 31 March 2024 the two ends give 3600 and 7200, so none
// is stored and each time of that day is asked for separately.
int LocalTimes::offsetOfDay(qint64 day, qint64 msecs) {
    const auto offsetAt = [](qint64 at) {
        return QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc();
    };
    auto it = m_offsets.constFind(day);
    if (it == m_offsets.constEnd()) {
        // No zone changes its offset twice within a day: one offset at both
        // ends holds all day.
        const int first = offsetAt(day * kFinanceDayMsecs);
        const int last = offsetAt((day + 1) * kFinanceDayMsecs - 1);
        it = m_offsets.insert(day, first == last ? std::optional(first) : std::nullopt);
    }
    return *it ? **it : offsetAt(msecs);
}

} // namespace finance
