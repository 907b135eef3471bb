/*
 * Builds the entry page of table ordering: the space's name, a banner with its menu link, then a
 * column of tiles. A tile keeps a route name and its arguments and opens them when activated. The
 * banner is bound to the link's provider; each state it receives goes through show(), which picks
 * the visible widgets and stores the address. openSheet() then passes that address, the name and
 * the logo known at that moment to a sheet, which words the shared texts and builds the poster on
 * request.
 */
#include "features/commande_table/hub/menu_hub_screen.h"

#include "core/format/bidi_text.h"
#include "core/models/org_branding.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/tables/menu_qr_poster.h"
#include "features/commande_table/tables/table_icons.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/shown_part.h"
#include "ui/navigation/route_names.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kHubErrorLength = 80;

struct HubTileSpec {
    QString title;
    QString subtitle;
    char32_t icon;
    // Also used as the tile's object name, so two tiles with the same route would share that name.
    QString route;
    routes::Args args;
};

// The list order is the order on the page. The argument keys must match those read by the
// factories in commande_table_routes::install(): most pages need the space's id, some its name
// too, and the scanner and promo pages take none.
QList<HubTileSpec> hubTiles(const QString& espaceId, const QString& nom) {
    const routes::Args space{{u"espaceId"_s, espaceId}};
    const routes::Args named{{u"espaceId"_s, espaceId}, {u"espaceNom"_s, nom}};
    return {
        {u"Gérer le menu"_s, u"Produits, prix et photos de la carte"_s, table_icons::restaurantMenu,
         route::menuCatalogue, named},
        {u"Tables & QR codes"_s, u"Un QR par table (le client est déjà à sa table)"_s, table_icons::qrCode,
         route::menuTables, named},
        {u"Scanner une table"_s,
         u"Le serveur ouvre les commandes d'une table"_s,
         table_icons::qrCodeScanner,
         route::menuScan,
         {}},
        {u"Écran cuisine"_s,
         u"Commandes à préparer en temps réel + bip"_s,
         table_icons::kitchen,
         route::menuKds,
         {{u"espaceId"_s, espaceId}, {u"nom"_s, nom}}},
        {u"Pilotage"_s, u"Best-sellers, CA par mode, heures de pointe"_s, table_icons::insights,
         route::menuAnalytics, space},
        {u"Commandes reçues"_s, u"Suivre, encaisser et récap du jour"_s, table_icons::receiptLong,
         route::menuCommandes, space},
        {u"Modes & livraison"_s, u"Sur place, à emporter, livraison + frais"_s, table_icons::deliveryDining,
         route::menuRetrait, space},
        {u"Avis clients"_s, u"Note moyenne & retours après commande"_s, table_icons::star, route::menuAvis,
         space},
        {u"Codes promo"_s,
         u"Réductions sur le lien de commande"_s,
         table_icons::localOffer,
         route::menuPromos,
         {}},
        {u"Vidéo de présentation"_s, u"YouTube/TikTok en en-tête du lien"_s, table_icons::smartDisplay,
         route::menuVitrine, space},
        {u"Fidélité & parrainage"_s, u"Nᵉ commande offerte + parrainage"_s, table_icons::cardGiftcard,
         route::menuFidelite, space},
    };
}

} // namespace

// A name made only of spaces counts as none and becomes "Espace"; any other is kept as given,
// outer spaces included. The banner, the tiles and the poster all receive this resulting name.
MenuHubScreen::MenuHubScreen(QString espaceId, QString nom, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)), m_nom(nom.trimmed().isEmpty() ? u"Espace"_s : nom) {
    setObjectName(u"MenuHubScreen"_s);
    auto* page = new PageScaffold(this, u"Commande à table"_s);
    QVBoxLayout* column = page->column();
    QLabel* name = textLabel({}, TextStyle::HeadlineSmall);
    name->setObjectName(u"nomEspace"_s);
    // Keeps the full name within reach when the label has to cut it.
    name->setToolTip(m_nom);
    // Two lines at most, as the space's own header: the tiles stay in view.
    showInLines(name, m_nom, 2);
    column->addWidget(name);
    column->addWidget(textLabel(u"Menu digital scannable à table"_s, TextStyle::BodyMuted));
    column->addWidget(new _MenuLinkBanner(m_espaceId, m_nom));
    for (const HubTileSpec& tile : hubTiles(m_espaceId, m_nom))
        column->addWidget(new _HubTile(tile.icon, tile.title, tile.subtitle, tile.route, tile.args));
    // Takes up the spare height, so the tiles stay packed at the top of a tall window.
    column->addStretch(1);
}

_HubTile::_HubTile(char32_t icon, const QString& title, const QString& subtitle, QString route,
                   routes::Args args, QWidget* parent)
    : ActionTile(icon, title, subtitle, Accent{&AppColorsData::gold, {}}, table_icons::chevronRight, parent),
      m_route(std::move(route)), m_args(std::move(args)) {
    // Reads the member and not the parameter, which has been moved from by now.
    setObjectName(m_route);
    connect(this, &ActionTile::activated, this, [this] { routes::open(m_route, m_args); });
}

// The widgets are created here without a parent; adding them to the layout set on this frame makes
// the frame their owner.
_MenuLinkBanner::_MenuLinkBanner(QString espaceId, QString nom, QWidget* parent)
    : QFrame(parent), m_espaceId(std::move(espaceId)), m_nom(std::move(nom)),
      m_loading(new ProgressRing(18, 2, QColor())), m_error(textLabel(QString(), TextStyle::BodySmall)),
      m_retry(new QPushButton(u"Réessayer"_s)),
      m_open(new QPushButton(materialQIcon(table_icons::share, Qt::white, 18),
                             u"Afficher, partager ou imprimer"_s)) {
    setObjectName(u"lienMenu"_s);
    setProperty("card", u"accent"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconLabel(table_icons::link, 20, &AppColorsData::gold));
    head->addWidget(textLabel(u"Lien de mon menu"_s, TextStyle::TitleMedium), 1);
    column->addLayout(head);
    column->addWidget(
        textLabel(u"Un seul lien / QR pour tout l'espace, à afficher à l'entrée ou partager. Le client "
                  u"choisit sa table (ou « À emporter ») en commandant."_s,
                  TextStyle::BodyMedium));
    m_loading->setObjectName(u"chargementLien"_s);
    column->addWidget(m_loading);
    m_error->setObjectName(u"erreurLien"_s);
    m_error->setProperty("fieldError", true);
    column->addWidget(m_error);
    // Offline, the link is read again on demand.
    m_retry->setObjectName(u"reessayerLien"_s);
    m_retry->setProperty("variant", u"outlined"_s);
    m_retry->setCursor(Qt::PointingHandCursor);
    // The button changes no widget itself: it marks the link as outdated, and the new state comes
    // back through the binding and show().
    connect(m_retry, &QPushButton::clicked, this,
            [this] { providers().invalidate(menuLienProvider(m_espaceId)); });
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    m_open->setObjectName(u"afficherLien"_s);
    connect(m_open, &QPushButton::clicked, this, &_MenuLinkBanner::openSheet);
    column->addWidget(m_open);
    // Bound last, once the widgets are in the layout: show() makes some of them visible, and a
    // widget shown without a parent would open as a window of its own.
    m_link.bind(
        this, menuLienProvider, [this] { return m_espaceId; },
        [this](const AsyncValue<QJsonObject>& value) { show(value); });
}

QString _MenuLinkBanner::shortened(const QString& text) {
    return shownPart(text, kHubErrorLength);
}

// The display states exclude one another: the ring while loading, the message on an error, the
// button once there is a link. Each state sets the visibility of all four widgets, so nothing
// remains from the previous one.
void _MenuLinkBanner::show(const AsyncValue<QJsonObject>& value) {
    const AsyncDisplay display = value.display();
    m_loading->setVisible(display == AsyncDisplay::Loading);
    m_error->setVisible(display == AsyncDisplay::Error);
    // Retrying is offered only when the request got no answer; a refusal by the server shows its
    // message alone. The state is tested first, so error() is read only when there is one.
    m_retry->setVisible(display == AsyncDisplay::Error && failureUnanswered(value.error()));
    m_open->setVisible(display == AsyncDisplay::Data);
    if (display == AsyncDisplay::Error)
        m_error->setText(u"Lien indisponible : "_s + shortened(commande::failureText(value.error())));
    if (display == AsyncDisplay::Data) {
        // An answer without an address gives an empty string: the button is then visible but
        // disabled. During a later reload or error the old address stays stored, with the button
        // hidden.
        m_url = value.value().value(u"url"_s).toString();
        m_open->setEnabled(!m_url.isEmpty());
    }
}

void _MenuLinkBanner::openSheet() {
    // openSheet() is public, so it can be called while the button is hidden or disabled.
    if (m_url.isEmpty())
        return;
    std::optional<QString> logo;
    // A single read, without waiting: if the branding is still loading or has failed, the sheet
    // opens without a logo.
    const AsyncValue<QJsonObject> branding = providers().read(orgBrandingProvider);
    // An empty address leaves `logo` unset, so the poster receives "no logo" and not an empty
    // address.
    if (branding.display() == AsyncDisplay::Data)
        if (const QString url = org_branding::logoUrl(branding.value()); !url.isEmpty())
            logo = url;
    auto* sheet = new _MenuCarteSheet(m_url, m_nom, logo);
    sheet->openAsSheet();
}

// The base class is initialised before the members, so `nom` is still whole while the texts are
// built and is moved only afterwards. `url` is copied because it serves twice, as the link and
// inside the shared text. isolated() keeps a right-to-left name from reordering the words around
// it.
_MenuCarteSheet::_MenuCarteSheet(QString url, QString nom, std::optional<QString> logoUrl, QWidget* parent)
    : MenuLinkSheet(
          {.title = u"Menu — "_s + isolated(nom),
           .hint = u"Un seul lien pour tout l'espace. Le client choisit sa table (ou « À emporter ») en "
                   u"commandant."_s,
           .url = url,
           .shareText = u"Voici notre menu "_s + isolated(nom) + u". Commandez en ligne : "_s + url,
           .fileName = menu_qr_poster::fileName(nom)},
          parent),
      m_nom(std::move(nom)), m_logoUrl(std::move(logoUrl)) {
    setObjectName(u"menuCarteSheet"_s);
}

QCoro::Task<QByteArray> _MenuCarteSheet::poster() const {
    // The address comes from the base class's content, so the poster's code and the sheet's link
    // cannot differ.
    return menu_qr_poster::buildMenuQrPoster(m_nom, m_logoUrl, content().url);
}
