/*
 * Shows the orders of one space as a list of full cards and carries out the staff's actions on
 * them. The provider binding feeds show(), which filters the orders and fills the list; the list
 * calls card() to build a row, with callbacks tied to that order's id. Status changes and payments
 * meet in _write(), which locks the order in m_writing and, on success, invalidates the provider
 * so that fresh orders return through the same binding. The recap sheet has a binding of its own
 * and rebuilds its body for each state.
 */
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/commande_table/presentation/commande_icons.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_text.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/presentation/livraison_controls.h"
#include "features/commande_table/presentation/location_controls.h"
#include "features/commande_table/presentation/tone_widgets.h"
#include "features/commande_table/tables/table_record.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kVerified = 0xef76;
constexpr char32_t kCheckCircle = 0xe86c;
constexpr char32_t kTune = 0xe429;
constexpr char32_t kPayments = 0xef63;
constexpr char32_t kBarChart = 0xe26b;
constexpr char32_t kMap = 0xe55b;
constexpr char32_t kPlace = 0xe55f;
constexpr char32_t kCancel = 0xe5c9;

// A count as the answer writes it, 0 when absent.
QString count(const QJsonObject& map, const QString& key) {
    // A missing key reads as undefined and an explicit JSON null as null; both become "0", so the
    // text does not tell an absent count from a real zero.
    const QJsonValue value = map.value(key);
    return value.isUndefined() || value.isNull() ? u"0"_s : json_text::plain(value);
}

// "👤 <clientNom>   📝 <note>", each only when present.
QString clientLine(const QJsonObject& order) {
    // Collecting the parts first puts the separator only between two of them: a note alone has no
    // leading gap. With neither the line is empty, and CommandeCard then leaves the label out.
    QStringList parts;
    if (order.contains("clientNom"_L1))
        parts << u"👤 "_s + isolated(commande::text(order, u"clientNom"_s));
    if (order.contains("note"_L1))
        parts << u"📝 "_s + isolated(commande::text(order, u"note"_s));
    return parts.join(u"   "_s);
}

// The height of an order's card before it is first shown, from what it holds:
// close enough for the scroll bar; a shown card gives its own.
int estimatedCardHeight(const QJsonObject& order) {
    // Follows the conditions of the CommandeCard constructor, so a block added or resized there
    // needs its share changed here. A paid order with one plain line and nothing else gives 56 +
    // 26 + 57 = 139. Made an unpaid delivery with an address and a phone but no zone, it gains 98
    // for the address box and 178 for the delivery controls, 415 in all.
    constexpr int spacing = 8;
    int height = 28 + 28; // margins, header
    if (order.contains("clientConfirmeAt"_L1))
        height += spacing + 24;
    for (const QJsonObject& line : commande::lignes(order))
        height += spacing + 18 + (commande::hasText(line, u"optionsTexte"_s) ? 16 : 0);
    const bool delivery = commande::isDelivery(order);
    if (delivery && (order.contains("adresseLivraison"_L1) || order.contains("clientTel"_L1)))
        height += spacing + 20 +
                  26 * (int(commande::hasText(order, u"zoneLivraison"_s)) +
                        int(order.contains("adresseLivraison"_L1)) + int(order.contains("clientTel"_L1))) +
                  18;
    if (commande::isRental(order))
        height += spacing + 72;
    if (order.contains("clientNom"_L1) || order.contains("note"_L1))
        height += spacing + 18;
    if (delivery && !commande::isPaid(order))
        height += spacing + 170;
    height += spacing + 1 + spacing + 40;
    if (commande::number(order, u"fraisLivraison"_s) > 0)
        height += 18;
    return height;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

// The status menu: "Annulée" is written in the error colour, of the theme
// shown when the menu is drawn.
class StatutMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // Qt asks for the option of one entry at a time, so the colour stays with that entry. The test
    // reads the action's data, filled in by statutMenu(), and not the label. Several roles are set
    // because styles differ in the one they use for text; HighlightedText keeps the colour while
    // the entry is selected.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        if (action->data().toString() != "ANNULEE"_L1)
            return;
        const QColor error = AppColors::of(this).error;
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText})
            option->palette.setColor(role, error);
    }
};

} // namespace

// `choose` receives the status code, not the label shown. It is copied into each action's handler
// together with the code, since the parameter and the loop variable are gone when an entry is
// picked. `parent` owns the menu.
QMenu* statutMenu(QWidget* parent, std::function<void(QString)> choose) {
    auto* menu = new StatutMenu(parent);
    menu->setObjectName(u"statutMenu"_s);
    for (const QString& statut : commande::statutChoices()) {
        QAction* action = menu->addAction(commande::statutLabel(statut));
        action->setData(statut);
        if (statut == "ANNULEE"_L1)
            action->setIcon(materialQIcon(kCancel, AppColors::of(parent).error, 18));
        QObject::connect(action, &QAction::triggered, menu, [choose, statut] { choose(statut); });
    }
    return menu;
}

// Builds the card once, from top to bottom, and has no way to refill it: changed order data needs
// a new card. The order is moved into a shared map so that the rental and delivery blocks can go
// on holding it independently of the card's own lifetime.
CommandeCard::CommandeCard(QJsonObject order, StatusAction statut, Action payer, Action changed,
                           QWidget* parent)
    : QFrame(parent), m_order(std::make_shared<QJsonObject>(std::move(order))) {
    setObjectName(u"commandeCard"_s);
    setProperty("card", true);
    const QJsonObject& o = *m_order;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    const AppColorsData c = AppColors::of(this);
    const commande::ModeChip mode = commande::modeChip(o, c);
    auto* header = new QHBoxLayout;
    // Delivery is tested first, so the pickup mode counts for other orders alone; what is neither
    // delivery nor A_EMPORTER gets gold.
    const ToneField modeTone = commande::isDelivery(o)                       ? &AppColorsData::info
                               : commande::modeRetrait(o) == "A_EMPORTER"_L1 ? &AppColorsData::warning
                                                                             : &AppColorsData::gold;
    auto* chip = new ToneChip(mode.label, modeTone, mode.icon, true, this);
    chip->setObjectName(u"mode"_s);
    header->addWidget(chip);
    QLabel* reference = textLabel(commande::text(o, u"reference"_s), TextStyle::BodyMuted, this);
    reference->setObjectName(u"reference"_s);
    header->addWidget(reference, 1);
    if (o.contains("clientConfirmeAt"_L1))
        header->addWidget(new IconLabel(kVerified, 18, &AppColorsData::success, this));
    const QString statutValue = commande::statut(o);
    // The muted tone stays for a status outside the four tested below, so an unknown code still
    // gets a badge, in a neutral colour.
    ToneField statutTone = &AppColorsData::textMuted;
    if (statutValue == "EN_ATTENTE"_L1)
        statutTone = &AppColorsData::warning;
    else if (statutValue == "EN_PREPARATION"_L1)
        statutTone = &AppColorsData::info;
    else if (statutValue == "SERVIE"_L1)
        statutTone = &AppColorsData::gold;
    else if (statutValue == "PAYEE"_L1)
        statutTone = &AppColorsData::success;
    auto* badge = new ToneChip(commande::statutLabel(statutValue), statutTone, 0, true, this);
    badge->setObjectName(u"statut"_s);
    header->addWidget(badge);
    column->addLayout(header);

    if (o.contains("clientConfirmeAt"_L1)) {
        auto* confirmed = new ToneChip(u"Réception confirmée par le client"_s, &AppColorsData::success,
                                       0xe5ca, false, this);
        confirmed->setObjectName(u"confirmee"_s);
        column->addWidget(confirmed);
    }

    for (const QJsonObject& line : commande::lignes(o)) {
        auto* row = new QHBoxLayout;
        QLabel* quantite = textLabel(commande::quantiteText(line) + u"×  "_s, TextStyle::SectionTitle, this);
        // Quantity and amount are pinned to the top so that they stay level with the product name
        // when an options text makes the row taller.
        row->addWidget(quantite, 0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        QLabel* nom = textLabel(commande::text(line, u"nomProduit"_s), TextStyle::BodyMedium, this);
        nom->setObjectName(u"ligne"_s);
        names->addWidget(nom);
        if (commande::hasText(line, u"optionsTexte"_s)) {
            QLabel* options = textLabel(commande::text(line, u"optionsTexte"_s), TextStyle::BodySmall, this);
            options->setObjectName(u"options"_s);
            names->addWidget(options);
        }
        row->addLayout(names, 1);
        row->addWidget(textLabel(fcfa(commande::lineAmount(line)), TextStyle::BodyMuted, this), 0,
                       Qt::AlignTop);
        column->addLayout(row);
    }

    const bool delivery = commande::isDelivery(o);
    if (delivery && (o.contains("adresseLivraison"_L1) || o.contains("clientTel"_L1))) {
        auto* box = new QFrame(this);
        box->setObjectName(u"adresse"_s);
        box->setProperty("tone", u"info"_s);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(4);
        const auto fact = [&](char32_t icon, const QString& text, TextStyle style) {
            auto* row = new QHBoxLayout;
            row->addWidget(new IconLabel(icon, 16, &AppColorsData::info, box));
            row->addWidget(textLabel(text, style, box), 1);
            lines->addLayout(row);
        };
        if (commande::hasText(o, u"zoneLivraison"_s))
            fact(kMap, u"Zone : "_s + isolated(commande::text(o, u"zoneLivraison"_s)), TextStyle::TitleSmall);
        if (o.contains("adresseLivraison"_L1))
            fact(kPlace, commande::text(o, u"adresseLivraison"_s), TextStyle::BodyMedium);
        if (o.contains("clientTel"_L1))
            fact(commande_icons::phone, commande::text(o, u"clientTel"_s), TextStyle::BodyMedium);
        lines->addWidget(textLabel(u"💵 Paiement à la livraison"_s, TextStyle::BodyMuted, box));
        column->addWidget(box);
    }
    if (commande::isRental(o))
        column->addWidget(new LocationControls(m_order, changed, this));
    if (const QString client = clientLine(o); !client.isEmpty()) {
        QLabel* label = textLabel(client, TextStyle::BodyMuted, this);
        label->setObjectName(u"client"_s);
        column->addWidget(label);
    }
    // Decides two places: the delivery controls are for unpaid deliveries, and the footer holds
    // either the paid mark or the status menu with the payment button, never both.
    const bool paid = commande::isPaid(o);
    if (delivery && !paid)
        column->addWidget(new LivraisonControls(m_order, changed, this));
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    auto* totals = new QVBoxLayout;
    totals->setSpacing(0);
    QLabel* total = textLabel(fcfa(commande::number(o, u"total"_s)), TextStyle::TitleMedium, this);
    total->setObjectName(u"total"_s);
    totals->addWidget(total);
    if (const double fee = commande::number(o, u"fraisLivraison"_s); fee > 0) {
        QLabel* frais = textLabel(u"dont "_s + fcfa(fee) + u" livraison"_s, TextStyle::BodyMuted, this);
        frais->setObjectName(u"frais"_s);
        totals->addWidget(frais);
    }
    footer->addLayout(totals, 1);
    if (paid) {
        auto* done = new ToneChip(u"Payé"_s, &AppColorsData::success, kCheckCircle, false, this);
        done->setObjectName(u"paye"_s);
        footer->addWidget(done);
    } else {
        QToolButton* menu = iconToolButton(kTune, u"Changer le statut"_s, u"changerStatut"_s, this);
        // InstantPopup opens the menu as soon as the button is pressed, as the button has no
        // action of its own. setMenu() does not take ownership, so the button is also given as the
        // menu's parent and deletes it.
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setMenu(statutMenu(menu, statut));
        footer->addWidget(menu);
        auto* encaisser = new ToneButton(u"Encaisser"_s, &AppColorsData::success, kPayments, this);
        encaisser->setObjectName(u"encaisser"_s);
        connect(encaisser, &QPushButton::clicked, this, [payer] { payer(); });
        footer->addWidget(encaisser);
    }
    column->addLayout(footer);
}

MenuCommandesScreen::MenuCommandesScreen(QString espaceId, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)),
      m_list(new RecordList<QJsonObject>(std::make_unique<NoRowPainter<QJsonObject>>())) {
    setObjectName(u"MenuCommandesScreen"_s);
    const ScreenFrame frame(this, u"Commandes reçues"_s);
    frame.addRefresh([this] { _refresh(); }, ScreenFrame::RefreshKey::F5);
    QToolButton* recap = iconToolButton(kBarChart, u"Récap du jour"_s, u"recap"_s, frame.bar());
    recap->setProperty("accentIcon", true);
    connect(recap, &QToolButton::clicked, this, [this] { _showStats(); });
    frame.bar()->addAction(recap);
    QVBoxLayout* layout = frame.column();

    m_list->setObjectName(u"commandes"_s);
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(16, 12, 16, 24));
    m_list->setMaxRowWidth(720);
    m_list->model().setText([](const QJsonObject& o) { return commande::text(o, u"reference"_s); });
    // Both functions must describe the same card: the second stands in for its height until the
    // first has built it, and the further the estimate is off, the more the scroll range shifts
    // when the card appears.
    m_list->setRowWidgets([this](const QJsonObject& order, QWidget* parent) { return card(order, parent); },
                          [](const QJsonObject& order, int) { return estimatedCardHeight(order); });
    m_states = new AsyncStateView(m_list, this);
    QLabel* empty = textLabel(u"Aucune commande pour le moment."_s, TextStyle::BodyMuted);
    empty->setObjectName(u"vide"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_states->setEmptyWidget(empty);
    connect(m_states, &AsyncStateView::retry, this, &MenuCommandesScreen::_refresh);
    layout->addWidget(m_states, 1);

    // The binding comes last because show() uses m_list and m_states, which must both exist before
    // a first value can arrive.
    m_rows.bind(
        this, menuCommandesProvider, [this] { return m_espaceId; },
        [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

ListView* MenuCommandesScreen::list() const {
    return m_list;
}

// Loading and error return before the model is touched, so it keeps the records it had. Row
// numbers count the shown orders: with the second of three cancelled, row 1 is the third order of
// the answer. If all are cancelled, the empty text appears as for an empty answer.
void MenuCommandesScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_states->showLoading();
        return;
    case AsyncDisplay::Error:
        m_states->showError(u"Erreur de chargement.\n"_s + commande::failureText(value.error()));
        return;
    case AsyncDisplay::Data:
        break;
    }
    QList<QJsonObject> shown;
    for (const QJsonObject& order : value.value())
        if (commande::text(order, u"statut"_s) != "ANNULEE"_L1)
            shown.append(order);
    m_list->model().setRecords(shown);
    if (shown.isEmpty())
        m_states->showEmpty();
    else
        m_states->showContent();
}

void MenuCommandesScreen::_refresh() {
    // Drops the provider's value for this space; the new one reaches show() through the binding,
    // not through a result returned here.
    providers().invalidate(menuCommandesProvider(m_espaceId));
}

// The status and payment callbacks go through a QPointer and do nothing once the screen is gone.
// The change callback needs just the space id, so it still reloads the orders when a step's answer
// arrives after the screen has closed.
CommandeCard* MenuCommandesScreen::card(const QJsonObject& order, QWidget* parent) {
    const QPointer<MenuCommandesScreen> self(this);
    const QString id = commande::id(order);
    const QString espaceId = m_espaceId;
    return new CommandeCard(
        order,
        [self, id](const QString& statut) {
            if (self)
                self->_setStatut(id, statut);
        },
        [self, id] {
            if (self)
                self->_payer(id);
        },
        [espaceId] { providers().invalidate(menuCommandesProvider(espaceId)); }, parent);
}

// Gives null when the list has no widget for the row, since qobject_cast passes a null pointer
// through; check the result before use.
CommandeCard* MenuCommandesScreen::cardAt(int row) const {
    return qobject_cast<CommandeCard*>(m_list->rowWidget(row));
}

QCoro::Task<> MenuCommandesScreen::_setStatut(QString id, QString statut) {
    return _write(id,
                  [id, statut](MenuApi api) -> QCoro::Task<> { co_await api.setCommandeStatut(id, statut); });
}

// Takes the same route as _setStatut(), so a payment and a status change of one order also exclude
// each other.
QCoro::Task<> MenuCommandesScreen::_payer(QString id) {
    return _write(id, [id](MenuApi api) -> QCoro::Task<> { co_await api.payerCommande(id); });
}

// `call` is taken by value because a lambda coroutine reads its captures from the lambda object,
// which must therefore live in this frame until the await ends. A failed call is reported in a
// snack bar and not rethrown, so the returned task gives the caller no sign of it.
QCoro::Task<> MenuCommandesScreen::_write(QString id, std::function<QCoro::Task<>(MenuApi)> call) {
    // A second tap while the first waits for its answer would go out under a
    // key of its own: a second payment.
    if (m_writing.contains(id))
        co_return;
    // The lock is per order: while A waits, another call for A returns at once and one for B goes
    // out. It is taken before the first suspension, so two quick taps cannot both pass the test
    // above.
    m_writing.insert(id);
    QPointer<MenuCommandesScreen> self(this);
    // Releases the order on success and on failure alike; otherwise it would stay locked after an
    // error. The pointer test covers a screen closed during the wait, whose m_writing no longer
    // exists.
    auto done = qScopeGuard([self, id] {
        if (self)
            self->m_writing.remove(id);
    });
    // Copied before the await because the reload that follows is due even when the screen, and its
    // member, are gone.
    const QString espaceId = m_espaceId;
    MenuApi api = providers().read(menuApiProvider);
    try {
        co_await call(api);
        providers().invalidate(menuCommandesProvider(espaceId));
    } catch (...) {
        if (self)
            showSnackBar(commande::failureLine(u"Échec"_s, std::current_exception()), SnackKind::Error,
                         kSnackDuration, self);
    }
}

QCoro::Task<> MenuCommandesScreen::_showStats() {
    // The sheet gets its own copy of the space id and nothing here uses the screen after the
    // await, so this coroutine does not need the screen to stay open.
    auto* sheet = new StatsSheet(m_espaceId);
    co_await sheet->openAsSheet();
}

StatsSheet::StatsSheet(QString espaceId)
    : SheetScaffold(u"Récap du jour"_s), m_espaceId(std::move(espaceId)) {
    setObjectName(u"statsSheet"_s);
    // Read anew at each opening: a value kept for the whole run would show
    // yesterday's recap after midnight.
    providers().invalidate(menuStatsJourProvider(m_espaceId));
    m_stats.bind(
        this, menuStatsJourProvider, [id = m_espaceId] { return id; },
        [this](const AsyncValue<QJsonObject>& value) { show(value); });
}

// Replaces the whole body for each value, so no widget of an earlier state is left to update.
// deleteLater() puts off the old body's destruction until control is back in the event loop. At
// the first call m_body is null and there is nothing to remove.
void StatsSheet::show(const AsyncValue<QJsonObject>& value) {
    if (m_body)
        m_body->deleteLater();
    m_body = new QWidget(this);
    m_body->setObjectName(u"statsBody"_s);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    column()->addWidget(m_body);
    switch (value.display()) {
    case AsyncDisplay::Loading:
        layout->addWidget(new ProgressRing(28, 3, QColor(), m_body), 0, Qt::AlignCenter);
        return;
    case AsyncDisplay::Error: {
        QLabel* error =
            textLabel(u"Erreur : "_s + commande::failureText(value.error()), TextStyle::BodyMedium, m_body);
        error->setObjectName(u"erreur"_s);
        error->setProperty("fieldError", true);
        layout->addWidget(error);
        return;
    }
    case AsyncDisplay::Data:
        break;
    }
    const QJsonObject stats = value.value();
    auto* boxes = new QHBoxLayout;
    const auto box = [&](const QString& name, const QString& label, const QString& figure) {
        auto* frame = new QFrame(m_body);
        frame->setObjectName(name);
        frame->setProperty("infoBox", true);
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(12, 10, 12, 10);
        QLabel* valueLabel = textLabel(figure, TextStyle::TitleMedium, frame);
        valueLabel->setObjectName(u"valeur"_s);
        inner->addWidget(valueLabel);
        inner->addWidget(textLabel(label, TextStyle::BodyMuted, frame));
        boxes->addWidget(frame, 1);
    };
    box(u"nbCommandes"_s, u"Commandes"_s, count(stats, u"nbCommandes"_s));
    box(u"totalEncaisse"_s, u"Encaissé"_s, fcfa(commande::number(stats, u"totalEncaisse"_s)));
    box(u"resteARegler"_s, u"À régler"_s, fcfa(commande::number(stats, u"resteARegler"_s)));
    layout->addLayout(boxes);
    layout->addWidget(textLabel(u"Par table"_s, TextStyle::BodyMuted, m_body));
    // A missing or non-array "tables" reads as an empty array and gives the same text as a day
    // without orders; the loop below then adds nothing.
    const QJsonArray tables = stats.value("tables"_L1).toArray();
    if (tables.isEmpty()) {
        QLabel* none = textLabel(u"Aucune commande aujourd'hui."_s, TextStyle::BodyMuted, m_body);
        none->setObjectName(u"aucuneTable"_s);
        layout->addWidget(none);
    }
    for (const QJsonValue& item : tables) {
        const QJsonObject table = item.toObject();
        auto* row = new QHBoxLayout;
        QLabel* numero = textLabel(table_record::label(json_text::plain(table.value("numero"_L1))),
                                   TextStyle::TitleSmall, m_body);
        numero->setObjectName(u"tableNumero"_s);
        // Each table row is a layout of its own and shares no widths with the others; the fixed
        // width is what lines up their second column.
        numero->setFixedWidth(90);
        row->addWidget(numero);
        row->addWidget(textLabel(count(table, u"nbCommandes"_s) + u" cmd · "_s +
                                     count(table, u"nbClients"_s) + u" client(s)"_s,
                                 TextStyle::BodyMuted, m_body),
                       1);
        row->addWidget(new ToneChip(fcfa(commande::number(table, u"totalEncaisse"_s)),
                                    &AppColorsData::success, 0, false, m_body));
        layout->addLayout(row);
    }
}
