/*
 * Shows the signed-in account's page and runs what starts from it: field edits, pictures,
 * password, theme and sign-out. build() lays out the widgets once; watch() then subscribes to
 * providers, whose listeners mostly store a value in a member and call refresh(), which turns the
 * members into texts, enabled rows and visible sections. Writes go the other way: a coroutine asks
 * through a dialog, sends the answer and invalidates a provider, whose listener redraws the page.
 * The page may go away during a co_await, so a QPointer is tested before its members are used
 * again. The team card redraws itself from two sources.
 */
#include "features/profile/screens/profile_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/format/bidi_text.h"
#include "core/models/host_summaries.h"
#include "core/models/org_branding.h"
#include "core/models/team_providers.h"
#include "core/permissions/current_role.h"
#include "core/permissions/platform_admin.h"
#include "core/services/image_upload_service.h"
#include "core/services/network_image.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/main/main_tab.h"
#include "features/profile/account_api.h"
#include "features/profile/profile_providers.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/screens/settings_widgets.h"
#include "features/profile/sign_out.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Material icons.
constexpr char32_t kPerson = 0xe7fd;
constexpr char32_t kPhone = 0xe0cd;
constexpr char32_t kEmail = 0xe0be;
constexpr char32_t kImage = 0xe3f4;
constexpr char32_t kStorefront = 0xea12;
constexpr char32_t kCampaign = 0xef49;
constexpr char32_t kReport = 0xe160;
constexpr char32_t kWallet = 0xe850;
constexpr char32_t kBank = 0xe84f;
constexpr char32_t kPayments = 0xef63;
constexpr char32_t kReceipt = 0xe8b0;
constexpr char32_t kAdmin = 0xef3d;
constexpr char32_t kBusiness = 0xe0af;
constexpr char32_t kExtension = 0xe87b;
constexpr char32_t kSchool = 0xe80c;
constexpr char32_t kReplay = 0xe042;
constexpr char32_t kNotifications = 0xe7f4;
constexpr char32_t kDarkMode = 0xe51c;
constexpr char32_t kLightMode = 0xe518;
constexpr char32_t kLanguage = 0xe894;
constexpr char32_t kInfo = 0xe88e;
constexpr char32_t kLock = 0xe897;
constexpr char32_t kPrivacy = 0xe8e8;
constexpr char32_t kTerms = 0xe873;
constexpr char32_t kLogout = 0xe9ba;
constexpr char32_t kGroup = 0xe7ef;
constexpr char32_t kArrowForward = 0xe5c8;

// Asked after a co_await, when the page may have been closed or destroyed meanwhile; the QPointer
// is null once the widget is gone, which a plain `this` could not tell.
bool isOpen(const QPointer<QWidget>& page) {
    return Submitter::isOpen(page);
}

// A rounded square tinted with the role's colour, the name's first letter in it.
class RoleBadge : public QWidget {
public:
    RoleBadge(const QString& letter, const QColor& color, QWidget* parent)
        : QWidget(parent), m_letter(letter), m_color(color) {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        // Only this copy is made translucent; m_color stays as given for the letter drawn over it.
        tint.setAlphaF(0.15f);
        // Without NoPen the rounded square would get an outline. The pen is set again below, since
        // drawText paints with it.
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        QFont f = font();
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    QColor m_color;
};

// The look travels only as the dynamic property "chip"; no colour is chosen here.
QLabel* chip(const QString& text, const char* look, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setProperty("chip", QString::fromLatin1(look));
    return label;
}

// What the card calls a member's standing: the backend's words are the team screen's, the
// device's list knows only active or not.
QString standingText(_TeamPreviewCard::Standing standing, bool fromBackend) {
    // There is no default, so a compiler can warn when a Standing is added. Pending leaves the
    // switch for the return at the end. Off is the one standing whose word depends on the source:
    // "Désactivé" from the backend, "Inactif" from the device.
    switch (standing) {
    case _TeamPreviewCard::Standing::Active:
        return QStringLiteral("Actif");
    case _TeamPreviewCard::Standing::Off:
        return fromBackend ? QStringLiteral("Désactivé") : QStringLiteral("Inactif");
    case _TeamPreviewCard::Standing::Pending:
        break;
    }
    return QStringLiteral("En attente");
}

// One member in the preview: badge, name, role, and whether the account is active, switched off or
// (for the backend's list) still waiting for its invitation to be used.
QWidget* employeeRow(const _TeamPreviewCard::Member& e, bool fromBackend, QWidget* parent) {
    // The row belongs to `parent`, and its labels and badge to the row, so deleting the row in
    // clear() takes them all with it.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("employeeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    const QString letter = initialOf(e.nom);
    line->addWidget(new RoleBadge(letter, employee_role::color(e.role), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* name = textLabel(e.nom, TextStyle::TitleMedium, row);
    // Kept on one line, so a long name does not make its row taller than the others.
    name->setWordWrap(false);
    texts->addWidget(name);
    texts->addWidget(textLabel(employee_role::display(e.role), TextStyle::BodySmall, row));
    // The stretch of 1 gives the texts the spare width and so pushes the pill to the end of the
    // row.
    line->addLayout(texts, 1);
    QLabel* pill = plainLabel(standingText(e.standing, fromBackend), row);
    pill->setObjectName(QStringLiteral("etatMembre"));
    // Off and Pending share the muted look; only the word on the pill tells them apart.
    const bool active = e.standing == _TeamPreviewCard::Standing::Active;
    pill->setProperty("pill", active ? QStringLiteral("success") : QStringLiteral("muted"));
    line->addWidget(pill, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// ---- _TeamPreviewCard

_TeamPreviewCard::_TeamPreviewCard(QWidget* parent)
    : QFrame(parent), m_body(new QVBoxLayout), m_footer(new QPushButton(this)) {
    setObjectName(QStringLiteral("_TeamPreviewCard"));
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 8);
    column->setSpacing(8);
    // m_body was made without a parent and gets its owner here. The footer is added to `column`,
    // not to m_body, so clear() leaves it alone when the rest is redrawn.
    column->addLayout(m_body);
    m_footer->setObjectName(QStringLiteral("gererEquipe"));
    m_footer->setProperty("variant", QStringLiteral("text"));
    m_footer->setText(QStringLiteral("Gérer l'équipe"));
    m_footer->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    m_footer->setProperty("trailingIcon", true);
    auto* arrow = new IconLabel(kArrowForward, 16, &AppColorsData::gold, m_footer);
    // Clicks that land on the arrow pass through to the button beneath it; otherwise that part of
    // the footer would not react.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The trailing spaces keep the centred text clear of the arrow, a separate widget laid over
    // the button's right end.
    m_footer->setText(QStringLiteral("Gérer l'équipe   "));
    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(0, 0, 12, 0);
    footerRow->addStretch();
    footerRow->addWidget(arrow);
    // A horizontal layout is mirrored in a right-to-left widget. Left to right, the stretch comes
    // first and the arrow ends up on the right, 12 pixels from the edge.
    m_footer->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(m_footer);
}

// The device's list is stored even while the backend's is on show, because render() falls back on
// it if the backend fails later.
void _TeamPreviewCard::showEmployees(const AsyncValue<QList<Employee>>& employees) {
    m_device = employees;
    render();
}

// Until the first call m_team is empty and render() works from the device's list alone. From then
// on the backend's state decides, and the device's list serves only after a backend error.
void _TeamPreviewCard::showTeam(const AsyncValue<QList<EquipeMembre>>& team) {
    m_team = team;
    render();
}

// takeAt() hands over the item but does not delete its widget. The row of chips is a nested layout
// whose labels are children of the card, so they are deleted one by one before the layout itself.
// One level of nesting is handled, which is all render() builds.
void _TeamPreviewCard::clear() {
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
}

// Rebuilds the whole body on each call, so no pointer to a widget in m_body may be kept from one
// call to the next.
void _TeamPreviewCard::render() {
    clear();
    // The backend's list while it can be read; the device's before and when it cannot. An empty
    // device list does not stand in for a backend that could not be read: the team is unknown then.
    const bool backendFailed = m_team && m_team->display() == AsyncDisplay::Error;
    // This also holds while the backend's list is loading: the ring is then shown, even if the
    // device's list is ready.
    const bool fromBackend = m_team && !backendFailed;
    AsyncDisplay display = fromBackend ? m_team->display() : m_device.display();
    // With the backend failed, a device list of 3 stays Data and is drawn under the failure line;
    // a device list of 0 becomes Error, so the card does not claim that there are no employees.
    if (backendFailed && display == AsyncDisplay::Data && m_device.value().isEmpty())
        display = AsyncDisplay::Error;
    // The backend's failure, said with a way to read the team again.
    const auto sayFailure = [this, backendFailed](const QString& text) {
        // Used in two places: alone for an error, and above the rows when the device's list stands
        // in.
        QLabel* failed = textLabel(text, TextStyle::BodySmall, this);
        failed->setObjectName(QStringLiteral("equipeIndisponible"));
        m_body->addWidget(failed);
        if (!backendFailed)
            return;
        // Reached only after a backend failure, because the button reads equipeProvider again. An
        // error of the device's list alone gets the text without a button.
        auto* retry = new QPushButton(QStringLiteral("Réessayer"), this);
        retry->setObjectName(QStringLiteral("reessayerEquipe"));
        retry->setProperty("variant", QStringLiteral("text"));
        // Queued: the reload redraws the card, which deletes this button.
        connect(
            retry, &QPushButton::clicked, this, [] { providers().invalidate(equipeProvider); },
            Qt::QueuedConnection);
        m_body->addWidget(retry, 0, Qt::AlignLeft);
    };
    switch (display) {
    case AsyncDisplay::Loading:
        m_body->addWidget(new ProgressRing(20, 2.5, QColor(), this), 0, Qt::AlignHCenter);
        return;
    case AsyncDisplay::Error:
        sayFailure(QStringLiteral("Impossible de charger l'équipe"));
        return;
    case AsyncDisplay::Data:
        break;
    }
    // The device's list standing in for the backend's: said as such.
    if (backendFailed)
        sayFailure(QStringLiteral("Impossible de charger l'équipe — liste enregistrée sur cet appareil"));
    // Both sources are brought to the same Member shape here, so the code below depends on the
    // source only for its wording.
    QList<Member> list;
    if (fromBackend) {
        // estActif() is tested before `actif`: a member for whom it is false is Pending, even if
        // `actif` is true. Only the others are split into Active and Off.
        for (const EquipeMembre& m : m_team->value())
            list.append({m.nom, m.role,
                         !m.estActif() ? Standing::Pending
                         : m.actif     ? Standing::Active
                                       : Standing::Off});
    } else {
        // The device's list has no third state, so the "En attente" chip cannot appear for it.
        for (const Employee& e : m_device.value())
            list.append({e.nom, e.role, e.actif ? Standing::Active : Standing::Off});
    }
    if (list.isEmpty()) {
        m_body->addWidget(new IconLabel(kGroup, 32, &AppColorsData::textMuted, this), 0, Qt::AlignHCenter);
        QLabel* none = textLabel(QStringLiteral("Aucun employé pour l'instant"), TextStyle::BodyMedium, this);
        none->setAlignment(Qt::AlignHCenter);
        m_body->addWidget(none);
        QLabel* hint = textLabel(QStringLiteral("Invitez des membres depuis une réservation."),
                                 TextStyle::BodySmall, this);
        hint->setAlignment(Qt::AlignHCenter);
        m_body->addWidget(hint);
        return;
    }
    // Counts over the whole list, not just the rows drawn below, so the chips stay right for a
    // team of more than four.
    const auto counted = [&list](Standing standing) {
        return std::count_if(list.begin(), list.end(),
                             [standing](const Member& e) { return e.standing == standing; });
    };
    // Total and Actifs are shown even at 0, the other two only above 0. A backend team of 6 with 4
    // active, 1 off and 1 pending gives "6 Total", "4 Actifs", "1 Désactivés" and "1 En attente",
    // then four rows and "+2 autres membres".
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(chip(QString::number(list.size()) + QStringLiteral(" Total"), "gold", this));
    chips->addWidget(
        chip(QString::number(counted(Standing::Active)) + QStringLiteral(" Actifs"), "success", this));
    if (const auto off = counted(Standing::Off); off > 0)
        chips->addWidget(chip(QString::number(off) +
                                  (fromBackend ? QStringLiteral(" Désactivés") : QStringLiteral(" Inactifs")),
                              "muted", this));
    if (const auto pending = counted(Standing::Pending); pending > 0)
        chips->addWidget(chip(QString::number(pending) + QStringLiteral(" En attente"), "muted", this));
    chips->addStretch();
    m_body->addLayout(chips);
    // The type is spelled out because 4 is an int and size() a qsizetype, from which std::min
    // could not deduce one type.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, list.size()); ++i)
        m_body->addWidget(employeeRow(list[i], fromBackend, this));
    // Exactly four members fill the preview and get no such line; a fifth gives "+1 autres
    // membres".
    if (list.size() > 4) {
        QLabel* more = textLabel(QStringLiteral("+") + QString::number(list.size() - 4) +
                                     QStringLiteral(" autres membres"),
                                 TextStyle::BodySmall, this);
        more->setObjectName(QStringLiteral("autresMembres"));
        m_body->addWidget(more);
    }
}

// isVisibleTo(this) asks whether a label would show if the card did, so the answer does not depend
// on the card being on screen. Labels placed directly in the footer are left out.
QStringList _TeamPreviewCard::shownTexts() const {
    QStringList texts;
    for (QLabel* label : findChildren<QLabel*>())
        if (label->isVisibleTo(this) && label->parent() != m_footer && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// ---- ProfileScreen

ProfileScreen::ProfileScreen(Place place, QWidget* parent) : QWidget(parent), m_place(place) {
    setObjectName(QStringLiteral("ProfileScreen"));
    // The order matters: watch() fires its listeners at once, and they write to widgets that
    // build() creates.
    build();
    watch();
    refresh();
}

// Only the network text is replaced. It starts in lower case because it follows a lead-in, as in
// "Impossible de charger votre profil : connexion impossible, vérifiez votre réseau".
FailureTexts ProfileScreen::failureTexts() {
    FailureTexts texts;
    texts.network = QStringLiteral("connexion impossible, vérifiez votre réseau");
    return texts;
}

// Creates the rows for all roles, the administrator's included. Which ones show is settled later
// by opensRoute() and refresh(), so a change of role needs no rebuilding.
void ProfileScreen::build() {
    m_page = new PageScaffold(this, QStringLiteral("Mon profil"), {.spacing = 4});
    AppBar* bar = m_page->appBar();
    if (m_place == Place::Tab) {
        // A main-screen tab has no page beneath it.
        bar->setLeading(0, {});
        bar->leadingButton()->hide();
    }
    auto* signOutIcon = new QToolButton(bar);
    signOutIcon->setObjectName(QStringLiteral("deconnexionIcone"));
    signOutIcon->setToolTip(QStringLiteral("Déconnexion"));
    signOutIcon->setAccessibleName(QStringLiteral("Déconnexion"));
    signOutIcon->setFont(materialIconFont(22));
    signOutIcon->setText(materialIcon(kLogout));
    signOutIcon->setProperty("danger", true);
    signOutIcon->setFixedSize(40, 40);
    // The button at the foot of the page calls the same method; m_signingOut keeps the two from
    // running it twice at once.
    connect(signOutIcon, &QToolButton::clicked, this, [this] { _signOut(); });
    bar->addAction(signOutIcon);

    QWidget* body = m_page->body();
    QVBoxLayout* column = m_page->column();

    // The account could not be read: said, with a way to read it again, rather than blank rows
    // that would read as the account's own.
    m_loadError = new ErrorView(QString(), body);
    m_loadError->setObjectName(QStringLiteral("erreurProfil"));
    m_loadError->layout()->setContentsMargins(16, 8, 16, 8);
    // Starts hidden; the profile listener in watch() shows it only when no account could be read
    // at all.
    m_loadError->hide();
    connect(m_loadError, &ErrorView::retry, this, [this] { _reload(); });
    column->addWidget(m_loadError);

    // Header.
    m_avatar = new _Avatar(88, body);
    connect(m_avatar, &QAbstractButton::clicked, this, [this] { _changePhoto(); });
    column->addSpacing(8);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_name = textLabel({}, TextStyle::TitleLarge, body);
    m_name->setObjectName(QStringLiteral("nomAffiche"));
    m_name->setAlignment(Qt::AlignHCenter);
    m_email = textLabel({}, TextStyle::BodySmall, body);
    m_email->setObjectName(QStringLiteral("emailAffiche"));
    m_email->setAlignment(Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_name);
    column->addWidget(m_email);

    // Each section is also recorded in m_sections, which refresh() and sectionsShown() walk. One
    // created without this helper would miss both.
    auto section = [&](const QString& title) {
        auto* s = new _Section(title, body);
        m_sections.append(s);
        column->addWidget(s);
        return s;
    };
    // The tile is created without a parent and handed to the section's card, which returns it for
    // further set-up.
    auto tile = [](_Section* s, char32_t icon, const QString& title, const QString& subtitle = {}) {
        return s->card()->add(new _SettingsTile(icon, title, subtitle));
    };

    _Section* account = section(QStringLiteral("Mon compte"));
    m_fullName = tile(account, kPerson, QStringLiteral("Nom complet"));
    m_fullName->setAction([this] {
        if (m_userState != AsyncDisplay::Data)
            return;
        // m_user is read at the click, not when the row is built, so the dialog opens on the
        // latest account.
        const ProfileView v = ProfileView::of(m_user);
        // For "name" the last argument goes unused: _editField() takes the first and last names
        // from m_user and asks for them separately.
        _editField(QStringLiteral("name"), QStringLiteral("Nom complet"), v.fullName());
    });
    m_phone = tile(account, kPhone, QStringLiteral("Téléphone"));
    m_phone->setAction([this] {
        if (m_userState == AsyncDisplay::Data)
            _editField(QStringLiteral("phone"), QStringLiteral("Téléphone"), ProfileView::of(m_user).phone);
    });
    m_emailRow = tile(account, kEmail, QStringLiteral("Email"));
    m_emailRow->setAction([this] {
        if (m_userState == AsyncDisplay::Data)
            _editField(QStringLiteral("email"), QStringLiteral("Email"), ProfileView::of(m_user).email);
    });
    m_logo = tile(account, kImage, QStringLiteral("Logo de l'établissement"));
    // Unlike the three rows above, this one does not wait for the account: the logo belongs to the
    // organisation and its state comes from m_branding.
    m_logo->setAction([this] { _changeLogo(); });

    _Section* spaces = section(QStringLiteral("Mes espaces"));
    m_espacesRow = tile(spaces, kStorefront, QStringLiteral("Espaces actifs"));
    auto* voir = new QPushButton(QStringLiteral("Voir"));
    voir->setObjectName(QStringLiteral("voir"));
    voir->setProperty("variant", QStringLiteral("text"));
    connect(voir, &QPushButton::clicked, this, &ProfileScreen::_voir);
    m_espacesRow->setTrailing(voir);
    m_promotions = tile(spaces, kCampaign, QStringLiteral("Promotions Tavikplace"));
    // The provider behind the subtitle is passed along so that it is read again when the visitor
    // returns, as the opened screen may have changed what it reports.
    opensRoute(m_promotions, route::promotions, &hostPromotionsProvider);
    m_disputes = tile(spaces, kReport, QStringLiteral("Litiges clients Tavikplace"));
    opensRoute(m_disputes, route::disputes, &disputes_screen::hostDisputeCountProvider);

    m_teamSection = section(QStringLiteral("Mon équipe"));
    m_team = new _TeamPreviewCard(body);
    // The footer outlives the card's redraws, so this connection is made only once.
    connect(m_team->footer(), &QPushButton::clicked, this, [] { routes::open(route::team); });
    // The preview stands in the place of the section's card.
    m_teamSection->card()->hide();
    m_teamSection->layout()->addWidget(m_team);

    m_payments = section(QStringLiteral("Paiements"));
    m_wallet = tile(m_payments, kWallet, QStringLiteral("Mon portefeuille"),
                    QStringLiteral("Solde, historique et retrait"));
    opensRoute(m_wallet, route::wallet);
    _SettingsTile* reception = tile(m_payments, kBank, QStringLiteral("Compte de réception"),
                                    QStringLiteral("Numéro mobile money où vous êtes payé"));
    opensRoute(reception, route::compteReception);
    m_walletAdmin = tile(m_payments, kPayments, QStringLiteral("Retraits & commissions"),
                         QStringLiteral("Exécuter les retraits + revenus (admin)"));
    opensRoute(m_walletAdmin, route::walletAdmin);
    m_montants = tile(m_payments, kReceipt, QStringLiteral("Montants à reverser"),
                      QStringLiteral("Acomptes par réservation (admin)"));
    opensRoute(m_montants, route::montantsAReverser);
    m_mesMontants = tile(m_payments, kReceipt, QStringLiteral("Mes montants à recevoir"),
                         QStringLiteral("Ce que Tavik vous verse"));
    opensRoute(m_mesMontants, route::mesMontants);

    m_admin = section(QStringLiteral("Administration"));
    opensRoute(tile(m_admin, kAdmin, QStringLiteral("Console admin"),
                    QStringLiteral("Vue d'ensemble, réglages, comptes, retraits")),
               route::adminConsole);

    m_configuration = section(QStringLiteral("Configuration"));
    opensRoute(tile(m_configuration, kBusiness, QStringLiteral("Mon activité"),
                    QStringLiteral("Votre métier + les fonctions adaptées")),
               route::monActivite);
    opensRoute(tile(m_configuration, kExtension, QStringLiteral("Modules"),
                    QStringLiteral("Activer / désactiver des fonctionnalités")),
               route::modules);

    _Section* help = section(QStringLiteral("Aide"));
    opensRoute(tile(help, kSchool, QStringLiteral("Académie — Guide d'utilisation"),
                    QStringLiteral("Apprendre à utiliser l'app, pas à pas")),
               route::academie);
    tile(help, kReplay, QStringLiteral("Réafficher les Premiers pas"),
         QStringLiteral("Remettre le guide de démarrage sur l'accueil"))
        ->setAction([] {
            // Nothing of this page is captured; the guide's visibility is held by the provider
            // alone.
            providers().read(premiersPasVisibleProvider.notifier())->reafficher();
            showSnackBar(QStringLiteral("« Premiers pas » réaffiché sur l'accueil"), SnackKind::Neutral,
                         std::chrono::seconds(4));
        });

    _Section* settings = section(QStringLiteral("Réglages"));
    m_notificationsRow =
        settings->card()->add(new _SettingsTileSwitch(kNotifications, QStringLiteral("Notifications")));
    m_notificationsRow->setOn(true);
    connect(m_notificationsRow, &_SettingsTileSwitch::toggled, this,
            [this](bool on) { m_notifications = on; });
    m_theme = settings->card()->add(new _SettingsTileSwitch(kDarkMode, QStringLiteral("Mode sombre")));
    // The switch only tells the notifier. The title, icon and position follow from the
    // themeModeProvider listener in watch(), so a theme changed elsewhere shows here too.
    connect(m_theme, &_SettingsTileSwitch::toggled, this,
            [](bool dark) { providers().read(themeModeProvider.notifier())->setDark(dark); });
    tile(settings, kLanguage, QStringLiteral("Langue"), QStringLiteral("Français"))->setAction([this] {
        _showLanguageSheet();
    });
    tile(settings, kInfo, QStringLiteral("À propos"), QString::fromLatin1(_AboutDialog::kVersion))
        ->setAction([this] { _showAbout(); });

    _Section* security = section(QStringLiteral("Sécurité"));
    tile(security, kLock, QStringLiteral("Changer le mot de passe"),
         QStringLiteral("Modifier votre mot de passe"))
        ->setAction([this] { _changePassword(); });

    _Section* legal = section(QStringLiteral("Légal"));
    opensRoute(tile(legal, kPrivacy, QStringLiteral("Politique de confidentialité"),
                    QStringLiteral("Comment nous traitons vos données")),
               route::privacyPolicy);
    opensRoute(tile(legal, kTerms, QStringLiteral("Conditions d'utilisation"),
                    QStringLiteral("Les règles du service")),
               route::terms);

    auto* signOut = new QPushButton(QStringLiteral("Se déconnecter"), body);
    signOut->setObjectName(QStringLiteral("seDeconnecter"));
    signOut->setProperty("variant", QStringLiteral("danger"));
    signOut->setIcon(materialQIcon(kLogout, Qt::white, 20));
    signOut->setMinimumHeight(48);
    connect(signOut, &QPushButton::clicked, this, [this] { _signOut(); });
    column->addSpacing(20);
    column->addWidget(signOut);
    // Takes up the spare height, so a short page keeps its rows together at the top.
    column->addStretch();
}

// Offers a row only if its route is registered; otherwise the row is hidden and gets no action.
// `refreshOnClose` is kept as a pointer and used after the route closes, so the provider must live
// at least that long.
void ProfileScreen::opensRoute(_SettingsTile* tile, const QString& route,
                               const detail::ProviderBase* refreshOnClose) {
    const bool offered = routes::has(route);
    tile->setVisible(offered);
    tile->setProperty("route", route);
    if (!offered)
        return;
    tile->setAction([route, refreshOnClose] {
        // The inner lambda captures nothing and takes its values as parameters. A coroutine copies
        // its parameters into its own frame, while captures would stay in the lambda object, which
        // is gone once this call returns.
        [](QString name, const detail::ProviderBase* refresh) -> QCoro::Task<> {
            co_await routes::openForResult(name);
            if (refresh)
                providers().invalidate(*refresh);
        }(route, refreshOnClose);
    });
}

// With fireImmediately each listener runs once during this method, so refresh() is called while
// later members still hold their initial values and must cope with that. The subscriptions go into
// m_watching so that _signOut() can close them.
void ProfileScreen::watch() {
    ProviderContainer& c = providers();
    const ListenOptions now{.fireImmediately = true};
    m_watching << c.listen(
        profileProvider, this,
        [this](const AsyncValue<QJsonObject>& v) {
            // The empty record while loading or after a failure on a first read. A re-read that
            // fails keeps the account as last read (with what was saved since) and says it.
            const bool rereadFailed = v.display() == AsyncDisplay::Error && v.hasValue();
            // Three outcomes: a failed re-read counts as Data, a failed first read stays Error and
            // a first read under way stays Loading. The editing rows and the error view both
            // follow this one member.
            m_userState = rereadFailed ? AsyncDisplay::Data : v.display();
            m_user = m_userState == AsyncDisplay::Data ? v.value() : QJsonObject();
            if (rereadFailed) {
                // The kept value predates the last save. If a new phone number is saved and the
                // re-read then fails, v.value() still has the old number, and m_saved puts the new
                // one over it.
                for (auto field = m_saved.constBegin(); field != m_saved.constEnd(); ++field)
                    m_user.insert(field.key(), field.value());
                // While a new attempt is under way the value can still carry the earlier error;
                // telling it then would repeat the same message.
                if (!v.isLoading())
                    showSnackBar(
                        (m_saved.isEmpty() ? QString() : QStringLiteral("Modifications enregistrées. ")) +
                            QStringLiteral("Impossible de relire votre profil : ") +
                            userMessage(v.error(), failureTexts()),
                        SnackKind::Error);
            } else if (m_userState == AsyncDisplay::Data && !v.isLoading()) {
                // A finished read comes from the backend and replaces the saved fields. They are
                // kept while v is still loading, because that read may yet fail and need them.
                m_saved = {};
            } else if (m_userState == AsyncDisplay::Error) {
                // Only a failed first read gets here, since a failed re-read was turned into Data
                // above and told in the snack bar.
                m_loadError->setMessage(QStringLiteral("Impossible de charger votre profil : ") +
                                        userMessage(v.error(), failureTexts()));
            }
            m_loadError->setVisible(m_userState == AsyncDisplay::Error);
            refresh();
        },
        now);
    m_watching << c.listen(
        espacesCountProvider, this,
        [this](const AsyncValue<int>& v) {
            m_espaces = v;
            refresh();
        },
        now);
    // Without the route its row is hidden, so this page does not ask for the count. _reload()
    // applies the same test.
    if (routes::has(route::promotions))
        m_watching << c.listen(
            hostPromotionsProvider, this,
            [this](const AsyncValue<QJsonObject>& v) {
                m_promotionsValue = v;
                refresh();
            },
            now);
    if (routes::has(route::disputes))
        m_watching << c.listen(
            disputes_screen::hostDisputeCountProvider, this,
            [this](const AsyncValue<QJsonObject>& v) {
                m_disputesValue = v;
                refresh();
            },
            now);
    m_watching << c.listen(
        orgBrandingProvider, this,
        [this](const AsyncValue<QJsonObject>& v) {
            m_branding = v;
            refresh();
        },
        now);
    m_watching << c.listen(
        currentRoleProvider, this,
        [this](const AsyncValue<std::optional<EmployeeRole>>& v) {
            m_role = v;
            refresh();
        },
        now);
    m_watching << c.listen(
        isPlatformAdminProvider, this,
        [this](const AsyncValue<bool>& v) {
            // Loading and failure count as no: the administrator's rows appear only on a definite
            // yes. ownerView() leans the other way for the role.
            m_isAdmin = v.display() == AsyncDisplay::Data && v.value();
            refresh();
        },
        now);
    // Goes straight to the card and skips refresh(), since nothing else on the page depends on the
    // device's list.
    m_watching << c.listen(
        employeesProvider, this, [this](const AsyncValue<QList<Employee>>& v) { m_team->showEmployees(v); },
        now);
    m_watching << c.listen(
        themeModeProvider, this,
        [this](ThemeMode mode) {
            // Any mode other than Dark reads as light. The title names the mode in force, not the
            // one a click would bring.
            const bool dark = mode == ThemeMode::Dark;
            m_theme->setOn(dark);
            m_theme->setTitle(dark ? QStringLiteral("Mode sombre") : QStringLiteral("Mode clair"));
            m_theme->setIcon(dark ? kDarkMode : kLightMode);
        },
        now);
}

bool ProfileScreen::ownerView() const {
    // A role still loading or failed counts as the owner's.
    if (m_role.display() != AsyncDisplay::Data)
        return true;
    const std::optional<EmployeeRole> role = m_role.value();
    // A role that was read but is empty also counts as the owner's. Among actual roles only gerant
    // and manager pass.
    return !role || *role == EmployeeRole::gerant || *role == EmployeeRole::manager;
}

// Derives the page from the members alone, so it can run any number of times and in any order of
// arrivals.
void ProfileScreen::refresh() {
    if (!m_avatar)
        return;
    const ProfileView v = ProfileView::of(m_user);
    const QString fullName = v.fullName();
    m_avatar->setInitials(v.initials());
    showPhoto(v.avatarUrl);
    // Until the account is read, nothing stands in for what it holds: no name, and "—" in the rows.
    const bool read = m_userState == AsyncDisplay::Data;
    // Two lines of name and one of email at most: a long one never pushes the rows off the page.
    showInLines(m_name, !read ? QString() : fullName.isEmpty() ? QStringLiteral("Utilisateur") : fullName, 2);
    // An account that was read but has no name still shows "Utilisateur" here, while its row below
    // shows "—".
    m_name->setVisible(read);
    showInLines(m_email, v.email, 1);
    // Hidden when empty, so the header keeps no blank line under the name.
    m_email->setVisible(!v.email.isEmpty());

    // An account not read cannot be edited: its dialogs would open blank and write blanks.
    for (_SettingsTile* row : {m_fullName, m_phone, m_emailRow})
        row->setEnabled(read);
    m_fullName->setSubtitle(fullName.isEmpty() ? QStringLiteral("—") : fullName);
    // Unlike the email, the phone tells two cases apart: "—" while the account is unread, "Non
    // renseigné" once it is read and holds no number.
    m_phone->setSubtitle(!read               ? QStringLiteral("—")
                         : v.phone.isEmpty() ? QStringLiteral("Non renseigné")
                                             : v.phone);
    m_emailRow->setSubtitle(v.email.isEmpty() ? QStringLiteral("—") : v.email);
    // Branding that is still loading or has failed reads as no logo, so the row then invites
    // adding one.
    const bool hasLogo =
        m_branding.display() == AsyncDisplay::Data && !org_branding::logoUrl(m_branding.value()).isEmpty();
    m_logo->setSubtitle(hasLogo ? QStringLiteral("Ajouté — apparaît sur vos affiches QR")
                                : QStringLiteral("Ajouter votre logo (affiches QR)"));
    // These three receive the whole async value, so the choice of words for loading or failure is
    // not made here.
    m_espacesRow->setSubtitle(profile_text::espaces(m_espaces));
    m_promotions->setSubtitle(profile_text::promotions(m_promotionsValue));
    m_disputes->setSubtitle(profile_text::disputes(m_disputesValue));

    // This is true while the role is still loading, so the team may start to be read for someone
    // who turns out not to be an owner. The section is then hidden, but the listener stays.
    const bool owner = ownerView();
    // The administrator's payment rows take the place of the organisation's own.
    m_wallet->setVisible(!m_isAdmin && routes::has(route::wallet));
    // The route is tested again because setVisible(true) alone would bring back a row that
    // opensRoute() had hidden.
    m_mesMontants->setVisible(!m_isAdmin && routes::has(route::mesMontants));
    m_walletAdmin->setVisible(m_isAdmin && routes::has(route::walletAdmin));
    m_montants->setVisible(m_isAdmin && routes::has(route::montantsAReverser));
    // The backend's team is read once the card is the owner's to show.
    if (owner && !m_teamWatch)
        m_teamWatch = providers().listen(
            equipeProvider, this, [this](const AsyncValue<QList<EquipeMembre>>& v) { m_team->showTeam(v); },
            {.fireImmediately = true});
    // The team section is shown or hidden directly, because its preview is not a row of its card.
    // Payments and configuration follow the owner, administration follows m_isAdmin, and the rest
    // carry no condition. as_const keeps the loop from detaching the list.
    for (_Section* s : std::as_const(m_sections)) {
        if (s == m_teamSection)
            s->setVisible(owner);
        else if (s == m_payments || s == m_configuration)
            s->refresh(owner);
        else if (s == m_admin)
            s->refresh(m_isAdmin);
        else
            s->refresh();
    }
}

// Only marks the providers as out of date; the listeners set up in watch() receive the new values
// and redraw. The role, the device's employees and the theme are not read again.
void ProfileScreen::_reload() {
    ProviderContainer& c = providers();
    c.invalidate(profileProvider);
    c.invalidate(espacesCountProvider);
    c.invalidate(isPlatformAdminProvider);
    // The team is included only if refresh() has begun to listen to it; for other roles it was
    // never asked for by this page.
    if (m_teamWatch)
        c.invalidate(equipeProvider);
    if (routes::has(route::promotions))
        c.invalidate(hostPromotionsProvider);
    if (routes::has(route::disputes))
        c.invalidate(disputes_screen::hostDisputeCountProvider);
    // Kept once read: read again only when it had failed.
    if (m_branding.display() == AsyncDisplay::Error)
        c.invalidate(orgBrandingProvider);
}

// refresh() calls this each time, so an address already asked for returns early. That also means a
// picture that did not load is not tried again until the address changes.
void ProfileScreen::showPhoto(const QString& url) {
    if (url == m_photoUrl)
        return;
    m_photoUrl = url;
    // The old picture goes at once instead of staying up while the new one loads.
    m_avatar->setPhoto({});
    if (url.isEmpty())
        return;
    [](QPointer<ProfileScreen> self, QString address) -> QCoro::Task<> {
        const QImage photo = co_await network_image::load(QUrl(address));
        // Loads can finish out of order. If address A is asked for and then B, m_photoUrl is B
        // when A arrives, and A's picture is dropped.
        if (self && self->m_photoUrl == address)
            self->m_avatar->setPhoto(photo);
    }(this, url);
}

QString ProfileScreen::shownName() const {
    return m_name->text();
}

QString ProfileScreen::shownEmail() const {
    return m_email->text();
}

// Matches the exact title and returns the first found, hidden rows included; null when there is
// none.
_SettingsTile* ProfileScreen::tile(const QString& title) const {
    for (_SettingsTile* t : findChildren<_SettingsTile*>())
        if (t->title() == title)
            return t;
    return nullptr;
}

QStringList ProfileScreen::sectionsShown() const {
    QStringList shown;
    // isHidden() reports whether the section itself was hidden, so the list is right even before
    // the page is on screen; isVisible() would be false for all of them then.
    for (_Section* s : m_sections)
        if (!s->isHidden())
            shown << s->title();
    return shown;
}

// Rethrows to learn the exception's type, so `error` must not be null. A refusal with status 409
// and message "x" gives "(409): x", which fail() shows as "Erreur : (409): x" when the write
// failed outright.
QString ProfileScreen::failureText(std::exception_ptr error) {
    // A refusal reads "(<status>): <message>", as the backend's refusals read
    // everywhere on this page.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& refusal) {
        return QStringLiteral("(") + QString::number(refusal.statusCode()) + QStringLiteral("): ") +
               refusal.message();
    } catch (...) {
        return userMessage(error, failureTexts());
    }
}

FailureTexts ProfileScreen::imageFailureTexts() {
    // A refusal keeps its whole text form here: "ApiException(<status>): <message>".
    FailureTexts texts = failureTexts();
    texts.refusal = FailureTexts::Refusal::TextForm;
    return texts;
}

void ProfileScreen::fail(std::exception_ptr error) {
    // A write whose outcome is unknown did not fail (failureLine).
    const QString text = failureText(error);
    // Only a certain failure is introduced by "Erreur : "; otherwise the text stands alone, so the
    // visitor is not told that a write failed when it may have gone through.
    showSnackBar(failedOutright(error) ? QStringLiteral("Erreur : ") + text : text, SnackKind::Error);
}

// Sends only the given fields and never throws to its caller: a failure is caught and told here,
// if the page is still open.
QCoro::Task<> ProfileScreen::saveProfile(QJsonObject fields) {
    QPointer<QWidget> self(this);
    std::exception_ptr failure;
    try {
        AccountApi api(apiClient());
        co_await api.updateProfile(fields);
        // The page may have been destroyed during the request, and m_saved is a member. The fields
        // are recorded before the invalidation below, so they are in place if the re-read fails.
        if (self)
            for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
                m_saved.insert(field.key(), field.value());
        // Done even if the page is gone: the provider is shared, and its value is out of date
        // either way.
        providers().invalidate(profileProvider);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is typed QWidget because isOpen() takes that, hence the cast back. A page closed
    // in the meantime shows no message.
    if (failure && isOpen(self))
        static_cast<ProfileScreen*>(self.data())->fail(failure);
}

// `field` is both the selector and the JSON key sent. "name" is not sent as such: it branches to
// _editName(), which writes two keys.
QCoro::Task<> ProfileScreen::_editField(QString field, QString label, QString current) {
    if (field == QLatin1String("name")) {
        const ProfileView v = ProfileView::of(m_user);
        co_await _editName(v.firstName, v.lastName);
        co_return;
    }
    QPointer<QWidget> self(this);
    // An address is read by the application's one e-mail rule; empty stays allowed.
    _EditDialog::FieldCheck check;
    if (field == QLatin1String("email"))
        check = checks::email;
    // For the phone `check` stays empty, so the dialog accepts any text. No value means cancelled
    // or dismissed; an empty text is a value and is sent.
    const std::optional<QString> value = co_await _EditDialog::ask(label, current, check);
    if (!value || !isOpen(self))
        co_return;
    QJsonObject fields;
    fields.insert(field, *value);
    co_await static_cast<ProfileScreen*>(self.data())->saveProfile(fields);
}

QCoro::Task<> ProfileScreen::_editName(QString firstName, QString lastName) {
    QPointer<QWidget> self(this);
    const std::optional<_NameDialog::Names> names = co_await _NameDialog::ask(firstName, lastName);
    if (!names || !isOpen(self))
        co_return;
    // Both names are sent even if only one was changed, and no comparison is made with the old
    // ones.
    QJsonObject fields;
    fields.insert(QStringLiteral("firstName"), names->firstName);
    fields.insert(QStringLiteral("lastName"), names->lastName);
    co_await static_cast<ProfileScreen*>(self.data())->saveProfile(fields);
}

// Common path of the photo and the logo: pick and upload, pass the address to `save`, then tell
// the outcome. Both share m_uploading, so while one is under way a click on the other does
// nothing.
QCoro::Task<> ProfileScreen::uploadImage(std::function<QCoro::Task<>(QString)> save, QString done) {
    if (m_uploading)
        co_return;
    m_uploading = true;
    QPointer<ProfileScreen> self(this);
    std::exception_ptr failure;
    bool saved = false;
    try {
        ImageUploadService service;
        const std::optional<QString> url = co_await service.pickAndUpload();
        // No address means nothing was picked. Neither `saved` nor `failure` is then set, and the
        // method ends without a message.
        if (url) {
            co_await save(*url);
            saved = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the isOpen() test: a page that still exists but is not open would otherwise
    // refuse its next upload.
    m_uploading = false;
    if (!isOpen(QPointer<QWidget>(self.data())))
        co_return;
    if (failure)
        showSnackBar(failureLine(QStringLiteral("Erreur"), failure, imageFailureTexts()), SnackKind::Error);
    else if (saved)
        showSnackBar(done, SnackKind::Success);
}

QCoro::Task<> ProfileScreen::_changePhoto() {
    // Not a coroutine itself: it returns uploadImage()'s task. The lambda is taken by value there
    // and so lives in that coroutine's frame for as long as the save runs.
    return uploadImage(
        [](QString url) -> QCoro::Task<> {
            AccountApi api(apiClient());
            QJsonObject fields;
            fields.insert(QStringLiteral("avatarUrl"), url);
            co_await api.updateProfile(fields);
            providers().invalidate(profileProvider);
        },
        QStringLiteral("Photo mise à jour"));
}

QCoro::Task<> ProfileScreen::_changeLogo() {
    return uploadImage([](QString url) { return payout_api::saveOrgLogo(providers(), url); },
                       QStringLiteral("Logo enregistré"));
}

QCoro::Task<> ProfileScreen::_changePassword() {
    QPointer<QWidget> self(this);
    std::optional<_ChangePasswordDialog::Passwords> typed = co_await _ChangePasswordDialog::ask();
    // A dismissed dialog ends here, before any request.
    if (!typed || !isOpen(self))
        co_return;
    // Declared after `typed`, so it runs before `typed` is destroyed, whichever co_return below is
    // taken. fill() overwrites the characters first, because clear() alone only lets go of the
    // buffer.
    auto forget = qScopeGuard([&typed] {
        for (QString* text : {&typed->current, &typed->next, &typed->confirmation}) {
            text->fill(QLatin1Char(' '));
            text->clear();
        }
    });
    // The dialog hands over the texts as typed, so the comparison is made here, before anything is
    // sent. It is exact: "abc" and "abc " do not match.
    if (typed->next != typed->confirmation) {
        showSnackBar(QStringLiteral("Les mots de passe ne correspondent pas"), SnackKind::Error);
        co_return;
    }
    std::exception_ptr failure;
    try {
        AccountApi api(apiClient());
        co_await api.changePassword(typed->current, typed->next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isOpen(self))
        co_return;
    if (failure)
        static_cast<ProfileScreen*>(self.data())->fail(failure);
    else
        showSnackBar(QStringLiteral("Mot de passe modifié avec succès"), SnackKind::Success);
}

QCoro::Task<> ProfileScreen::_signOut() {
    if (m_signingOut)
        co_return;
    // Set before the first co_await, so a second click while the unsent work is being read is
    // ignored.
    m_signingOut = true;
    QPointer<ProfileScreen> self(this);
    const sign_out::UnsentWork work = co_await sign_out::unsentWork(providers());
    if (!self)
        co_return;
    // What the device holds is read just before the dialog opens, after the wait above, so the
    // question reflects the latest state.
    const _SignOutDialog::Choice choice = co_await _SignOutDialog::ask(work, sign_out::heldRecords());
    if (!self)
        co_return;
    // Only this path clears the flag, so that sign-out can be asked for again. Once the visitor
    // has confirmed it stays set, and this page starts no second sign-out.
    if (choice == _SignOutDialog::Choice::Annuler || !isOpen(QPointer<QWidget>(self.data()))) {
        m_signingOut = false;
        co_return;
    }
    // This page reads nothing more of the ending session.
    for (Subscription& s : m_watching)
        s.close();
    // True, for Effacer, also erases what the device keeps for the account. No member is used
    // after this await, so it does not matter whether the page survives it.
    co_await sign_out::signOut(choice == _SignOutDialog::Choice::Effacer);
    // Whatever became of this page (a tab of a main screen rebuilt as the session
    // ended), the session is over: the window goes to the sign-in page.
    routes::replaceAll(route::login);
}

QCoro::Task<> ProfileScreen::_showLanguageSheet() {
    auto* sheet = new _LanguageSheet;
    // Nothing is done with an answer: either language only closes the sheet.
    co_await sheet->openAsSheet();
}

QCoro::Task<> ProfileScreen::_showAbout() {
    auto* about = new _AboutDialog;
    co_await about->openAsDialog();
}

void ProfileScreen::_voir() {
    // A page above the main screen closes; one shown inside the wide main
    // screen gives way to the tabs.
    if (m_place == Place::Page) {
        Navigator* nav = Navigator::instance();
        // When there is no navigator, or it reports that it closed nothing, the page is taken to
        // be the one held by webHubScreenProvider, and clearing that removes it.
        if (!nav || !nav->close(this))
            providers().read(webHubScreenProvider.notifier())->clear();
    }
    // Runs for both places; as a tab, this is the only step. It uses no member of this page, which
    // may just have been closed.
    main_screen::selectTab(MainTab::espaces);
}
