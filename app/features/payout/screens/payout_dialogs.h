#pragma once

#include <QCoroTask>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <optional>

// What a payout dialog asks: a question, an optional text field, and its confirming button.
struct PayoutQuestion {
    QString title;
    QString text;
    QString confirm = QStringLiteral("Confirmer");
    QString fieldLabel = {}; // empty: no field
    QString fieldText = {};
    bool numeric = false;        // an amount in FCFA above 0, answered as plain digits ("25000")
    QString confirmVariant = {}; // "" filled in the accent, "success", "danger"
};

namespace payout_dialogs {
// None when cancelled or dismissed; else the field's text trimmed (empty without a field),
// or an amount field's plain digits.
QCoro::Task<std::optional<QString>> ask(PayoutQuestion question);
// "dd/MM/yyyy" (or with `withTime` "dd/MM/yyyy · HH:mm") as written in an ISO-8601
// text, without conversion to local time; empty when it does not parse.
QString writtenDate(const QString& iso, bool withTime);
// A failure's text form: a refusal reads "ApiException(<status>): <message>".
QString failureText(std::exception_ptr error);
// "<word> : " and failureText(), as failureLine() words it (a write whose outcome
// is unknown is said so, never as failed).
QString failureLine(const QString& word, std::exception_ptr error);
// Whether the backend refused (a 4xx answer): the state shown may have moved on meanwhile (settled by
// another administrator), so the screen reads it again.
bool refusedByBackend(std::exception_ptr error);
// A receiving method as every payout screen names it ("ORANGE_MONEY" -> "Orange Money");
// a method it does not know as sent.
QString methodLabel(const QString& method);
// The receiving methods, in the order they are offered.
QList<QLatin1StringView> methods();
} // namespace payout_dialogs
