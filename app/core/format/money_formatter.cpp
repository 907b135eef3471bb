#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"

#include <QLocale>
#include <cmath>

namespace {

const QChar kGroupSeparator(0x202F);  // narrow no-break space
const QChar kSymbolSeparator(0x00A0); // no-break space

} // namespace

QString MoneyFormatter::format(double amount) const {
    QString number;
    if (std::isnan(amount)) {
        number = QStringLiteral("NaN");
    } else if (std::isinf(amount)) {
        number = amount < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    } else {
        // Half away from zero; an amount that rounds to 0 carries no sign.
        const double whole = std::round(std::fabs(amount));
        const QString digits = QString::number(whole, 'f', 0);
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                number += kGroupSeparator;
            number += digits[i];
        }
        if (amount < 0 && whole > 0)
            number.prepend(QLatin1Char('-'));
    }
    return number + kSymbolSeparator + m_symbol;
}

QString moneyAsStored(double amount, const QString& symbol) {
    const MoneyFormatter money(symbol);
    if (!std::isfinite(amount) || std::trunc(amount) == amount)
        return money.format(amount);
    // Its own decimals: the shortest that read back as the amount held, not the
    // digits its binary form adds past them (1234567.89 is no 1234567.8899999999).
    // Ten at most, as a stored quantity is shown: past that, a sum's remainder.
    QString decimals =
        QString::number(std::fabs(amount), 'f', QLocale::FloatingPointShortest).section(QLatin1Char('.'), 1);
    if (decimals.size() > 10) {
        decimals = QString::number(std::fabs(amount), 'f', 10).section(QLatin1Char('.'), 1);
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
    }
    if (decimals.isEmpty()) // closer to a whole amount than ten decimals tell
        return money.format(amount);
    const QString whole = money.format(std::trunc(std::fabs(amount)));
    const qsizetype end = whole.indexOf(kSymbolSeparator);
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    return sign + whole.left(end) + QLatin1Char(',') + decimals + whole.mid(end);
}

MoneyFormatter moneyFormatter(const QString& symbol) {
    return MoneyFormatter(symbol);
}

QString fcfa(double amount) {
    static const MoneyFormatter formatter(QStringLiteral("FCFA"));
    return formatter.format(amount);
}

QString fcfaAsStored(double amount) {
    return moneyAsStored(amount, QStringLiteral("FCFA"));
}
