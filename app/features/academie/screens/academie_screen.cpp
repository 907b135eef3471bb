/*
 * Shows the user guide as a column of remote guide cards, or of built-in topics when no guides are
 * available. The binding to the guides provider feeds AcademieScreen::show, which decides between
 * the two and rebuilds the column when needed. A topic tile keeps its whole content as a child
 * widget and merely shows or hides it, while a guide card holds its summary and opens another page
 * by route. The decision rests on two flags, which record whether the column was filled before and
 * with which kind.
 */
#include "features/academie/screens/academie_screen.h"

#include "features/academie/academie_routes.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kSchool = 0xe80c;
constexpr char32_t kMenuBook = 0xea19;
constexpr char32_t kChevronRight = 0xe5cc;
constexpr char32_t kExpandMore = 0xe5cf;
constexpr char32_t kExpandLess = 0xe5ce;
constexpr char32_t kLightbulb = 0xe0f0;
constexpr char32_t kPlayCircle = 0xe1c4;

// A square of `side` tinted with a palette colour, holding an icon in it.
QFrame* academieIconSquare(char32_t icon, QColor AppColorsData::*colour, int side, QWidget* parent) {
    auto* square = new QFrame(parent);
    square->setObjectName(u"carreIcone"_s);
    square->setFixedSize(side, side);
    // The colour travels as a pointer to a palette member, so the lambda looks it up in whichever
    // palette it is handed. The object name in the selector keeps the background and radius from
    // applying to frames inside the square.
    followPalette(square, [colour](const AppColorsData& c) {
        return u"QFrame#carreIcone { background: %1; border: none; border-radius: 10px; }"_s.arg(
            cssColor(withAlpha(c.*colour, 0.14)));
    });
    auto* layout = new QHBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    // The icon takes 11/20 of the side in whole numbers: 36 gives 19 and 40 gives 22. Multiplying
    // first matters, since 11 / 20 alone would be 0.
    layout->addWidget(new IconLabel(icon, side * 11 / 20, colour, square), 0, Qt::AlignCenter);
    return square;
}

// A body label whose colour comes from the palette. `extra` holds further style declarations
// placed after the colour, such as a font weight, and may be empty. It goes into the same style
// string because a separate style sheet set on the label would replace the colour.
QLabel* academieColoured(const QString& text, QColor AppColorsData::*colour, const QString& extra,
                         QWidget* parent) {
    QLabel* label = textLabel(text, TextStyle::BodyMedium, parent);
    followPalette(label, [colour, extra](const AppColorsData& c) {
        return u"color: %1; %2"_s.arg(cssColor(c.*colour), extra);
    });
    return label;
}

} // namespace

// Builds the list anew on each call. The entries are filled by position: icon, colour, title,
// intro, example, then steps. Title, intro and example are all strings, so swapping two of them
// still compiles and only shows on screen. The example stands before the steps here although the
// tile displays it after them.
QList<_Sujet> _sujets() {
    using C = AppColorsData;
    return {
        {0xeb9b,
         &C::gold,
         u"Premiers pas"_s,
         u"Vous venez de créer votre compte : voici les 3 étapes pour démarrer."_s,
         u"Un maquis « OBV » à Yopougon : créez l'espace, ajoutez « Bière 1000 F » et « Eau 500 F » au "
         u"catalogue, puis "
         "vous êtes prêt à vendre."_s,
         {u"Créez votre premier espace (onglet Espaces → bouton +)."_s,
          u"Ajoutez vos produits à la Caisse (Caisse → ouvrez une caisse → Catalogue)."_s,
          u"Créez une réservation, ou partagez votre lien de réservation public."_s}},
        {0xe7ee,
         &C::info,
         u"Espaces"_s,
         u"Un « espace » = un lieu que vous gérez ou louez (salle, maquis, villa…)."_s,
         u"Salle de mariage 200 places, tarif « à partir de 300 000 F », acompte 10 000 F pour bloquer une date."_s,
         {u"Onglet Espaces → + pour en créer un."_s,
          u"Renseignez le nom, le type, la capacité et les tarifs."_s,
          u"Ajoutez des photos pour le rendre attractif."_s,
          u"Générez le lien de réservation public à partager."_s}},
        {0xe614,
         &C::success,
         u"Réservations"_s,
         u"Gérez les événements réservés dans vos espaces, du 1er contact à la fin."_s,
         u"« Mariage Nalia & Tiébo », 07 juil., 150 invités, espace OBV, acompte payé → statut Confirmée."_s,
         {u"Bouton + → Nouvelle réservation."_s,
          u"Choisissez l'espace, le client, la date et le nombre d'invités."_s,
          u"L'acompte bloque la date."_s, u"Faites évoluer le statut : Option → Confirmée → Terminée."_s}},
        {0xe157,
         &C::info,
         u"Lien de réservation public"_s,
         u"Laissez vos clients réserver eux-mêmes, sans vous appeler."_s,
         u"Un lien par espace, réutilisable à l'infini : chaque personne qui le remplit crée sa propre "
         u"demande de "
         "réservation."_s,
         {u"Depuis un espace, générez le lien de réservation."_s, u"Partagez-le (WhatsApp, réseaux, bio…)."_s,
          u"Chaque client ouvre le lien, remplit le formulaire et paie l'acompte."_s,
          u"Vous recevez la demande directement dans l'app."_s}},
        {0xf17e,
         &C::gold,
         u"Caisse (POS)"_s,
         u"Vendre et encaisser sur place : boissons, tickets, plats, services."_s,
         u"3× Bière (3000 F) + 1× Eau (500 F) = 3500 F, payé en Wave → reçu envoyé."_s,
         {u"Ajoutez vos produits (Caisse → Catalogue), avec photo et prix."_s,
          u"Ouvrez une caisse, touchez les produits pour remplir le panier."_s,
          u"Bouton Encaisser → choisissez le moyen de paiement (espèces, Wave, Orange, MTN, carte)."_s,
          u"Envoyez le reçu au client (WhatsApp) si besoin."_s}},
        {0xe8cc,
         &C::warning,
         u"Multi-panier & client"_s,
         u"Servez plusieurs tables/clients en même temps, sans mélanger."_s,
         u"« Panier 1 » = table de Séliba, « Panier 2 » = table d'Ubano : chacun son addition, chacun son reçu."_s,
         {u"Créez plusieurs paniers en parallèle (bouton + en haut)."_s,
          u"Rattachez un client (nom + téléphone) pour un reçu nominatif."_s,
          u"Encaissez chaque panier séparément."_s}},
        {0xf206,
         &C::success,
         u"Commande à table (QR)"_s,
         u"Le client commande depuis sa table en scannant un QR — idéal maquis/resto."_s,
         u"Table 12 : le client commande 2 bières, le serveur les voit dans l'app, encaisse, puis clôture la table."_s,
         {u"Générez un QR unique par table, imprimez-les et posez-les."_s,
          u"Le client scanne → voit votre menu en ligne → commande."_s,
          u"Vous recevez une notification à chaque commande."_s,
          u"Le serveur scanne la table dans l'app (icône QR de l'accueil) pour voir et encaisser les commandes."_s,
          u"Clôturez la table quand tout est réglé."_s}},
        {0xef6b,
         &C::info,
         u"Contrôle d'accès (badges)"_s,
         u"Valider les entrées d'un événement avec des badges QR."_s,
         u"Concert de 300 places : chaque billet a son QR, scanné une seule fois à l'entrée."_s,
         {u"Les tickets / réservations génèrent des badges QR."_s,
          u"À l'entrée, ouvrez le scanner « Contrôle d'accès » (icône QR de l'accueil)."_s,
          u"Scannez chaque badge : l'app indique s'il est valide."_s}},
        {0xe850,
         &C::success,
         u"Finance"_s,
         u"Suivez l'argent qui entre et qui sort."_s,
         u"CA caisse du jour + acomptes réservations − dépenses = votre solde."_s,
         {u"Les ventes en caisse remontent automatiquement en Finance."_s,
          u"Ajoutez les entrées/sorties manuelles (loyer, achats, salaires…)."_s,
          u"Consultez les rapports pour voir votre résultat."_s}},
        {0xf233,
         &C::info,
         u"Équipe & rôles"_s,
         u"Faites travailler votre personnel, chacun avec les bons accès."_s,
         u"Un serveur ne voit que la Caisse et le scan des tables ; un comptable ne voit que la Finance."_s,
         {u"Plus → Mon équipe → invitez un employé."_s,
          u"Choisissez son rôle : serveur, caissier, sécurité, comptable…"_s,
          u"Il n'aura accès qu'aux fonctions de son rôle."_s}},
    };
}

// Builds the complete tile at once, closed. The body is created in the initialiser list, but the
// arrow has to wait until the head button exists, as it is a child of it; toggle() needs both
// pointers set.
_SujetTile::_SujetTile(_Sujet sujet, QWidget* parent)
    : QFrame(parent), m_body(new QWidget(this)), m_arrow(nullptr) {
    setObjectName(u"sujet"_s);
    setProperty("card", u"true"_s);
    setAccessibleName(sujet.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);
    // The whole head is one button, so a click on it and the keyboard handling of QPushButton both
    // lead to toggle().
    auto* head = new QPushButton(this);
    head->setObjectName(u"entete"_s);
    head->setProperty("variant", u"text"_s);
    head->setFlat(true);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 4, 0, 4);
    headRow->addWidget(academieIconSquare(sujet.icon, sujet.colour, 36, head));
    QLabel* title = textLabel(sujet.title, TextStyle::TitleSmall, head);
    title->setObjectName(u"titre"_s);
    headRow->addWidget(title, 1);
    m_arrow = new IconLabel(kExpandMore, 22, &AppColorsData::textMuted, head);
    headRow->addWidget(m_arrow);
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed on
    // it, and this one has neither. The minimum height makes the room: the 36 pixel square plus
    // margins of 4 above and below needs 44, which fits in 48.
    head->setMinimumHeight(48);
    // Lets clicks on the icon, title and arrow fall through to the button beneath them. This has
    // to run after those children are added, because findChildren only sees the ones that exist
    // now.
    for (QWidget* child : head->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(head, &QPushButton::clicked, this, &_SujetTile::toggle);
    column->addWidget(head);

    m_body->setObjectName(u"contenu"_s);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 6);
    body->setSpacing(8);
    auto* introRow = new QHBoxLayout;
    introRow->addWidget(new IconLabel(kLightbulb, 18, &AppColorsData::warning, m_body), 0, Qt::AlignTop);
    QLabel* intro = textLabel(sujet.intro, TextStyle::BodyMedium, m_body);
    intro->setObjectName(u"intro"_s);
    introRow->addWidget(intro, 1);
    body->addLayout(introRow);
    QLabel* how = plainLabel(u"COMMENT FAIRE"_s, m_body);
    how->setProperty("settingsHeading", true);
    body->addWidget(how);
    // Raised before use, so the badges count from 1 in the order of the steps.
    int number = 0;
    for (const QString& step : sujet.steps) {
        auto* stepRow = new QHBoxLayout;
        QLabel* badge = plainLabel(QString::number(++number), m_body);
        badge->setObjectName(u"numero"_s);
        badge->setAlignment(Qt::AlignCenter);
        // A fixed 22 by 22 square with a radius of 11, half its side, draws as a circle. Changing
        // the size means changing the radius in the style below.
        badge->setFixedSize(22, 22);
        followPalette(badge, [](const AppColorsData& c) {
            return u"background: %1; color: #ffffff; border-radius: 11px; font-size: 11px; font-weight: 700;"_s
                .arg(cssColor(c.gold));
        });
        stepRow->addWidget(badge, 0, Qt::AlignTop);
        QLabel* text = textLabel(step, TextStyle::BodyMedium, m_body);
        text->setObjectName(u"etape"_s);
        stepRow->addWidget(text, 1);
        body->addLayout(stepRow);
    }
    auto* example = new QFrame(m_body);
    followSurface(example, u"exemple"_s, u"border: 1px solid %1; border-radius: 10px;"_s);
    auto* exampleRow = new QHBoxLayout(example);
    exampleRow->setContentsMargins(10, 8, 10, 8);
    exampleRow->addWidget(new IconLabel(kPlayCircle, 18, &AppColorsData::gold, example), 0, Qt::AlignTop);
    auto* exampleText = new QVBoxLayout;
    exampleText->setSpacing(2);
    exampleText->addWidget(
        academieColoured(u"Exemple — "_s, &AppColorsData::gold, u"font-weight: 700;"_s, example));
    QLabel* exampleLine = academieColoured(sujet.example, &AppColorsData::textMuted, {}, example);
    exampleLine->setObjectName(u"exempleTexte"_s);
    exampleText->addWidget(exampleLine);
    exampleRow->addLayout(exampleText, 1);
    body->addWidget(example);
    column->addWidget(m_body);
    // Hidden explicitly so that the body does not appear along with the tile. This matches the
    // arrow's initial kExpandMore and makes isOpen() answer false from the start.
    m_body->hide();
}

// Asks isHidden() rather than isVisible(): the latter is also false while a parent is not shown,
// which would make an open tile on a hidden page report itself closed.
bool _SujetTile::isOpen() const {
    return !m_body->isHidden();
}

// The body's own visibility is the only record of the state, so no flag can drift from it. The new
// state is read once, before the change, and then drives body, arrow shape and arrow colour alike.
void _SujetTile::toggle() {
    const bool open = !isOpen();
    m_body->setVisible(open);
    m_arrow->setCodepoint(open ? kExpandLess : kExpandMore);
    m_arrow->setColor(open ? AppColors::of(this).gold : AppColors::of(this).textMuted);
}

// Takes the summary by value and moves it into m_guide. From then on the constructor reads
// m_guide, because the parameter has been moved from and its strings can no longer be relied on.
_GuideCard::_GuideCard(GuideSummary guide, QWidget* parent) : QFrame(parent), m_guide(std::move(guide)) {
    setObjectName(u"guide"_s);
    setProperty("card", u"true"_s);
    setCursor(Qt::PointingHandCursor);
    // A plain frame takes no focus by default. Without this policy the card could not be reached
    // with Tab, and keyPressEvent would not get its keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_guide.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(academieIconSquare(kMenuBook, &AppColorsData::gold, 40, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = textLabel(m_guide.title, TextStyle::TitleSmall, this);
    title->setObjectName(u"titre"_s);
    texts->addWidget(title);
    QLabel* excerpt = textLabel(m_guide.excerpt, TextStyle::BodyMuted, this);
    excerpt->setObjectName(u"extrait"_s);
    // Two lines at most.
    excerpt->setMaximumHeight(excerpt->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(excerpt);
    row->addLayout(texts, 1);
    row->addWidget(new IconLabel(kChevronRight, 20, &AppColorsData::textMuted, this));
}

// QWidget's default handler ignores a press, which would pass it to the parent and leave this card
// without the matching release.
void _GuideCard::mousePressEvent(QMouseEvent* event) {
    event->accept(); // the release that follows opens the guide
}

// Opens on release, and only for the left button with the pointer still over the card. Pressing,
// dragging off and letting go therefore cancels the click.
void _GuideCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

// Return, the keypad's Enter and Space act like a click. Other keys go to the base class, which
// ignores them so that they can travel on to the parent widgets.
void _GuideCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        open();
    else
        QFrame::keyPressEvent(event);
}

// The slug identifies the guide whose body the detail page requests; the title goes along so that
// the page can show its heading before that body has arrived.
void _GuideCard::open() {
    routes::open(route::guideDetail, {{u"slug"_s, m_guide.slug}, {u"title"_s, m_guide.title}});
}

// Sets up the fixed parts, then binds the provider. m_content is created without a parent in the
// initialiser list and belongs to the content widget once setLayout() has run. Only the rows
// inside it change later; the header stays.
AcademieScreen::AcademieScreen(QWidget* parent) : QWidget(parent), m_content(new QVBoxLayout) {
    setObjectName(u"AcademieScreen"_s);
    auto* page = new PageScaffold(this, u"Académie"_s);
    auto* header = new QFrame(this);
    header->setObjectName(u"entete"_s);
    header->setProperty("card", u"accent"_s);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(14);
    headerRow->addWidget(new IconLabel(kSchool, 32, &AppColorsData::gold, header), 0, Qt::AlignTop);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->addWidget(textLabel(u"Guide d'utilisation"_s, TextStyle::TitleSmall, header));
    headerTexts->addWidget(
        textLabel(u"Tout ce qu'il faut savoir, étape par étape. Touchez un sujet pour l'ouvrir."_s,
                  TextStyle::BodyMuted, header));
    headerRow->addLayout(headerTexts, 1);
    page->column()->addWidget(header);
    auto* content = new QWidget(this);
    content->setObjectName(u"contenu"_s);
    content->setLayout(m_content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(10);
    page->column()->addWidget(content);
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // page.
    page->column()->addStretch();
    // Comes last because show() fills m_content, which must already be installed on its widget.
    m_guides.bind(this, academieGuidesProvider,
                  [this](const AsyncValue<QList<GuideSummary>>& value) { show(value); });
}

// Called with each state of the guides request. Going from topics to guides, from guides to
// topics, or from guides to a newer list empties the column and refills it; only topics followed
// by topics leaves it alone.
void AcademieScreen::show(const AsyncValue<QList<GuideSummary>>& value) {
    // The topics stand in for the guides while they load, fail or are none.
    const bool guides = value.hasValue() && !value.hasError() && !value.value().isEmpty();
    // m_built lets the first call through: m_showingGuides starts as false, so without it a first
    // state that is still loading would return here and leave the page empty.
    if (m_built && !guides && !m_showingGuides)
        return; // the topics stay as they are (opened or not)
    // takeAt() hands the layout item to the caller, who must delete it, while the widget needs its
    // own deletion. deleteLater() waits for the event loop, so the widget is hidden first;
    // otherwise the old rows could still be drawn among the new ones.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Both flags are set before the rows are added and describe the column from here on, for the
    // test at the next call.
    m_built = true;
    m_showingGuides = guides;
    if (guides) {
        for (const GuideSummary& guide : value.value())
            m_content->addWidget(new _GuideCard(guide, this));
    } else {
        // Each tile starts closed, so topics that were opened before a spell of guides come back
        // folded.
        for (const _Sujet& sujet : _sujets())
            m_content->addWidget(new _SujetTile(sujet, this));
    }
}
