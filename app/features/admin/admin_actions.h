#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace admin_actions {

// "Voir comme": asks for confirmation, gets an access token of the user from
// the backend, sets the administrator's tokens aside and starts the
// application again from its main screen in the user's session. Failures are
// shown in a red snack bar while `context` exists; nothing is thrown.
QCoro::Task<> impersonateUser(QWidget* context, QString userId, QString displayName);

// A confirmation dialog: "Annuler" (no) and `action` (yes) in the button
// variant given ("" filled accent, "danger", "success"). Anything but the
// action counts as no.
QCoro::Task<bool> confirm(QString title, QString text, QString action, QString variant);

} // namespace admin_actions
