#pragma once

#include <QString>

// The one currency format: whole units, digits in groups of three separated by
// a narrow no-break space, then a no-break space and the caller's symbol
// ("FCFA", "F", or "" when the unit is printed apart). Every amount is
// written in its digits, never as a power of ten: the fields bound what may
// be typed, and a place short of room cuts the text it shows.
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
