#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

class QLineEdit;

// A record's figure on a form (a price, a fee, a threshold): shown as it is
// stored and sent back as it was while its field still shows it, so that a
// form saved unchanged changes nothing; what the user types is read by the
// field's rule (inputs.h).
namespace stored {

// The number a stored value holds: a JSON number, or a text written as a
// number ("750.5", "-500") or grouped as it is typed ("1 500"); none else.
std::optional<double> figure(const QJsonValue& value);

// Shows `value` in `edit`, a field of a rule (an amount, a whole number): a
// number with its own decimals, a text that holds none as it is, so that its
// field says why it is refused. An absent or null value shows blank, and
// the field then holds what is typed alone.
void show(QLineEdit* edit, const QJsonValue& value);

// The stored value `edit` was given, `fallback` when none: what a hidden
// field keeps.
QJsonValue loaded(const QLineEdit* edit, const QJsonValue& fallback);

// What `edit` holds to be sent: the stored value as it was while the field
// shows it, else the whole number typed; `blank` when empty; none while
// refused.
std::optional<QJsonValue> held(const QLineEdit* edit, const QJsonValue& blank);

// A stored amount as a row shows it: "2 500 FCFA", with its own decimals
// when it has some ("2 500,5 FCFA"), or its text as stored.
QString fcfaText(const QJsonValue& value);

} // namespace stored
