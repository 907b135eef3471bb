/*
 * Builds the contents of three tabs about a space: its information, its prices and its equipment.
 * Records become cards in a scrolling column that keeps room at the bottom for a floating button.
 * The price and equipment tabs share cardsTab, which shows an empty state when there are no
 * records and wraps the result in a ListTab with an add button. A click on that button opens the
 * matching form sheet, with the caller's refresh run after a save. Price and equipment cards are
 * filled once from the records given, so later changes need a new tab.
 */
#include "features/espaces/screens/espace_tabs.h"

#include "core/format/money_formatter.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/screens/espace_detail_parts.h"
#include "features/espaces/screens/espace_sheets.h"
#include "features/espaces/screens/marketplace_visibility_card.h"
#include "ui/kit/code_text.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/styled_frame.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace espace_detail;

namespace espace_tabs {

namespace {

// A scrolling column of cards, 10 px apart, with room below for the add button.
QScrollArea* cardColumn(const QList<QWidget*>& cards, int bottomRoom) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, bottomRoom);
    column->setSpacing(10);
    for (QWidget* card : cards)
        column->addWidget(card);
    // Takes up the spare height, so that a few cards stay together at the top instead of spreading
    // over the tab.
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

// The badge tone for each price type. A type missing from this table is shown as "muted", the same
// tone as "forfait".
const CodeTable<QString> kTarifTones{{"soiree"_L1, u"accent"_s},
                                     {"journee"_L1, u"info"_s},
                                     {"weekend"_L1, u"success"_s},
                                     {"heure"_L1, u"warning"_s},
                                     {"forfait"_L1, u"muted"_s}};

// Missing values are replaced for display: a dash for the label, 0 for the price and 8 for the
// hours included. The 8 is only a display value and differs from the 12 the form sheet starts
// with.
QFrame* tarifCard(const TarifRecord& tarif) {
    auto [card, layout] = styledFrame<QVBoxLayout>(u"tarif"_s, "infoCard", {16, 14, 16, 14}, 6);
    auto* top = new QHBoxLayout;
    QLabel* libelle = textLabel(tarif.libelle.value_or(u"—"_s), TextStyle::TitleSmall, card);
    libelle->setObjectName(u"libelle"_s);
    top->addWidget(libelle, 1);
    QLabel* type =
        badge(espace_types::tarifLabel(tarif.type), kTarifTones.shownFor(tarif.type, u"muted"_s), card);
    type->setObjectName(u"typeTarif"_s);
    top->addWidget(type, 0, Qt::AlignTop);
    layout->addLayout(top);
    auto* price = new QHBoxLayout;
    QLabel* base = plainLabel(fcfa(tarif.prixBase.value_or(0)), card);
    base->setObjectName(u"prixBase"_s);
    base->setProperty("priceLabel", true);
    setTextStyle(base, TextStyle::TitleLarge);
    price->addWidget(base);
    QLabel* hours = plainLabel(u"· %1h incluses"_s.arg(tarif.dureesIncluses.value_or(8)), card);
    hours->setObjectName(u"heures"_s);
    setTextStyle(hours, TextStyle::BodyMuted);
    price->addWidget(hours);
    price->addStretch();
    layout->addLayout(price);
    // Both a missing and a zero extra-hour price add no line. The form sheet sends 0 when that
    // field is empty, so such a price shows only its base amount.
    if (tarif.prixHeureSup && *tarif.prixHeureSup > 0) {
        QLabel* extra = plainLabel(u"+ "_s + fcfa(*tarif.prixHeureSup) + u"/h sup."_s, card);
        extra->setObjectName(u"heureSup"_s);
        setTextStyle(extra, TextStyle::BodyMuted);
        layout->addWidget(extra);
    }
    const QList<std::pair<bool, QString>> services{{tarif.inclutSon, u"Son"_s},
                                                   {tarif.inclutLumiere, u"Lumière"_s},
                                                   {tarif.inclutNettoyage, u"Nettoyage"_s},
                                                   {tarif.inclutSecurite, u"Sécurité"_s},
                                                   {tarif.inclutParking, u"Parking"_s}};
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    bool any = false;
    for (const auto& [on, label] : services)
        if (on) {
            chips->addWidget(serviceChip(label, card));
            any = true;
        }
    chips->addStretch();
    // A layout that was never added to the card has no owner, so when no service is included it
    // must be deleted here or it would leak.
    if (any)
        layout->addLayout(chips);
    else
        delete chips;
    return card;
}

QFrame* equipementCard(const EquipementRecord& item) {
    auto [card, row] = styledFrame<QHBoxLayout>(u"equipement"_s, "infoCard", {14, 12, 14, 12}, 12);
    auto* tile = new QFrame(card);
    tile->setProperty("choiceIcon", u"info"_s);
    tile->setFixedSize(40, 40);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new IconLabel(categoryIcon(item.categorie), 20, &AppColorsData::info, tile);
    icon->setObjectName(u"categorieIcone"_s);
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* nom = textLabel(item.nom.value_or(u"—"_s), TextStyle::TitleMedium, card);
    nom->setObjectName(u"nom"_s);
    QLabel* categorie = textLabel(item.categorie, TextStyle::BodySmall, card);
    categorie->setObjectName(u"categorie"_s);
    texts->addWidget(nom);
    texts->addWidget(categorie);
    // The stretch of 1 gives the texts all the spare width, which keeps the count against the
    // right edge.
    row->addLayout(texts, 1);
    auto* count = new QVBoxLayout;
    count->setSpacing(0);
    QLabel* quantity = plainLabel(u"× "_s + QString::number(shownQuantity(item)), card);
    quantity->setObjectName(u"quantite"_s);
    setTextStyle(quantity, TextStyle::TitleSmall);
    quantity->setAlignment(Qt::AlignRight);
    QLabel* available = textLabel(u"disponibles"_s, TextStyle::BodySmall, card);
    available->setAlignment(Qt::AlignRight);
    count->addWidget(quantity);
    count->addWidget(available);
    row->addLayout(count);
    return card;
}

} // namespace

// The table is built once, on the first call. A category it does not list gets the inventory icon,
// which the empty equipment tab shows as well.
char32_t categoryIcon(const QString& categorie) {
    static const CodeTable<char32_t> icons{{"mobilier"_L1, 0xefed},     // chair
                                           {"sonorisation"_L1, 0xe32d}, // speaker
                                           {"lumiere"_L1, 0xe0f0},      // lightbulb
                                           {"decoration"_L1, 0xe65f},   // auto awesome
                                           {"cuisine"_L1, 0xe56c},      // restaurant
                                           {"securite"_L1, 0xe32a}};    // security
    return icons.shownFor(categorie, espace_icons::inventory);
}

// Prefers the available count, then the total, then 1. Only a missing value falls through: with 0
// available out of 50 the card shows 0, not 50.
int shownQuantity(const EquipementRecord& item) {
    return item.quantiteDisponible.value_or(item.quantiteTotale.value_or(1));
}

// The button is a child of the tab but stays out of its layout, so it floats over the content. The
// content is added later and so stacks above it, which is why raise() is needed.
ListTab::ListTab(QWidget* content, const QString& addText, const QString& addName, QWidget* parent)
    : QWidget(parent),
      m_add(new QPushButton(materialQIcon(espace_icons::add, Qt::white, 20), addText, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_add->setObjectName(addName);
    m_add->setProperty("fab", true);
    m_add->raise();
    connect(m_add, &QPushButton::clicked, this, &ListTab::addClicked);
}

void ListTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the button, so each resize must place it again, 16 px from the right and
    // bottom edges. It is sized first because the position depends on its size: in a 400 by 600
    // tab, a 150 by 48 button goes to x 234, y 536.
    m_add->adjustSize();
    m_add->move(width() - m_add->width() - 16, height() - m_add->height() - 16);
    m_add->raise();
}

// The first card depends on the kind of space: a listing gets the visibility card, which receives
// refresh, and other spaces get the internal-management card. Area, quartier and description are
// optional and add nothing when missing, whereas an empty address or commune keeps its row and
// shows a dash.
QWidget* infosTab(const EspaceRecord& espace, const QString& id, std::function<void()> refresh) {
    QList<QWidget*> cards;
    if (espace.isListing()) {
        auto* card = new MarketplaceVisibilityCard(espace, id, refresh);
        cards << card;
    } else {
        cards << gestionInterneCard();
    }
    QList<InfoCard::Row> place{{0xe7fb, u"Capacité max"_s, u"%1 personnes"_s.arg(espace.capaciteMax)}};
    if (espace.superficie) {
        QLocale french(QLocale::French);
        french.setNumberOptions(QLocale::OmitGroupSeparator); // "2500 m²"
        // Up to 12 significant digits with no padding zeros and a French decimal comma, so 82.5 is
        // shown as "82,5 m²".
        place.append({0xf1c8, u"Superficie"_s, french.toString(*espace.superficie, 'g', 12) + u" m²"_s});
    }
    place.append({0xe55e, u"Adresse"_s, espace.adresse.isEmpty() ? u"—"_s : espace.adresse});
    if (espace.quartier)
        place.append({0xe55f, u"Quartier"_s, *espace.quartier});
    place.append({0xe7f1, u"Commune"_s, espace.commune.isEmpty() ? u"—"_s : espace.commune});
    auto* placeCard = new InfoCard(place);
    placeCard->setObjectName(u"lieu"_s);
    cards << placeCard;
    auto* conditions =
        new InfoCard({{0xe850, u"Caution"_s, fcfa(espace.cautionMontant)},
                      {0xeb64, u"Acompte requis"_s, u"%1%"_s.arg(espace.acomptePourcentage)},
                      {0xe5c9, u"Annulation"_s, u"%1h avant"_s.arg(espace.delaiAnnulationHeures)}});
    conditions->setObjectName(u"conditions"_s);
    cards << conditions;
    if (espace.description) {
        auto* description = new InfoCard({{0xe873, u"Description"_s, *espace.description}});
        description->setObjectName(u"descriptionCard"_s);
        cards << description;
    }
    // Room below for the "Commande à table" button floating over the tab.
    QScrollArea* scroll = cardColumn(cards, kFloatingButtonRoom);
    // Replaces the 10 px gap and 16 px top margin set by cardColumn with roomier ones.
    // setContentsMargins() sets all four sides, so the bottom room has to be given again.
    scroll->widget()->layout()->setSpacing(14);
    scroll->widget()->layout()->setContentsMargins(20, 20, 20, kFloatingButtonRoom);
    scroll->setObjectName(u"infos"_s);
    return scroll;
}

namespace {

// A tab of cards, one per record, or its empty state; its button opens the
// record's form sheet.
struct CardsTab {
    // The callers fill these fields by position, and five of them are strings: a change of order
    // here would swap texts on screen without a compile error.
    char32_t emptyIcon;
    QString emptyTitle;
    QString emptySubtitle;
    QString addText;
    QString addName;
    QString objectName;
};

// The card builder is a plain function pointer, called once per record in list order. An empty
// list still gets the add button, so the first record can be created from the empty state. The
// texts are used only while building, but openSheet is moved into the connection and lasts until
// the tab is destroyed.
template <class Record>
ListTab* cardsTab(const QList<Record>& records, QFrame* (*card)(const Record&), const CardsTab& texts,
                  std::function<void()> openSheet) {
    QWidget* content;
    if (records.isEmpty()) {
        content = emptyTab(texts.emptyIcon, texts.emptyTitle, texts.emptySubtitle);
    } else {
        QList<QWidget*> cards;
        for (const Record& record : records)
            cards << card(record);
        content = cardColumn(cards, kFloatingButtonRoom);
    }
    auto* tab = new ListTab(content, texts.addText, texts.addName);
    tab->setObjectName(texts.objectName);
    QObject::connect(tab, &ListTab::addClicked, tab, std::move(openSheet));
    return tab;
}

} // namespace

ListTab* tarifsTab(const QList<TarifRecord>& tarifs, const QString& id, std::function<void()> refresh) {
    // The click handler copies id and refresh, because the references passed in may be gone by the
    // time of a click. Each click builds a new sheet, so nothing typed in an earlier one carries
    // over. The task from open() is dropped and runs on by itself.
    return cardsTab<TarifRecord>(
        tarifs, &tarifCard,
        {0xe54e, u"Aucun tarif défini"_s, u"Ajoutez des tarifs pour faciliter vos réservations"_s,
         u"Ajouter un tarif"_s, u"ajouterTarif"_s, u"tarifs"_s},
        [id, refresh] { espace_sheets::open(espace_sheets::tarifFormSheet(id, refresh)); });
}

ListTab* equipementsTab(const QList<EquipementRecord>& items, const QString& id,
                        std::function<void()> refresh) {
    // Same flow as tarifsTab, with the equipment card and sheet; refresh becomes the sheet's
    // onSaved, so closing without saving does not call it.
    return cardsTab<EquipementRecord>(
        items, &equipementCard,
        {espace_icons::inventory, u"Aucun équipement"_s,
         u"Enregistrez vos équipements pour mieux les suivre"_s, u"Ajouter"_s, u"ajouterEquipement"_s,
         u"equipements"_s},
        [id, refresh] { espace_sheets::open(espace_sheets::equipFormSheet(id, refresh)); });
}

} // namespace espace_tabs
