/*
 * Shows the organisation's booking links as painted cards and handles creating, sharing and
 * disabling them, with ways to the occupation and deposit screens. Cards come from
 * bookingLinksProvider through a binding, and show() turns the value into an error view, an empty
 * view or rows. Creating and disabling never edit the list: they invalidate the provider and the
 * binding brings the new rows. The painter and activated() share the part names "partager" and
 * "desactiver", so a rename must be made in both. The form and the confirmation are awaited, so
 * the screen may be gone when the code resumes and is watched by a QPointer.
 */
#include "features/reservations/online/screens/booking_link_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/modules/features_providers.h"
#include "core/notifications/notification_model.h"
#include "features/reservations/online/booking_link.h"
#include "features/reservations/online/booking_link_providers.h"
#include "features/reservations/online/booking_links_api.h"
#include "features/reservations/online/screens/booking_link_form_screen.h"
#include "features/reservations/online/screens/booking_qr_sheet.h"
#include "features/reservations/online/screens/deposits_screen.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "features/reservations/online/screens/online_icons.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One link: a stripe in the status colour, the space and its badge, the
// counters and the mode, and for an active link "Partager" and disable.
class LinkCardPainter : public RowPainter<QJsonObject> {
public:
    // Adds up the vertical layout that paint() draws: 14 above, the title line, 8, the 20 px
    // counter row, 12, the 36 px buttons, 14 below. With a title line of 24 px that makes 128. No
    // record is passed in, so an inactive link gets the same height with an empty button row. A
    // height changed here needs the same change in paint().
    QSize size(const QFont& font) const override {
        const int line = QFontMetrics(RowCanvas::font(font, 15, QFont::Bold)).height();
        return {300, 14 + std::max(line, 24) + 8 + 20 + 12 + 36 + 14};
    }

    void paint(RowCanvas& canvas, const QJsonObject& link) const override {
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        const QString status = booking_link::status(link);
        const QColor colour = booking_link::statusColor(status, c);
        canvas.panel(card, 14, c.card,
                     canvas.state().focused   ? c.gold
                     : canvas.state().hovered ? withAlpha(c.gold, 0.5)
                                              : c.border);
        canvas.panel(QRectF(card.left(), card.top() + 10, 3, card.height() - 20), 1.5, colour);
        const QFont base = canvas.view().font();
        const QFont name = RowCanvas::font(base, 15, QFont::Bold);
        const QFont badge = RowCanvas::font(base, 11, QFont::Bold);
        const QFont small = RowCanvas::font(base, 12, QFont::Normal);
        const QRect inner = card.adjusted(16, 14, -14, -14);
        // Must stay the same measure as in size(), or the button row would run past the card's
        // padding or leave a gap. The minimum of 24 leaves room for the 22 px badge even with a
        // small font.
        const int line = std::max(QFontMetrics(name).height(), 24);

        const QString label = booking_link::statusLabel(status);
        // The badge takes its label plus 20 px, but at most half the inner width, so that the name
        // keeps some room. On a 300 px card the inner width is 300 - 16 - 14 = 270: a 60 px label
        // gives an 80 px badge, and a 150 px label stops at 135.
        const int badgeWidth = std::min(inner.width() / 2, RowCanvas::textWidth(badge, label) + 20);
        // QRect::right() is left + width - 1, hence the + 1 that puts the badge's last pixel on
        // the inner edge.
        const QRect pill(inner.right() + 1 - badgeWidth, inner.top() + (line - 22) / 2, badgeWidth, 22);
        canvas.panel(pill, 11, withAlpha(colour, 0.12), withAlpha(colour, 0.4));
        canvas.text("statut", pill.adjusted(8, 0, -8, 0), label, badge, colour, Qt::AlignCenter);
        // The name ends 10 px before the badge, which is why the badge is measured first.
        canvas.text("espaceNom", QRect(inner.left(), inner.top(), pill.left() - 10 - inner.left(), line),
                    booking_link::cardName(link), name, c.textPrimary);

        int y = inner.top() + line + 8;
        int x = inner.left();
        canvas.icon("", QRect(x, y + 2, 16, 16), online_icons::visibility, 15, c.textMuted);
        x += 20;
        const QRect views = canvas.text("vues", QRect(x, y, inner.width() / 3, 20),
                                        booking_link::viewsText(link), small, c.textMuted);
        // Continues 14 px after the rectangle that text() returned for the views.
        x = views.right() + 14;
        canvas.icon("", QRect(x, y + 2, 16, 16), online_icons::eventAvailable, 15, c.textMuted);
        x += 20;
        canvas.text("reservations", QRect(x, y, inner.width() / 3, 20), booking_link::bookingsText(link),
                    small, c.textMuted);
        canvas.text("mode", QRect(inner.right() - inner.width() / 4, y, inner.width() / 4, 20),
                    booking_link::modeLabel(link), small, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);

        // Same test as in activated(): a link that isn't active gets no buttons, and a click on
        // its card does nothing.
        if (!booking_link::isActive(link))
            return;
        y += 20 + 12;
        // The disable button is 40 px wide and ends on the inner edge; sharing takes the rest less
        // an 8 px gap. With an inner rectangle running from 16 to 285, disable starts at 246 and
        // share is 246 - 8 - 16 = 222 px wide.
        const QRect disable(inner.right() - 39, y, 40, 36);
        const QRect share(inner.left(), y, disable.left() - 8 - inner.left(), 36);
        canvas.panel(share, 10, Qt::transparent, c.gold);
        const QFont button = RowCanvas::font(base, 13, QFont::DemiBold);
        const QString text = u"Partager"_s;
        // Icon and text are centred as one block: 18 px of icon and 8 px of gap make the 26. A 60
        // px text gives a block of 86 px that starts 43 px left of the button's centre.
        const int w = RowCanvas::textWidth(button, text) + 26;
        const QRect content(share.center().x() - w / 2, y, w, 36);
        canvas.icon("", QRect(content.left(), y + 9, 18, 18), online_icons::share, 17, c.gold);
        canvas.text("partager", content.adjusted(26, 0, 0, 0), text, button, c.gold);
        canvas.panel(disable, 10, Qt::transparent, c.border);
        canvas.icon("desactiver", disable, online_icons::linkOff, 19, c.error);
    }
};

// The list's view when there is no link yet.
class _EmptyState : public QWidget {
public:
    // The action is handed in as a callback, so this view needs to know nothing of the screen. The
    // stretches above and below keep the block in the middle.
    explicit _EmptyState(std::function<void()> onCreate) {
        auto* column = new QVBoxLayout(this);
        column->addStretch();
        column->addWidget(new IconLabel(online_icons::addLink, 56, &AppColorsData::textMuted, this), 0,
                          Qt::AlignHCenter);
        column->addSpacing(14);
        QLabel* title = textLabel(u"Aucun lien de réservation"_s, TextStyle::TitleMedium);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        column->addSpacing(6);
        QLabel* hint = textLabel(u"Générez un lien, envoyez-le par WhatsApp : vos clients réservent en ligne "
                                 "et la demande arrive dans vos réservations."_s,
                                 TextStyle::BodyMuted);
        hint->setAlignment(Qt::AlignCenter);
        hint->setContentsMargins(40, 0, 40, 0);
        column->addWidget(hint);
        column->addSpacing(18);
        auto* create =
            new QPushButton(materialQIcon(online_icons::addLink, Qt::white, 18), u"Créer un lien"_s);
        create->setObjectName(u"creerLien"_s);
        connect(create, &QPushButton::clicked, this, std::move(onCreate));
        column->addWidget(create, 0, Qt::AlignHCenter);
        column->addStretch();
    }
};

// A failed read: "Session expirée" for a refused session, else "Erreur de chargement".
QString loadFailureText(std::exception_ptr error) {
    // The error's type is found by throwing it again. std::rethrow_exception must not get a null
    // pointer, so a null error skips it and takes the general text, as do an ApiException with a
    // code other than 401 and any other exception.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException& e) {
        if (e.statusCode() == 401)
            return u"Session expirée"_s;
    } catch (...) {
    }
    return u"Erreur de chargement"_s;
}

// Returns the button so that the caller can connect it, or keep it as with m_deposits, whose
// visibility changes later.
QToolButton* barIcon(char32_t icon, const QString& tip, const QString& objectName, AppBar* bar) {
    QToolButton* button = iconToolButton(icon, tip, objectName, bar);
    bar->addAction(button);
    return button;
}

} // namespace

// Members are initialised in the order the class declares them: m_list comes before m_states, so
// it is already built when m_states wraps it. Swapping the declarations would pass on an unset
// pointer. In the body the two bindings come last, since their callbacks use m_deposits, m_list
// and m_states.
BookingLinkScreen::BookingLinkScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<QJsonObject>(std::make_unique<LinkCardPainter>())),
      m_states(new AsyncStateView(m_list, this)) {
    setWindowTitle(u"Liens de réservation"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(u"Liens de réservation"_s, this);
    QToolButton* occupation =
        barIcon(online_icons::checklist, u"Contrôle d'occupation"_s, u"occupation"_s, bar);
    m_deposits = barIcon(online_icons::savings, u"Séquestres d'acompte"_s, u"sequestres"_s, bar);
    connect(occupation, &QToolButton::clicked, this, [] {
        if (Navigator* nav = Navigator::instance())
            nav->push(new OccupationScreen);
    });
    connect(m_deposits, &QToolButton::clicked, this, [] {
        if (Navigator* nav = Navigator::instance())
            nav->push(new DepositsScreen);
    });
    layout->addWidget(bar);

    // The error view belongs to m_states and is only adapted here. Its retry ends in refresh(),
    // like the keyboard shortcut.
    ErrorView* error = m_states->errorView();
    error->setIcon(online_icons::wifiOff);
    setStyleProperty(error->retryButton(), "variant", u"outlined"_s);
    error->retryButton()->setIcon(materialQIcon(online_icons::refresh, AppColors::gold(), 18));
    connect(m_states, &AsyncStateView::retry, this, &BookingLinkScreen::refresh);
    m_states->setEmptyWidget(new _EmptyState([this] { _openForm(); }));

    m_list->setObjectName(u"liens"_s);
    m_list->setRowGap(12);
    m_list->setPadding(QMargins(16, 12, 16, 96)); // the last card clears the floating button
    m_list->setMaxRowWidth(760);
    m_list->model().setText([](const QJsonObject& link) { return booking_link::cardName(link); });
    // The cards hold no real buttons: a click arrives as the activation of a row, and activated()
    // works out which painted part was hit.
    connect(m_list, &ListView::rowActivated, this, &BookingLinkScreen::activated);
    layout->addWidget(m_states, 1);

    // A child of the screen but not in its layout, so it lies over the list and takes no room from
    // it.
    auto* fab = new FloatingButton(online_icons::addLink, u"Nouveau lien"_s, u"nouveauLien"_s, this);
    connect(fab, &QPushButton::clicked, this, [this] { _openForm(); });
    // The desktop's pull-to-refresh.
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this,
            &BookingLinkScreen::refresh);

    // The button follows the feature map as it changes, without the screen being reopened.
    m_features.bind(this, featuresProvider, [this](const AsyncValue<FeatureMap>& features) {
        m_deposits->setVisible(
            feature_flags::featureOn(feature_flags::loaded(features), u"encaissementAvance"_s));
    });
    m_links.bind(this, bookingLinksProvider, [this](const AsyncValue<QList<QJsonObject>>& v) { show(v); });
}

// Called by the m_links binding. An error returns before follow(), so the text chosen by
// loadFailureText() stands, and the model keeps the records it had.
void BookingLinkScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    if (value.display() == AsyncDisplay::Error) {
        m_states->showError(loadFailureText(value.error()));
        return;
    }
    // The model is filled before follow() decides what is shown, so the list doesn't appear with
    // outdated rows. An empty list is data too: the model is cleared and isEmpty leads to the
    // empty view.
    if (value.display() == AsyncDisplay::Data)
        m_list->model().setRecords(value.value());
    m_states->follow<QList<QJsonObject>>(value, &QList<QJsonObject>::isEmpty);
}

// Fetches nothing itself: it marks the provider as stale, and the new value comes through the
// m_links binding to show().
void BookingLinkScreen::refresh() {
    providers().invalidate(bookingLinksProvider);
}

void BookingLinkScreen::activated(int row) {
    // A copy, so that the link stays usable while a sheet or dialog is open, even if the model
    // gets new records meanwhile.
    const QJsonObject link = m_list->record(row);
    if (!booking_link::isActive(link))
        return;
    // When the activation hit neither part, no name matches and nothing happens. Both calls below
    // start a coroutine that isn't awaited and may go on after this method has returned.
    const QString part = m_list->clickedPart(row, {u"partager"_s, u"desactiver"_s});
    if (part == "partager"_L1)
        booking_link_screen::shareBookingLink(this, link);
    else if (part == "desactiver"_L1)
        _disable(link);
}

QCoro::Task<> BookingLinkScreen::_openForm() {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    QPointer<BookingLinkScreen> self(this);
    const QVariant result = co_await nav->pushForResult(new BookingLinkFormScreen);
    // Stands before the checks, so the links are reloaded even if the form was left without
    // creating one. It touches no member of the screen, which may have been destroyed during the
    // wait.
    providers().invalidate(bookingLinksProvider);
    // A form closed without a link gives a QVariant that holds no JSON object. An empty object is
    // treated the same way below.
    if (!self || !result.canConvert<QJsonObject>())
        co_return;
    const QJsonObject link = result.value<QJsonObject>();
    if (link.isEmpty())
        co_return;
    notification_model::pousserNotif(providers(),
                                     {.titre = u"Lien de réservation créé"_s,
                                      .message = u"Partagez le lien pour "_s +
                                                 booking_link::spaceNameIn(link, u"votre espace"_s) +
                                                 u" et recevez des réservations en ligne."_s,
                                      .type = NotifType::lien,
                                      .route = u"lien"_s});
    // This await ends when the share sheet has been shown, not when the user has chosen something
    // in it.
    QCoro::Task<> sharing = booking_link_screen::shareBookingLink(this, link);
    co_await std::move(sharing);
}

// Asks for confirmation, then has the API disable the link. The link is taken by value: the
// coroutine keeps its own copy in its frame, whereas a reference could dangle after the first
// co_await.
QCoro::Task<> BookingLinkScreen::_disable(QJsonObject link) {
    QPointer<BookingLinkScreen> self(this);
    auto* dialog = new SheetScaffold(u"Désactiver ce lien ?"_s);
    dialog->setObjectName(u"desactiverDialogue"_s);
    dialog->column()->addWidget(
        textLabel(u"Le lien ne fonctionnera plus pour les clients."_s, TextStyle::BodyMedium));
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* confirm = dialog->addAction(u"Désactiver"_s, u"danger"_s);
    confirm->setObjectName(u"confirmer"_s);
    // The value given to close() is the answer that openAsDialog() hands back below.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // Only an explicit true goes on. "Annuler" gives false, and a dialog dismissed without a value
    // compares unequal as well, so nothing is disabled by accident.
    if (!self || answer != QVariant(true))
        co_return;
    try {
        // api is a local of the coroutine, so it stays alive while the request is awaited.
        BookingLinksApi api(apiClient());
        QCoro::Task<> disabling = api.disable(booking_link::id(link));
        co_await std::move(disabling);
        // Reached when the request didn't throw. The card changes once the reloaded links arrive,
        // not at the click.
        providers().invalidate(bookingLinksProvider);
    } catch (...) {
        // The screen can have closed during the request; the failure is then dropped without a
        // message.
        if (self)
            showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
    }
}

namespace booking_link_screen {

// There is no co_await inside, so the body runs through within the call, and the co_return at the
// end is what makes it a coroutine. The texts are worked out first and captured by value in the
// tiles, since a tap comes after this function has returned and its locals are gone.
QCoro::Task<> shareBookingLink(QWidget* context, QJsonObject link) {
    Q_UNUSED(context);
    const QString url = booking_link::url(link);
    const QString name = booking_link::spaceName(link, u"notre espace"_s);
    const QString text = booking_link::invitationText(link);

    auto* sheet = new SheetScaffold;
    sheet->setObjectName(u"partageLien"_s);
    QLabel* address = plainLabel(url);
    address->setObjectName(u"url"_s);
    address->setProperty("accent", true);
    address->setWordWrap(true);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sheet->column()->addWidget(address);

    // Adds one tile to the sheet. The sheet is the connection's context, so a handler can't be
    // called once the sheet is destroyed.
    const auto tile = [sheet](char32_t icon, const QString& title, QColor AppColorsData::*colour,
                              const QString& objectName, std::function<void()> tap) {
        auto* t = new ActionTile(icon, title, {}, {.field = colour, .fixed = {}}, 0);
        t->setObjectName(objectName);
        // A tile of one line: its title alone.
        if (auto* subtitle = t->findChild<QLabel*>(u"tileSubtitle"_s))
            subtitle->hide();
        QObject::connect(t, &ActionTile::activated, sheet, std::move(tap));
        sheet->column()->addWidget(t);
    };
    // Sends the whole invitation text, whereas the copy tile below takes the bare address.
    tile(online_icons::send, u"Envoyer sur WhatsApp"_s, &AppColorsData::success, u"whatsapp"_s,
         [sheet, text] {
             sheet->close();
             platform::urlLauncher().openBuiltUrl(whatsAppUrl(text));
         });
    tile(online_icons::share, u"Partager (mail, SMS…)"_s, &AppColorsData::info, u"partagerTexte"_s,
         [sheet, text] {
             sheet->close();
             platform::share().shareText(text);
             showSnackBar(u"Message copié dans le presse-papiers"_s, SnackKind::Success);
         });
    // The share sheet is closed first, so that the QR sheet doesn't open on top of it.
    tile(online_icons::qrCode, u"Afficher / imprimer le QR"_s, &AppColorsData::gold, u"qr"_s,
         [sheet, url, name] {
             sheet->close();
             openBookingQrSheet(url, name);
         });
    tile(online_icons::copy, u"Copier le lien"_s, &AppColorsData::textMuted, u"copier"_s, [sheet, url] {
        platform::clipboard().setText(url);
        sheet->close();
        showSnackBar(u"Lien copié ✓"_s, SnackKind::Success);
    });
    sheet->openAsSheet();
    co_return;
}

} // namespace booking_link_screen
