/*
 * Asks for a yes or no in a sheet dialog and, on yes, moves the running application into another
 * user's session. The public coroutine awaits the dialog first, then the session switch, which
 * asks the backend for a token, starts the impersonation, tells the write queue and replaces the
 * pages. Errors of the switch are thrown up to that coroutine, which turns them into a message.
 */
#include "features/admin/admin_actions.h"

#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "features/admin/admin_api.h"
#include "features/admin/screens/admin_ui.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace admin_actions {

// The two buttons close the dialog with false or true, and that value comes back through
// openAsDialog(). A dialog closed without a value gives an invalid QVariant, which toBool() reads
// as false.
QCoro::Task<bool> confirm(QString title, QString text, QString action, QString variant) {
    auto* dialog = new SheetScaffold(title);
    dialog->setObjectName(u"confirmation"_s);
    dialog->column()->addWidget(textLabel(text, TextStyle::BodyMedium));
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* ok = dialog->addAction(action, variant);
    ok->setObjectName(u"confirmer"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    co_return answer.toBool();
}

namespace {

QCoro::Task<> switchSession(QString userId, QString displayName) {
    AdminApi api = providers().read(adminApiProvider);
    QJsonObject answer;
    try {
        answer = co_await api.impersonate(userId);
    } catch (const ApiException& e) {
        // The account is gone or out of reach for good: what was written while
        // viewing it can no longer go, and its waiting writes say why.
        if (e.statusCode() == 403 || e.statusCode() == 404)
            offline_queue::viewRefused(providers(), userId, userMessage(std::current_exception()));
        // Rethrown after the queue is told, so that the switch stops here and impersonateUser()
        // shows the failure.
        throw;
    }
    const QJsonValue token = answer.value(u"accessToken"_s);
    // Checked before start(), so an answer without a string token leaves the current session as it
    // was.
    if (!token.isString())
        throw std::runtime_error("Exception: Jeton d'impersonation manquant.");
    QString name = admin_ui::text(answer.value(u"target"_s).toObject().value(u"name"_s));
    if (name.isEmpty())
        name = displayName;
    const QString accessToken = token.toString();
    // The order matters: the impersonation must have started before the queue is told and before
    // the main page is built, or that page would load in the administrator's session.
    co_await ImpersonationNotifier::instance().start(accessToken, name, userId);
    pending_queue::viewStarted(userId);
    if (navigatorKey())
        routes::replaceAll(route::main);
}

} // namespace

QCoro::Task<> impersonateUser(QWidget* context, QString userId, QString displayName) {
    // The widget may be destroyed during either wait; the QPointer then becomes null instead of
    // dangling.
    QPointer<QWidget> page(context);
    // Arguments built before the await: GCC 12 mishandles temporaries in an awaited call.
    const QString title = u"Voir comme cet utilisateur ?"_s;
    const QString text =
        u"Vous basculez dans la session de "_s + isolated(displayName) +
        u" pendant 1 h (lecture de ce qu'il voit). Un bandeau rouge permet de revenir à tout "
        "moment."_s;
    const bool yes = co_await confirm(title, text, u"Continuer"_s, QString());
    if (!yes)
        co_return;
    try {
        co_await switchSession(userId, displayName);
    } catch (...) {
        admin_ui::showFailure(page, std::current_exception());
    }
}

} // namespace admin_actions
