/*
 * Shows the stored notifications and the actions on them, following notificationsProvider. The
 * constructor builds the bar, the menu and the list, then listens to the provider, and each value
 * goes through showList. Opening, reading all and clearing do not touch the list themselves: they
 * start a task on the notifier and leave the display to the provider. The push test is separate:
 * it awaits a request to the server, then reports the result or the error in a dialog.
 */
#include "features/notifications/screens/notifications_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/notifications/notification_model.h"
#include "features/notifications/notification_routes.h"
#include "features/notifications/screens/notif_tile.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kNotificationsOff = 0xe7f6;
constexpr char32_t kMoreVert = 0xe5d4;

} // namespace

NotificationsScreen::NotificationsScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<AppNotification>(std::make_unique<NotifTilePainter>())) {
    setObjectName(u"NotificationsScreen"_s);
    const ScreenFrame frame(this, u"Notifications"_s);
    AppBar* bar = frame.bar();
    m_toutLire = new QPushButton(u"Tout lire"_s, bar);
    m_toutLire->setObjectName(u"toutLire"_s);
    m_toutLire->setProperty("variant", u"text"_s);
    connect(m_toutLire, &QPushButton::clicked, this, &NotificationsScreen::_toutLire);
    bar->addAction(m_toutLire);

    m_menu = new QToolButton(bar);
    m_menu->setObjectName(u"menu"_s);
    m_menu->setFont(materialIconFont(24));
    m_menu->setText(materialIcon(kMoreVert));
    m_menu->setAccessibleName(u"Plus d'options"_s);
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setProperty("iconMenu", true); // the icon says it opens a menu
    // Parented to the button because setMenu does not take ownership.
    auto* menu = new QMenu(m_menu);
    menu->setObjectName(u"notificationsMenu"_s);
    menu->setStyleSheet(u"QMenu::item { min-height: 36px; }"_s); // 48 pixels with the item's padding
    QAction* test = menu->addAction(u"Tester la notification push"_s);
    test->setData(u"test"_s);
    QAction* clear = menu->addAction(u"Tout effacer"_s);
    clear->setData(u"clear"_s);
    // The returned task is dropped: the coroutine runs on by itself and turns request errors into
    // dialog text.
    connect(test, &QAction::triggered, this, [this] { _testerPush(); });
    connect(clear, &QAction::triggered, this, &NotificationsScreen::_toutEffacer);
    m_menu->setMenu(menu);
    bar->addAction(m_menu);

    m_list->setObjectName(u"notifications"_s);
    m_list->setRowGap(8);
    m_list->setPadding(QMargins(12, 12, 12, 24));
    m_list->setMaxRowWidth(760);
    m_list->model().setText([](const AppNotification& n) { return n.titre; });
    connect(m_list, &ListView::rowActivated, this, [this](int row) { _open(m_list->record(row)); });

    m_states = new AsyncStateView(m_list, this);
    m_states->setEmpty(kNotificationsOff, u"Aucune notification"_s,
                       u"Vos actions importantes apparaîtront ici."_s);
    // A list that cannot be read loads no better a second time: "Tout effacer" mends it.
    m_states->errorView()->retryButton()->hide();
    frame.column()->addWidget(m_states, 1);

    // The desktop's pull-to-refresh: the list as stored.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [] { providers().invalidate(notificationsProvider); });

    // Kept last: firing at once calls showList from within the constructor, and that needs both
    // m_list and m_states.
    providers().listen(notificationsProvider, this,
                       [this](const AsyncValue<QList<AppNotification>>& value) { showList(value); },
                       {.fireImmediately = true});
}

void NotificationsScreen::showList(const AsyncValue<QList<AppNotification>>& value) {
    // Errors get their own wording and return here, so that follow does not handle the same value
    // again.
    if (value.display() == AsyncDisplay::Error) {
        m_states->showError(erreurMessage(value.error()));
        return;
    }
    // The records go in before the view follows the value, so the list is already up to date when
    // it is shown. In other states the earlier records stay in the model.
    if (value.display() == AsyncDisplay::Data)
        m_list->model().setRecords(value.value());
    m_states->follow<QList<AppNotification>>(value,
                                             [](const QList<AppNotification>& l) { return l.isEmpty(); });
}

// Marking as read is started but not waited for, so the target page opens without delay and even
// if the marking fails.
void NotificationsScreen::_open(AppNotification notification) {
    std::shared_ptr<NotificationsNotifier> notifier = providers().read(notificationsProvider.notifier());
    // The lambda captures nothing on purpose. Parameters are copied into the coroutine and live
    // across its wait, while captures would go with the temporary lambda at the end of this
    // statement. The shared pointer keeps the notifier alive until then.
    [](std::shared_ptr<NotificationsNotifier> notifier, QString id) -> QCoro::Task<> {
        try {
            co_await notifier->marquerLu(std::move(id));
        } catch (...) {
            // The list shows its own failure.
        }
    }(notifier, notification.id);
    // A notification without a route is just marked read; one whose route does not parse ends the
    // same way.
    if (!notification.route)
        return;
    if (const auto target = notification_routes::parse(*notification.route))
        notification_routes::open(*target);
}

// Nobody awaits this task, so an exception ends in its empty catch. The notifier is passed as a
// parameter for the same reason as in _open.
void NotificationsScreen::_toutLire() {
    [](std::shared_ptr<NotificationsNotifier> notifier) -> QCoro::Task<> {
        try {
            co_await notifier->marquerToutLu();
        } catch (...) {
        }
    }(providers().read(notificationsProvider.notifier()));
}

// Works like _toutLire: started and left to run, with the notifier held by the coroutine.
void NotificationsScreen::_toutEffacer() {
    [](std::shared_ptr<NotificationsNotifier> notifier) -> QCoro::Task<> {
        try {
            co_await notifier->vider();
        } catch (...) {
        }
    }(providers().read(notificationsProvider.notifier()));
}

QString NotificationsScreen::pushTestText(const QJsonObject& answer) {
    const QJsonValue tokens = answer.value(u"deviceTokens"_s);
    // The count may come as a number or as text, and anything else counts as "0". The fixed format
    // avoids an exponent: 1000000 would otherwise read "1e+06".
    const QString devices = tokens.isDouble()   ? QString::number(tokens.toDouble(), 'f', 0)
                            : tokens.isString() ? tokens.toString()
                                                : u"0"_s;
    // Without a device the message cannot be that something was sent.
    const bool noDevice = !(devices.toDouble() > 0);
    QString text = noDevice ? u"Aucun appareil enregistré : rien n'a été envoyé."_s
                            : answer.value(u"message"_s).toString();
    text += u"\n\nFirebase serveur : "_s;
    // A missing or non-boolean field reads as false, and so as not configured.
    text += answer.value(u"firebaseReady"_s).toBool() ? u"configuré ✅"_s : u"NON configuré ❌"_s;
    text += u"\nAppareils enregistrés : "_s;
    text += devices;
    if (answer.value(u"ok"_s).toBool())
        text +=
            u"\n\nSi le push n'arrive pas, vérifie que les variables FIREBASE_* pointent vers « tavik-event »."_s;
    return text;
}

QCoro::Task<> NotificationsScreen::_testerPush() {
    // Taken before the first wait: the page can be destroyed while the request is under way, and
    // this pointer then becomes null.
    QPointer<NotificationsScreen> self(this);
    showSnackBar(u"Envoi du test en cours…"_s, SnackKind::Neutral, std::chrono::seconds(2), this);
    QString text;
    try {
        // Every test is a new one: a key of its own, never the key of an
        // earlier test whose answer was lost, whose answer it would be given.
        const QString path = u"/notifications/test"_s;
        const QString key = ApiClient::newIdempotencyKey();
        const QJsonValue answer =
            co_await apiClient().post(path, std::nullopt, ApiClient::kDefaultTimeout, key);
        // Thrown inside the try, so an answer of the wrong shape is reported in the dialog like a
        // failed request.
        if (!answer.isObject())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        text = pushTestText(answer.toObject());
    } catch (...) {
        // Only the text is made here, because C++ does not allow co_await inside a catch handler.
        // Success and failure then share the dialog below.
        text = u"Erreur : "_s +
               userMessage(std::current_exception(), {.refusal = FailureTexts::Refusal::TextForm});
    }
    Navigator* navigator = Navigator::instance();
    // No member may be used after the wait until this check has passed. It also gives up when the
    // page still exists but has left the navigator, so no dialog appears over another page.
    if (!self || !navigator || !navigator->contains(self))
        co_return;
    auto* dialog = new SheetScaffold(u"Test du push"_s);
    dialog->setObjectName(u"pushTestDialog"_s);
    QLabel* body = textLabel(text, TextStyle::BodyMuted, dialog);
    body->setObjectName(u"pushTestText"_s);
    dialog->column()->addWidget(body);
    QPushButton* ok = dialog->addAction(u"OK"_s, QString());
    ok->setObjectName(u"ok"_s);
    connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    // The page may be gone when this wait ends, so nothing after it uses the page.
    co_await dialog->openAsDialog();
}
