/*
 * Builds the selling screen of one till and keeps its widgets in step with the till's session,
 * which belongs to PosSessions and holds the open orders. An action edits the session inside
 * refresh(), which redraws from it and then tells the store. Products take another path: a
 * provider loads them, showProduits() updates the lines of the open orders and fills the grid, and
 * applyFilter() picks the page to show. Methods that wait for a sheet or page check afterwards
 * that the screen still exists. Cash-in and discount are functions registered from outside.
 */
#include "features/pos/selling/pos_screen.h"
#include "features/pos/pos_icons.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/stored_amount.h"
#include "core/modules/features_providers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/selling/client_selector_sheet.h"
#include "features/pos/selling/panier_view.h"
#include "features/pos/selling/produit_grid.h"
#include "features/pos/selling/reservation_selector.h"
#include "features/pos/selling/selling_style.h"
#include "features/pos/selling/ticket_bar.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/row_canvas.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// Cached per till id, so invalidating one till's entry makes that till's products load again and
// leaves the others alone.
const FutureProviderFamily<QList<Produit>, QString> produitsCaisseProvider{
    [](Ref, QString caisseId) -> QCoro::Task<QList<Produit>> {
        co_return co_await pos_models::loadProduitsCaisse(caisseId);
    },
    {.autoDispose = true}};

namespace {

constexpr char32_t kHistory = 0xe889;
constexpr char32_t kInventory = 0xe179;
constexpr char32_t kSearchOff = 0xea76;
constexpr char32_t kWifiOff = 0xe648;

// From 900 the side cart's 360 still leaves 540 for the products; below that the bar under the
// products takes its place.
constexpr int kWideFrom = 900;
constexpr int kOfflineStripHeight = 34;

// The type is registered at the first call and then reused: registering at each call would return
// a new number, and event() would not recognise what showEvent() posted.
QEvent::Type afterFirstFrameEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// A function-local static exists from its first use, so a flow can be registered before any screen
// is made, even during static initialisation. It stays empty until then.
PosScreen::Flow& encaisserFlow() {
    static PosScreen::Flow flow;
    return flow;
}
PosScreen::Flow& remiseFlow() {
    static PosScreen::Flow flow;
    return flow;
}

// The button's text is an icon glyph, which means nothing when read aloud, so the name serves as
// both tooltip and accessible name.
QToolButton* actionButton(const QString& objectName, char32_t icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    button->setFont(materialIconFont(22));
    button->setText(materialIcon(icon));
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

// A note above the products: an icon and a text that wraps, hidden until there is something to say.
struct NoteStrip {
    QFrame* strip;
    // Handed back so that a caller can add to the strip, as the price note does with its close
    // button.
    QHBoxLayout* row;
    QLabel* text;
};
NoteStrip noteStrip(const QString& objectName, char32_t icon, IconLabel::PaletteField colour,
                    const QString& textName, QWidget* parent) {
    NoteStrip note;
    note.strip = new QFrame(parent);
    note.strip->setObjectName(objectName);
    note.row = new QHBoxLayout(note.strip);
    note.row->setContentsMargins(12, 6, 12, 6);
    note.row->setSpacing(8);
    note.row->addWidget(new IconLabel(icon, 16, colour, note.strip), 0, Qt::AlignTop);
    note.text = plainLabel({}, note.strip);
    note.text->setObjectName(textName);
    note.text->setWordWrap(true);
    note.row->addWidget(note.text, 1);
    note.strip->hide();
    return note;
}

// A centred icon, title and optional button.
QWidget* emptyState(const QString& objectName, char32_t icon, const QString& title, QPushButton* button,
                    QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(new IconLabel(icon, 56, &AppColorsData::textMuted, page), 0, Qt::AlignHCenter);
    QLabel* text = plainLabel(title, page);
    text->setProperty("textStyle", u"titleSmall"_s);
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (button) {
        // The callers make the button without a parent; from here on the page owns it.
        button->setParent(page);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return page;
}

} // namespace

// Shared by all screens and read at the tap, so a flow set after a screen was made still takes
// effect there.
void PosScreen::setEncaisserFlow(Flow flow) {
    encaisserFlow() = std::move(flow);
}
void PosScreen::setRemiseFlow(Flow flow) {
    remiseFlow() = std::move(flow);
}

PosScreen::PosScreen(Caisse caisse, std::optional<Serveur> serveur, QWidget* parent)
    : QWidget(parent), m_caisse(std::move(caisse)), m_serveur(std::move(serveur)) {
    setObjectName(u"PosScreen"_s);
    setWindowTitle(m_caisse.nom);
    pos_selling::useSellingStyle(this);
    // Opened before the widgets are built: the grid's quantities, redraw() and the cart figures
    // read the current order through m_session.
    m_session = PosSessions::instance().ouvrir(m_caisse, m_serveur);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(m_caisse.nom, this);
    // The title is a column (till, server, linked reservation) that opens the reservation selector.
    m_bar->findChild<QLabel*>(u"appBarTitle"_s)->hide();
    // This and the line that hides the title rely on AppBar's inside: a label named "appBarTitle"
    // and a QHBoxLayout as its layout. The cast is not checked, so a change of either in AppBar
    // has to be followed here.
    static_cast<QHBoxLayout*>(m_bar->layout())->insertWidget(2, buildTitle(), 1);
    m_historique = actionButton(u"historique"_s, kHistory, u"Historique"_s, m_bar);
    connect(m_historique, &QToolButton::clicked, this, [this] {
        routes::open(route::posHistorique, {{u"caisse"_s, m_caisse.toJson()}});
    });
    m_bar->addAction(m_historique);
    m_catalogue = actionButton(u"catalogue"_s, kInventory, u"Catalogue"_s, m_bar);
    connect(m_catalogue, &QToolButton::clicked, this, &PosScreen::openCatalogue);
    m_bar->addAction(m_catalogue);
    column->addWidget(m_bar);

    // The rename returns a task that is dropped here. A QCoro task starts at once and runs to its
    // end without its handle, so nothing needs to keep it.
    m_tickets = new _TicketBar({.switchTicket = [this](int i) { _switchTicket(i); },
                                .addTicket = [this] { _addTicket(); },
                                .renameTicket = [this](int i) { _promptRenameTicket(i); },
                                .closeTicket = [this](int i) { _closeTicket(i); }},
                               this);
    column->addWidget(m_tickets);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* area = new QWidget(this);
    area->setObjectName(u"produitsArea"_s);
    auto* left = new QVBoxLayout(area);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);

    m_offlineStrip = new QFrame(area);
    m_offlineStrip->setObjectName(u"offlineStrip"_s);
    // Closed by height and not hidden, so that the animation can slide it open and shut.
    m_offlineStrip->setFixedHeight(0);
    auto* strip = new QHBoxLayout(m_offlineStrip);
    strip->setContentsMargins(12, 0, 12, 0);
    strip->addStretch();
    strip->addWidget(new IconLabel(kWifiOff, 16, QColor(Qt::white), m_offlineStrip));
    strip->addWidget(plainLabel(u"Mode hors-ligne — ventes sauvegardées localement"_s, m_offlineStrip));
    strip->addStretch();
    left->addWidget(m_offlineStrip);
    // Stock changes that wait, or that the backend refused: the sales went without them.
    const NoteStrip stock =
        noteStrip(u"stockStrip"_s, pos_icons::warning, &AppColorsData::warning, u"stockNonMisAJour"_s, area);
    m_stockStrip = stock.strip;
    m_stockText = stock.text;
    left->addWidget(m_stockStrip);
    // The device's products the backend refused to take: the till sells the backend's.
    const NoteStrip import = noteStrip(u"importStrip"_s, pos_icons::warning, &AppColorsData::warning,
                                       u"importProduitsRefuse"_s, area);
    m_importStrip = import.strip;
    m_importText = import.text;
    left->addWidget(m_importStrip);
    // Prices another device changed since the products in the open orders were picked.
    const NoteStrip prix =
        noteStrip(u"prixStrip"_s, pos_icons::info, &AppColorsData::gold, u"prixMisAJour"_s, area);
    m_prixStrip = prix.strip;
    m_prixText = prix.text;
    QToolButton* prixVu = actionButton(u"prixVu"_s, pos_icons::close, u"Fermer"_s, m_prixStrip);
    prixVu->setFixedSize(28, 28);
    prixVu->setFont(materialIconFont(18));
    // Hiding is also what marks the note as seen: prendreNouveauxPrix() forgets the changes listed
    // so far when it finds the strip hidden.
    connect(prixVu, &QToolButton::clicked, m_prixStrip, &QWidget::hide);
    prix.row->setContentsMargins(12, 6, 6, 6);
    prix.row->addWidget(prixVu, 0, Qt::AlignTop);
    left->addWidget(m_prixStrip);
    m_offlineAnim = new QVariantAnimation(this);
    m_offlineAnim->setDuration(300);
    connect(m_offlineAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_offlineStrip->setFixedHeight(v.toInt()); });

    m_search = new QLineEdit(area);
    m_search->setObjectName(u"recherche"_s);
    m_search->setPlaceholderText(u"Rechercher un produit…"_s);
    m_search->addAction(materialQIcon(pos_icons::search, AppColors::textMuted(), 18),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchQuery(text); });
    auto* searchBox = new QHBoxLayout;
    searchBox->setContentsMargins(12, 10, 12, 4);
    searchBox->addWidget(m_search);
    left->addLayout(searchBox);
    left->addWidget(buildCategories());

    // The loading page is added first, so the stack starts on it. The two empty pages are not made
    // here but when applyFilter() first needs them.
    m_body = new QStackedWidget(area);
    m_loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new ProgressRing(36, 3, QColor(), m_loading), 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);
    m_error = plainLabel({}, m_body);
    m_error->setObjectName(u"produitsErreur"_s);
    m_error->setProperty("sellingTone", u"error"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_body->addWidget(m_error);

    m_produitsPage = new QWidget(m_body);
    auto* produits = new QVBoxLayout(m_produitsPage);
    produits->setContentsMargins(0, 0, 0, 0);
    produits->setSpacing(0);
    m_lowStock = new QFrame(m_produitsPage);
    m_lowStock->setObjectName(u"stockFaible"_s);
    auto* low = new QHBoxLayout(m_lowStock);
    low->setContentsMargins(12, 6, 12, 6);
    low->addWidget(new IconLabel(pos_icons::warning, 16, &AppColorsData::warning, m_lowStock));
    m_lowStockText = new OneLineLabel(m_lowStock);
    m_lowStockText->setObjectName(u"stockFaibleTexte"_s);
    low->addWidget(m_lowStockText, 1);
    auto* lowBox = new QHBoxLayout;
    lowBox->setContentsMargins(12, 4, 12, 0);
    lowBox->addWidget(m_lowStock);
    produits->addLayout(lowBox);
    m_grid = new ProduitGrid(
        [this](const QString& id) {
            // The grid asks for the quantity instead of keeping a copy, so after a change of cart
            // or of order redraw() just repaints the viewport.
            const LignePanier* ligne = _t().panier.find(id);
            return ligne ? ligne->quantite : 0;
        },
        m_produitsPage);
    connect(m_grid, &ListView::rowActivated, this, [this](int row) {
        const Produit& produit = m_grid->record(row);
        // An out-of-stock tile refuses taps.
        if (!pos_selling::enRupture(produit))
            _addProduit(produit);
    });
    produits->addWidget(m_grid, 1);
    m_body->addWidget(m_produitsPage);

    left->addWidget(m_body, 1);

    m_panierBar = new _PanierBar(area);
    m_panierBar->hide();
    left->addWidget(m_panierBar);
    row->addWidget(area, 1);
    m_panel = new _PanierPanel(this);
    row->addWidget(m_panel);
    column->addLayout(row, 1);

    // Bound once the widgets exist, since the callbacks write to the chips, the stack and the
    // grid.
    m_secteur.bind(this, primarySectorProvider, [this] { relabelCategories(); });
    m_produits.bind(
        this, produitsCaisseProvider, [this] { return m_caisse.id; }, [this] { showProduits(); });
    // The sales sync lowers the stock: the grid shows what it wrote.
    connect(providers().read(posSyncServiceProvider).get(), &PosSyncService::stockModifie, this,
            [this](const QString& caisseId) {
                // The signal carries the till whose stock changed; another till's sales do not
                // concern this grid.
                if (caisseId == m_caisse.id)
                    reloadProduits();
            });

    // A run's end reads the catalogue again too: another device may have changed a price since.
    const auto sync = providers().read(posSyncServiceProvider);
    connect(sync.get(), &PosSyncService::synchronise, this, [this] {
        showStockNonMisAJour();
        reloadProduits();
    });
    showStockNonMisAJour();

    // The network state: one query now, then every change.
    setOffline(platform::connectivity().isOffline());
    // The connection is kept so that the destructor can cut it before anything else.
    m_connectivity =
        connect(&platform::connectivity(), &Connectivity::offlineChanged, this, [this](bool offline) {
            if (offline == m_offline)
                return;
            // Read before refresh(), because setOffline() overwrites m_offline. Sales are sent on
            // the step from offline to online, not on other changes.
            const bool wasOffline = m_offline;
            refresh([this, offline] { setOffline(offline); });
            if (wasOffline && !offline)
                _synchroniserVentes();
        });
    // Done last, because redraw() touches the title, tabs, chips, panel, bar, price strip and
    // grid, which must all exist by now.
    redraw();
    PosSessions::instance().changed();
}

// Cut by hand because Qt would drop the connection in the QObject base destructor, after this
// class's members are gone. Closing by id then tells the store that this till's screen is no
// longer open.
PosScreen::~PosScreen() {
    disconnect(m_connectivity);
    PosSessions::instance().fermer(m_caisse.id);
}

QWidget* PosScreen::buildTitle() {
    auto* title = new QPushButton(m_bar);
    title->setObjectName(u"titre"_s);
    title->setProperty("sellingTitle", true);
    title->setCursor(Qt::PointingHandCursor);
    title->setMinimumHeight(48);
    auto* column = new QVBoxLayout(title);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    m_titleCaisse = plainLabel(m_caisse.nom, title);
    m_titleCaisse->setObjectName(u"titreCaisse"_s);
    m_titleServeur = plainLabel({}, title);
    m_titleServeur->setObjectName(u"titreServeur"_s);
    m_titleResa = plainLabel({}, title);
    m_titleResa->setObjectName(u"titreReservation"_s);
    for (QLabel* l : {m_titleCaisse, m_titleServeur, m_titleResa}) {
        // The labels cover the button, so they let the mouse through for the tap to open the
        // reservation selector. Ignoring their width hint keeps a long name from widening the bar.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(l);
    }
    m_titleCaisse->setProperty("sellingTitle", u"main"_s);
    m_titleServeur->setProperty("sellingTitle", u"sub"_s);
    m_titleResa->setProperty("sellingTitle", u"sub"_s);
    connect(title, &QPushButton::clicked, this, [this] { _showReservationSelector(); });
    return title;
}

QWidget* PosScreen::buildCategories() {
    auto* row = new QWidget(this);
    row->setObjectName(u"categories"_s);
    row->setFixedHeight(44);
    auto* chips = new QHBoxLayout(row);
    chips->setContentsMargins(12, 4, 12, 4);
    chips->setSpacing(8);
    // Chips are stored in the order of enumValues(). relabelCategories() and redraw() find a
    // chip's category by its index, and redraw() compares that index with int(category), so the
    // enum has to count from 0 in the same order.
    for (CategorieProduit c : pos_models::enumValues<CategorieProduit>()) {
        auto* chip = new QPushButton(row);
        chip->setObjectName(u"categorie_"_s + pos_models::enumName(c));
        chip->setProperty("catChip", u"off"_s);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, c] { selectCategorie(c); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    relabelCategories();
    return row;
}

void PosScreen::relabelCategories() {
    const AsyncValue<QString>& secteur = m_secteur.value();
    // Until the sector has loaded, or if loading failed, the labels are asked for without one; the
    // binding calls this again when the value changes.
    const std::optional<QString> s = secteur.hasValue() ? std::optional(secteur.value()) : std::nullopt;
    const QList<CategorieProduit> values = pos_models::enumValues<CategorieProduit>();
    for (int i = 0; i < m_chips.size(); ++i)
        pos_selling::setCategorieChip(m_chips[i], values[i], pos_models::posCategorieLabel(s, values[i]));
}

// Valid while idx lies inside a list that is not empty, which _closeTicket() and _addTicket()
// maintain. Adding or removing an order can move the list's storage, so take the reference again
// after such a change and do not hold it across a wait.
PosTicket& PosScreen::_t() const {
    return m_session->tickets[m_session->idx];
}

double PosScreen::_totalBrut() const {
    return _t().totalBrut();
}
// Worked out from the current gross at each call and stored nowhere, so it follows the cart: a
// gross of 10000 with a discount that comes to 1500 gives a net of 8500.
double PosScreen::_montantRemise() const {
    return _t().remise ? _t().remise->calculer(_totalBrut()) : 0.0;
}
double PosScreen::_totalNet() const {
    return _totalBrut() - _montantRemise();
}
int PosScreen::_nbArticles() const {
    return _t().panier.articles();
}

// The count is that of the filtered rows, so the result leaves out products hidden by the search
// or the category.
QList<Produit> PosScreen::shownProduits() const {
    QList<Produit> out;
    for (int i = 0; i < m_grid->count(); ++i)
        out.append(m_grid->record(i));
    return out;
}

// The way to change the session from this screen: the change runs at once, then the widgets are
// redrawn, then the store is told. A change made outside it would stay unseen here and by the
// store's listeners until the next redraw. Since the function runs before this returns, callers
// may capture local variables by reference.
void PosScreen::refresh(const std::function<void()>& change) {
    if (change)
        change();
    redraw();
    PosSessions::instance().changed();
}

QString PosScreen::_serveurTitle(const QString& nom) {
    return u"👤 "_s + isolated(nom);
}

// Rebuilds what depends on the session without asking what changed, so that no caller has to name
// the parts it touched. The products are not loaded or filtered here.
void PosScreen::redraw() {
    const PosTicket& t = _t();
    m_titleServeur->setText(m_serveur ? _serveurTitle(m_serveur->nom) : QString());
    pos_selling::setShown(m_titleServeur, m_serveur.has_value());
    m_titleResa->setText(t.reservationLabel ? u"📋 "_s + *t.reservationLabel : QString());
    pos_selling::setShown(m_titleResa, t.reservationId.has_value());
    m_tickets->setTickets(m_session->tickets, m_session->idx);
    for (int i = 0; i < m_chips.size(); ++i) {
        // Styled from m_categorie and not from the click, so clearing the filters also turns the
        // chip off.
        const bool chosen = m_categorie && int(*m_categorie) == i;
        setStyleProperty(m_chips[i], "catChip", chosen ? u"on"_s : u"off"_s);
    }
    m_panel->setInputs(panierInputs());
    // The price note is about the orders' lines: once none is left (sold, emptied), it is done.
    if (!m_prixStrip->isHidden() && std::all_of(m_session->tickets.cbegin(), m_session->tickets.cend(),
                                                [](const PosTicket& t) { return t.panier.isEmpty(); }))
        m_prixStrip->hide();
    layOut();
    m_grid->viewport()->update();
    showRouteActions();
}

void PosScreen::showRouteActions() {
    pos_selling::setShown(m_historique, routes::has(route::posHistorique));
    pos_selling::setShown(m_catalogue, routes::has(route::posCatalogue));
    // The button exists once noProductPage() has built its page, so this may run many times before
    // there is one.
    if (m_addProducts)
        pos_selling::setShown(m_addProducts, routes::has(route::posCatalogue));
}

// The figures are copies taken now, but the actions look up the current order when they run: a tap
// after a change of order acts on the new one. The callbacks may capture this because the panel
// and the bar are children of the screen.
PanierInputs PosScreen::panierInputs() {
    const PosTicket& t = _t();
    PanierInputs in;
    in.panier = t.panier;
    in.totalBrut = _totalBrut();
    in.montantRemise = _montantRemise();
    in.totalNet = _totalNet();
    in.remise = t.remise;
    in.nbArticles = _nbArticles();
    in.clientNom = t.clientNom;
    in.updateQte = [this](const QString& id, int delta) { _updateQte(id, delta); };
    in.clearPanier = [this] { _clearPanier(); };
    in.showEncaisser = [this] { _showEncaisser(); };
    in.showRemiseDialog = [this] { _showRemiseDialog(); };
    in.showClientSelector = [this] { _showClientSelector(); };
    return in;
}

// In the wide layout the panel shows even with an empty cart; in the narrow one the bar shows once
// there is a line, so an empty narrow cart shows neither. The bar gets its inputs before it
// appears, so it does not come up with the figures of an earlier cart.
void PosScreen::layOut() {
    pos_selling::setShown(m_panel, m_wide);
    // The bar is filled only while it shows.
    const bool bar = !m_wide && !_t().panier.isEmpty();
    if (bar)
        m_panierBar->setInputs(panierInputs());
    pos_selling::setShown(m_panierBar, bar);
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    // Acts when the width crosses 900 and not at each step of a resize: 899 to 900 swaps the bar
    // for the panel, 900 to 1200 changes nothing here.
    if (wide != m_wide) {
        m_wide = wide;
        layOut();
    }
}

void PosScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // std::exchange returns the old flag and clears it, so the first show skips this block. The
    // products need no reload then, as the binding in the constructor has already asked for them.
    if (!std::exchange(m_firstShow, false)) {
        // Back from another page: the session may have changed meanwhile, and the catalogue
        // on other devices.
        redraw();
        reloadProduits();
        return;
    }
    // Routes registered since the screen was made (back-office pages) show their actions.
    showRouteActions();
    // Queued below the repaint that showing asked for: handled once the first frame is drawn.
    QCoreApplication::postEvent(this, new QEvent(afterFirstFrameEvent()), int(Qt::LowEventPriority) - 1);
}

bool PosScreen::event(QEvent* event) {
    if (event->type() != afterFirstFrameEvent())
        return QWidget::event(event);
    // What the first frame does not show: the search's clear button (hidden while
    // the field is empty), and the till's sales sent once unless offline by now.
    m_search->setClearButtonEnabled(true);
    // When the till is offline at this point nothing is lost: the handler of the network change
    // sends the sales once the connection returns.
    if (!m_offline)
        _synchroniserVentes();
    return true;
}

// ---- products ----

void PosScreen::showProduits() {
    const AsyncValue<QList<Produit>>& value = m_produits.value();
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_body->setCurrentWidget(m_loading);
        return;
    case AsyncDisplay::Error:
        // The records go as well as the page, so nothing that reads the grid or m_all still works
        // from products of an earlier load.
        m_all.clear();
        m_grid->model().setRecords({});
        m_error->setText(u"Erreur : "_s + value.errorMessage());
        m_body->setCurrentWidget(m_error);
        return;
    case AsyncDisplay::Data:
        break;
    }
    // Set before prendreNouveauxPrix(), which compares the open orders with m_all. The filter
    // comes last because it chooses the page from the number of rows the grid then has.
    m_all = value.value();
    showImportRefuse();
    prendreNouveauxPrix();
    QStringList faibles;
    for (const Produit& p : std::as_const(m_all))
        if (pos_selling::stockFaible(p))
            faibles.append(p.nom);
    m_lowStockText->setFullText(u"Stock faible : "_s + isolatedEach(faibles, u", "_s));
    pos_selling::setShown(m_lowStock, !faibles.isEmpty());
    m_grid->setProduits(m_all);
    applyFilter();
}

// Built at the first search without a result and kept in the stack, so later calls return the same
// page.
QWidget* PosScreen::noMatchPage() {
    if (!m_noMatch) {
        auto* effacer = new QPushButton(u"Effacer les filtres"_s);
        effacer->setObjectName(u"effacerFiltres"_s);
        effacer->setProperty("variant", u"text"_s);
        connect(effacer, &QPushButton::clicked, this, &PosScreen::effacerFiltres);
        m_noMatch =
            emptyState(u"aucunResultat"_s, kSearchOff, u"Aucun produit ne correspond"_s, effacer, m_body);
        m_body->addWidget(m_noMatch);
    }
    return m_noMatch;
}

QWidget* PosScreen::noProductPage() {
    if (!m_noProduct) {
        m_addProducts = new QPushButton(u"Ajouter des produits"_s);
        m_addProducts->setObjectName(u"ajouterProduits"_s);
        m_addProducts->setProperty("variant", u"outlined"_s);
        connect(m_addProducts, &QPushButton::clicked, this, &PosScreen::openCatalogue);
        m_noProduct = emptyState(u"aucunProduit"_s, kInventory, u"Aucun produit"_s, m_addProducts, m_body);
        m_body->addWidget(m_noProduct);
        // Earlier runs skipped this button because it did not exist, so its visibility is set now.
        showRouteActions();
    }
    return m_noProduct;
}

void PosScreen::applyFilter() {
    // Copied into locals because the model keeps the filter and runs it after this method has
    // returned. Both conditions must hold: "lait" with a category chosen matches "Chocolat au
    // LAIT" if that product is in the category.
    const QString needle = m_query;
    const std::optional<CategorieProduit> categorie = m_categorie;
    if (needle.isEmpty() && !categorie)
        m_grid->model().setFilter({});
    else
        // Compared case-insensitively in place: no lower-cased copy of every name per keystroke.
        m_grid->model().setFilter([needle, categorie](const Produit& p) {
            return (!categorie || p.categorie == *categorie) &&
                   (needle.isEmpty() || p.nom.contains(needle, Qt::CaseInsensitive));
        });
    // The filter is already set for when the products come, but the loading or error page stays
    // until then.
    if (!m_produits.value().hasValue())
        return;
    // An empty grid has two meanings. With products loaded and a filter on, nothing matches and
    // the page offers to clear the filters; with no product at all, the catalogue is empty
    // whatever the filter, and the page offers to add some.
    if (m_grid->count() > 0)
        m_body->setCurrentWidget(m_produitsPage);
    else if (!m_all.isEmpty() && (!m_query.isEmpty() || m_categorie))
        m_body->setCurrentWidget(noMatchPage());
    else
        m_body->setCurrentWidget(noProductPage());
}

// Trimmed before the comparison, so typing a space after "riz" filters nothing again.
void PosScreen::setSearchQuery(const QString& text) {
    const QString query = text.trimmed();
    if (query == m_query)
        return;
    // Only the grid depends on the search: the rest of the screen stays as it is.
    m_query = query;
    applyFilter();
}

// A second tap on the chosen category clears it. refresh() recolours the chips, and the grid is
// filtered separately because redraw() leaves it alone.
void PosScreen::selectCategorie(CategorieProduit categorie) {
    refresh([this, categorie] {
        if (m_categorie == categorie)
            m_categorie.reset();
        else
            m_categorie = categorie;
    });
    applyFilter();
}

void PosScreen::effacerFiltres() {
    refresh([this] {
        m_query.clear();
        m_categorie.reset();
        // The field's signals are blocked, so its clearing does not reach setSearchQuery(). That
        // is why m_query is emptied by hand, and the grid is filtered once, below, with both
        // filters gone.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    });
    applyFilter();
}

void PosScreen::openCatalogue() {
    // What the coroutine needs is passed as parameters, which live in its frame, and not captured,
    // since the lambda object is gone after this statement. The products are loaded again when the
    // catalogue page closes, unless the screen has closed in the meantime.
    [](QPointer<PosScreen> self, routes::Args args, QString caisseId) -> QCoro::Task<> {
        co_await routes::openForResult(route::posCatalogue, args);
        if (self)
            providers().invalidate(produitsCaisseProvider(caisseId));
    }(this, {{u"caisse"_s, m_caisse.toJson()}}, m_caisse.id);
}

void PosScreen::reloadProduits() const {
    providers().invalidate(produitsCaisseProvider(m_caisse.id));
}

void PosScreen::prendreNouveauxPrix() {
    // Not sold yet, the orders sell at the catalogue's price of the moment, as the grid shows
    // it; the change is said, so that a price told to a customer is not changed unseen. A line
    // whose product left the catalogue keeps it as it was.
    QHash<QString, Produit> catalogue;
    for (const Produit& p : std::as_const(m_all))
        catalogue.insert(p.id, p);
    // A closed note starts afresh; an open one keeps the changes not seen yet.
    if (m_prixStrip->isHidden())
        m_prixDits.clear();
    QSet<QString> prixVus; // the products whose price this run has said
    bool change = false;
    // The lines are walked on a copy because set() changes the cart during the loop. Orders that
    // are open but not shown are updated too.
    for (PosTicket& ticket : m_session->tickets)
        for (const LignePanier& ligne : QList<LignePanier>(ticket.panier.lignes())) {
            const auto it = catalogue.constFind(ligne.produit.id);
            // A product gone from the catalogue, or equal to the one in the line, is left as it
            // is. If it differs in something other than the price, the line takes the new product
            // but the note says nothing.
            if (it == catalogue.constEnd() || *it == ligne.produit)
                continue;
            // The same product in several orders is said once per run. A price going from 500 to
            // 600 is listed as 500 → 600; if it then goes to 650 while the note is still open,
            // that entry is replaced by 600 → 650.
            if (it->prix != ligne.produit.prix && !prixVus.contains(it->id)) {
                prixVus.insert(it->id);
                // A product said again says its latest change, from the price the cart showed.
                m_prixDits.removeIf([&](const PrixDit& d) { return d.id == it->id; });
                m_prixDits.append({it->id, it->nom, ligne.produit.prix, it->prix});
            }
            // The quantity is kept and the product replaced, so 2 at 500 become 2 at 600 and the
            // totals follow.
            ticket.panier.set(LignePanier{*it, ligne.quantite});
            change = true;
        }
    if (!change)
        return;
    // Called without a function because the orders were changed above; it redraws the cart and
    // tells the store.
    refresh();
    if (m_prixDits.isEmpty())
        return;
    QStringList dits;
    for (const PrixDit& d : std::as_const(m_prixDits))
        dits << isolated(RowCanvas::shownPart(RowCanvas::oneLine(d.nom), 40)) + u' ' +
                    moneyAsStored(d.avant, QString()).trimmed() + u" → "_s + fcfaAsStored(d.maintenant);
    m_prixText->setText(u"Prix mis à jour : "_s + dits.join(u", "_s));
    m_prixStrip->show();
}

// Empty when the strip is hidden: the label keeps its old text after the note is closed, so
// reading the label alone would return a note nobody sees.
QString PosScreen::prixMisAJourShown() const {
    return m_prixStrip->isHidden() ? QString() : m_prixText->text();
}

// ---- cart ----

void PosScreen::_addProduit(const Produit& produit) {
    // A product already in the cart gains one on its line; a new one starts a line of 1.
    refresh([&] {
        Panier& panier = _t().panier;
        if (LignePanier* ligne = panier.find(produit.id))
            ++ligne->quantite; // the line keeps the product as it was first added
        else
            panier.set({produit, 1});
    });
}

// The new quantity is worked out before anything changes. A line of 1 with a delta of -1 reaches 0
// and is removed, so no line stays at zero or below. An id that is not in the cart does nothing,
// not even a redraw.
void PosScreen::_updateQte(const QString& produitId, int delta) {
    Panier& panier = _t().panier;
    const LignePanier* ligne = panier.find(produitId);
    if (!ligne)
        return;
    const int quantite = ligne->quantite + delta;
    refresh([&] {
        if (quantite > 0)
            panier.set(ligne->copyWith(quantite));
        else
            panier.remove(produitId);
    });
}

void PosScreen::_clearPanier() {
    // The discount goes with the lines it was given on. The customer, the reservation and the
    // order's label stay.
    refresh([this] {
        _t().panier.clear();
        _t().remise.reset();
    });
}

// ---- open orders ----

void PosScreen::_addTicket() {
    refresh([this] {
        PosTicket t;
        // Numbered from the count of open orders: with two open the new one is "Commande 3". It
        // becomes the current order, and the search and category are cleared so that it starts on
        // the whole catalogue.
        t.label = u"Commande "_s + QString::number(m_session->tickets.size() + 1);
        m_session->tickets.append(t);
        m_session->idx = int(m_session->tickets.size()) - 1;
        m_query.clear();
        m_categorie.reset();
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    });
    applyFilter();
}

// The search and category stay as they are, unlike when an order is added.
void PosScreen::_switchTicket(int index) {
    if (index < 0 || index >= m_session->tickets.size())
        return;
    refresh([this, index] { m_session->idx = index; });
}

QCoro::Task<> PosScreen::_promptRenameTicket(int index) {
    if (index < 0 || index >= m_session->tickets.size())
        co_return;
    const QPointer<PosScreen> self(this);
    auto* dialog = new SheetScaffold(u"Renommer la commande"_s);
    dialog->setObjectName(u"renommerDialog"_s);
    auto* field = new QLineEdit(m_session->tickets[index].label, dialog);
    field->setObjectName(u"renommerChamp"_s);
    field->setPlaceholderText(u"Ex : Table 5"_s);
    dialog->column()->addWidget(field);
    QPushButton* annuler = dialog->addAction(u"Annuler"_s);
    connect(annuler, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* ok = dialog->addAction(u"OK"_s);
    ok->setObjectName(u"renommerOk"_s);
    connect(ok, &QPushButton::clicked, dialog, [dialog, field] { dialog->close(field->text().trimmed()); });
    connect(field, &QLineEdit::returnPressed, ok, &QPushButton::click);
    // Delayed to the next turn of the event loop, when the dialog has been opened and the field
    // can take the focus. With the label selected, typing replaces it.
    QTimer::singleShot(0, field, [field] {
        field->setFocus();
        field->selectAll();
    });
    const QVariant answer = co_await dialog->openAsDialog();
    if (!self)
        co_return;
    const QString label = answer.toString().trimmed();
    // Cancelling gives an empty label and keeps the old one, as does confirming an empty field.
    // The index is checked again because the list may have become shorter during the wait.
    if (label.isEmpty() || index >= m_session->tickets.size())
        co_return;
    refresh([this, index, label] { m_session->tickets[index].label = label; });
}

void PosScreen::_closeTicket(int index) {
    if (index < 0 || index >= m_session->tickets.size())
        return;
    // The list is never left empty: closing the last order puts a fresh "Commande 1" in its place,
    // because _t() needs one to point at. If idx then lies past the end it moves to the last
    // order: with three open and the last one current, closing it takes idx from 2 to 1.
    refresh([this, index] {
        m_session->tickets.removeAt(index);
        if (m_session->tickets.isEmpty()) {
            PosTicket t;
            t.label = u"Commande 1"_s;
            m_session->tickets.append(t);
        }
        if (m_session->idx >= m_session->tickets.size())
            m_session->idx = int(m_session->tickets.size()) - 1;
    });
}

// ---- customer, reservation, discount, cash-in ----

QCoro::Task<> PosScreen::_showClientSelector() {
    const QPointer<PosScreen> self(this);
    const ClientChoice choice = co_await _ClientSelectorSheet::choose(_t().clientNom);
    // Closing the sheet without a choice is not the same as removing the customer: None leaves the
    // order as it is, while Remove clears the name and the phone.
    if (!self || choice.kind == ClientChoice::Kind::None)
        co_return;
    refresh([this, &choice] {
        PosTicket& t = _t();
        if (choice.kind == ClientChoice::Kind::Remove) {
            t.clientNom.reset();
            t.clientTel.reset();
        } else {
            t.clientNom = choice.client.nom;
            // An empty phone is stored as no phone, so later code has a single way to find it
            // missing.
            t.clientTel = choice.client.tel.isEmpty() ? std::nullopt : std::optional(choice.client.tel);
        }
    });
}

QCoro::Task<> PosScreen::_showReservationSelector() {
    const QPointer<PosScreen> self(this);
    // The id goes in so that the selector can know which reservation is linked now.
    const ReservationChoice choice =
        co_await pos_selling::chooseReservation(QPointer<QWidget>(this), _t().reservationId);
    if (!self || choice.kind == ReservationChoice::Kind::None)
        co_return;
    refresh([this, &choice] {
        PosTicket& t = _t();
        // Id and label change together: redraw() shows the title's third row by the id but takes
        // its text from the label, so one without the other would show an empty row or none.
        if (choice.kind == ReservationChoice::Kind::Unlink) {
            t.reservationId.reset();
            t.reservationLabel.reset();
        } else {
            t.reservationId = choice.id;
            t.reservationLabel = choice.label;
        }
    });
}

// The registered flow gets the whole screen and does the work itself. Without one, the tap is
// answered with a message instead of silence.
void PosScreen::_showRemiseDialog() {
    if (const Flow& flow = remiseFlow())
        flow(*this);
    else
        showSnackBar(u"La remise n'est pas encore disponible"_s);
}

void PosScreen::_showEncaisser() {
    if (const Flow& flow = encaisserFlow())
        flow(*this);
    else
        showSnackBar(u"L'encaissement n'est pas encore disponible"_s);
}

// ---- network ----

void PosScreen::_checkConnectivity() {
    // Redraws even if the state is the same and sends no sales, unlike the handler of the network
    // signal.
    const bool offline = platform::connectivity().isOffline();
    refresh([this, offline] { setOffline(offline); });
}

// The flag changes at once and the strip follows over 300 ms. Starting from the present height
// means that a network that returns while the strip is at 20 of its 34 closes it from 20, without
// a jump.
void PosScreen::setOffline(bool offline) {
    m_offline = offline;
    m_offlineAnim->stop();
    m_offlineAnim->setStartValue(m_offlineStrip->height());
    m_offlineAnim->setEndValue(offline ? kOfflineStripHeight : 0);
    m_offlineAnim->start();
}

void PosScreen::showStockNonMisAJour() {
    PosSyncService::StockNonEcrit stock;
    try {
        // The refusals are marked as told after they were read, so a failed read marks nothing. If
        // the marking fails, the names already read are still shown below.
        stock = PosSyncService::stockNonEcrit(m_caisse.id);
        // A refusal is said once: this screen keeps naming it, the next one no longer will.
        PosSyncService::refusSignales(m_caisse.id);
    } catch (const std::exception&) {
        // An unreadable sales list says nothing here; the till says it where it reads the sales.
    }
    // Names refused earlier are kept in m_refusesDits because the next read may leave them out
    // once marked. Full names are compared here, before the shortening, so two long names with the
    // same beginning stay apart.
    for (const QString& nom : std::as_const(stock.refuses))
        if (!m_refusesDits.contains(nom))
            m_refusesDits << nom;
    stock.refuses = m_refusesDits;
    // Each name cut short: a name without spaces would fill the screen.
    constexpr qsizetype kLongest = 40;
    for (QStringList* noms : {&stock.enAttente, &stock.refuses})
        for (QString& nom : *noms)
            if (nom.size() > kLongest)
                nom = RowCanvas::shownPart(RowCanvas::oneLine(nom), kLongest - 1);
    // Both lists empty are expected to give an empty text, which hides the strip again once the
    // waiting changes have been written.
    const QString text = PosSyncService::texteStockNonEcrit(stock);
    m_stockText->setText(text);
    m_stockStrip->setVisible(!text.isEmpty());
}

// Runs at each load of the products, so a text already set ends it at once and the note is said a
// single time per screen. The refusal is marked before the strip shows: if marking throws, the
// strip stays hidden.
void PosScreen::showImportRefuse() {
    // The device's values are the signed-in account's: nothing of them is said, or marked, while
    // another user is viewed or nobody is signed in.
    if (!m_importText->text().isEmpty() || session::viewingAs() || session::noAccount())
        return;
    try {
        const std::optional<pos_models::ImportRefuse> refus = pos_models::importRefuse(m_caisse.id);
        if (!refus || refus->signale)
            return;
        // Said once: this screen keeps saying it, the next one no longer will.
        pos_models::importRefusSignale(m_caisse.id);
        m_importText->setText(pos_models::texteImportRefuse(*refus));
        m_importStrip->show();
    } catch (const std::exception&) {
        // An unreadable mark says nothing; the products shown are the backend's all the same.
    }
}

QString PosScreen::importRefuseShown() const {
    return m_importStrip->isHidden() ? QString() : m_importText->text();
}

// Like the other two notes, empty unless the strip is on show, so the caller gets what the screen
// says now.
QString PosScreen::stockNonMisAJourShown() const {
    return m_stockStrip->isHidden() ? QString() : m_stockText->text();
}

void PosScreen::_synchroniserVentes() {
    // Its outcome shows in the pending count, not here.
    []() -> QCoro::Task<> {
        // The coroutine uses nothing of the screen, and its frame holds the notifier, so a sending
        // under way goes on after the screen closes. A failure is swallowed here because nobody
        // awaits this task to receive it.
        std::shared_ptr<VentesNonSyncNotifier> notifier = providers().read(ventesNonSyncProvider.notifier());
        try {
            co_await notifier->synchroniser();
        } catch (const std::exception&) {
        }
    }();
}
