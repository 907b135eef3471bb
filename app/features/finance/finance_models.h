#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <compare>
#include <optional>

// One month of the ledger: the key of the month reads.
struct FinancePeriod {
    int annee = 0;
    int mois = 0; // 1 to 12

    auto operator<=>(const FinancePeriod&) const = default;
    bool operator==(const FinancePeriod&) const = default;

    // The month before / after, across the year's ends.
    FinancePeriod previous() const;
    FinancePeriod next() const;
    static FinancePeriod of(const QDate& date) { return {date.year(), date.month()}; }
};

// A month's totals as the backend computes them ("/event/finance/summary").
// A missing value, or one that is not a number, reads as 0.
struct FinanceSummary {
    double entrees = 0;
    double sorties = 0;
    double net = 0;

    static FinanceSummary fromJson(const QJsonObject& json);
    bool operator==(const FinanceSummary&) const = default;
};

namespace finance {
class LocalTimes;
}

// One transaction of the ledger ("/event/finance/transactions"). What the
// backend sends is read leniently: a key that is absent, or holds a value of
// another kind, reads as none.
struct FinanceTransaction {
    std::optional<QString> id; // a text or a number, as text
    std::optional<QString> type;
    std::optional<QString> libelle;
    std::optional<QString> categorie;
    double montant = 0; // written without sign: `type` tells income from expense
    std::optional<QString> modePaiement;
    std::optional<QString> datePaiement;
    std::optional<QString> createdAt;
    std::optional<QString> notes;
    // "datePaiement" (else "createdAt") in local time; none when neither reads as ISO-8601.
    std::optional<QDateTime> quand;

    static FinanceTransaction fromJson(const QJsonObject& json);
    // The same, its date read by `times`, shared by the records of one answer.
    static FinanceTransaction fromJson(const QJsonObject& json, finance::LocalTimes& times);
    bool operator==(const FinanceTransaction&) const = default;

    // An income unless "type" says otherwise: a missing type counts as one.
    bool isIncome() const { return !type || *type == QLatin1String("ENTREE"); }
};

namespace finance {

inline const QString kNone = QStringLiteral("—");
inline const QString kEntree = QStringLiteral("ENTREE");
inline const QString kSortie = QStringLiteral("SORTIE");

// A code and its label.
struct Choice {
    QString code;
    QString label;
};
// Every category and payment mode the ledger holds, also those written by the
// till and the reservations.
const QList<Choice>& categories();
const QList<Choice>& modesPaiement();
// The label of a code; the code itself when unknown; "—" when none.
QString categorieLabel(const std::optional<QString>& code);
QString modeLabel(const std::optional<QString>& code);

// Reads ISO-8601 date-times in local time; none when a text does not read as
// one. A time given with its zone comes at the local offset from UTC of its
// instant (local wall time, the offset held with it), which the system is
// asked for once per UTC day: asking it for each of thousands of records
// costs more than the rest of reading them.
class LocalTimes {
public:
    std::optional<QDateTime> read(const QString& text);

private:
    int offsetOfDay(qint64 day, qint64 msecs);
    // By UTC day: the local offset in seconds; none when it changes that day.
    QHash<qint64, std::optional<int>> m_offsets;
};

} // namespace finance
