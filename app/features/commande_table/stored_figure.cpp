/*
 * Takes a JSON figure into a text field and back without altering it. show fills the field and
 * leaves two dynamic properties on it, the JSON value and the text then displayed; held compares
 * the field's present text with the second to choose between returning the first and reading what
 * was typed. figure is the reader of numbers behind both show and fcfaText.
 */
#include "features/commande_table/stored_figure.h"

#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"
#include "core/json/json_text.h"
#include "ui/kit/inputs.h"

#include <QLineEdit>
#include <QVariant>

#include <cmath>

using namespace Qt::StringLiterals;

namespace stored {

namespace {

constexpr char kValue[] = "storedValue";
constexpr char kText[] = "storedText";

bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

} // namespace

std::optional<double> figure(const QJsonValue& value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble()) : std::nullopt;
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(number))
        return number;
    // Grouped as a person writes it ("1 500"), read as a typed figure is.
    const std::optional<qint64> whole = readWhole(value.toString(), {}).value;
    return whole ? std::optional<double>(double(*whole)) : std::nullopt;
}

void show(QLineEdit* edit, const QJsonValue& value) {
    if (absent(value)) {
        // Nothing stored: the field reads as typed, blank meaning what its form says.
        edit->setProperty(kValue, QVariant());
        edit->clear();
        return;
    }
    if (const std::optional<double> number = figure(value)) {
        // A text the field reads as it is ("1 500") shows so; else the figure's digits.
        const ReadingValidator* rule = readingValidatorOf(edit);
        const QString text = value.toString().trimmed();
        const std::optional<qint64> read = readWhole(text, {}).value;
        // A stored "1 500" reads as 1500 both ways and keeps its space if the field's rule accepts
        // it; a JSON 1500 is no string and goes through quantityText.
        const bool readable =
            value.isString() && rule && rule->refusalOf(text).isEmpty() && read && double(*read) == *number;
        showStored(edit, *number, readable ? text : quantityText(*number));
    } else {
        edit->setText(json_text::plain(value));
    }
    edit->setProperty(kValue, QVariant::fromValue(value));
    // Read back from the field, so that held compares with what it really contains.
    edit->setProperty(kText, edit->text());
}

QJsonValue loaded(const QLineEdit* edit, const QJsonValue& fallback) {
    const QVariant value = edit->property(kValue);
    return value.isValid() ? value.value<QJsonValue>() : fallback;
}

std::optional<QJsonValue> held(const QLineEdit* edit, const QJsonValue& blank) {
    const QVariant value = edit->property(kValue);
    // Validity comes first: showing an absent value drops kValue but leaves an older kText behind.
    if (value.isValid() && edit->text() == edit->property(kText).toString())
        return value.value<QJsonValue>();
    if (edit->text().trimmed().isEmpty())
        return blank;
    const std::optional<qint64> typed = amountIn(edit).value;
    return typed ? std::optional<QJsonValue>(QJsonValue(*typed)) : std::nullopt;
}

QString fcfaText(const QJsonValue& value) {
    const std::optional<double> number = figure(value);
    if (!number)
        return absent(value) ? fcfa(0) : json_text::plain(value);
    return fcfaAsStored(*number);
}

} // namespace stored
