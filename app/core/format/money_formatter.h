#pragma once

#include <QString>

// The one currency format: whole units, digits in groups of three separated by
// a narrow no-break space, then a no-break space and the caller's symbol
// ("FCFA", "F", or "" when the unit is printed apart). From 10^15 on, an
// amount is written as a power of ten, e.g. "1,8e308 FCFA", so that no amount
// is longer than a few characters.
class MoneyFormatter {
public:
    explicit MoneyFormatter(QString symbol) : m_symbol(std::move(symbol)) {}

    QString format(double amount) const;
    const QString& symbol() const { return m_symbol; }

private:
    QString m_symbol;
};

MoneyFormatter moneyFormatter(const QString& symbol);

// An amount in FCFA, the application's usual unit: "150 000 FCFA".
QString fcfa(double amount);
