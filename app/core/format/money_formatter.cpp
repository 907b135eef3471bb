#include "core/format/money_formatter.h"

#include <cmath>

namespace {

const QChar kGroupSeparator(0x202F);  // narrow no-break space
const QChar kSymbolSeparator(0x00A0); // no-break space

// Amounts from here on are no real sum and doubles no longer hold their units
// exactly: they are written as a power of ten ("1,8e308"), a few characters
// long, rather than as hundreds of digits that would push any row out of view.
constexpr double kLargest = 1e15;

QString beyondDigits(double amount) {
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(amount))));
    double mantissa = std::fabs(amount) / std::pow(10.0, exponent);
    // Two significant digits; 9,96 rounds up to the next power.
    mantissa = std::round(mantissa * 10) / 10;
    if (mantissa >= 10) {
        mantissa /= 10;
        ++exponent;
    }
    QString digits = QString::number(mantissa, 'f', 1);
    if (digits.endsWith(QLatin1String(".0")))
        digits.chop(2);
    digits.replace(QLatin1Char('.'), QLatin1Char(','));
    return QString((amount < 0 ? QStringLiteral("-") : QString()) + digits + QLatin1Char('e') +
                   QString::number(exponent));
}

} // namespace

QString MoneyFormatter::format(double amount) const {
    QString number;
    if (std::isnan(amount)) {
        number = QStringLiteral("NaN");
    } else if (std::isinf(amount)) {
        number = amount < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    } else if (std::fabs(amount) >= kLargest) {
        number = beyondDigits(amount);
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

MoneyFormatter moneyFormatter(const QString& symbol) {
    return MoneyFormatter(symbol);
}

QString fcfa(double amount) {
    static const MoneyFormatter formatter(QStringLiteral("FCFA"));
    return formatter.format(amount);
}
