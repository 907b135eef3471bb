/*
 * Shows the current order in two forms, a fixed-width side panel and a compact bar that unfolds.
 * Both receive a whole PanierInputs through setInputs, keep it in m_in and rewrite their widgets
 * from it; neither computes an amount or alters the cart. Clicks go out through the callbacks held
 * in m_in, and their effect appears when setInputs is called again. Widgets are made late: the
 * panel's lines and footer with the first cart line, the bar's whole content with its first
 * inputs. Parts of the icon buttons are found again by their object names.
 */
#include "features/pos/selling/panier_view.h"
#include "features/pos/pos_icons.h"

#include "core/format/money_formatter.h"
#include "features/pos/selling/panier_lignes.h"
#include "features/pos/selling/selling_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kCart = 0xe8cc;
constexpr char32_t kCartOff = 0xe928;
constexpr char32_t kTag = 0xe54e;
constexpr char32_t kDelete = 0xe872;
constexpr char32_t kPayment = 0xe8a1;
constexpr char32_t kUp = 0xe5ce;
constexpr char32_t kDown = 0xe5cf;

// The caller names the dynamic property as well as its value, so one helper serves "textStyle",
// "panierTone" and "chip" labels alike.
QLabel* label(const QString& objectName, const char* property, const QString& value, QWidget* parent) {
    QLabel* l = plainLabel({}, parent);
    l->setObjectName(objectName);
    l->setProperty(property, value);
    return l;
}

// A flat button holding an icon and a text that follow the palette.
QPushButton* iconTextButton(const QString& objectName, char32_t icon, const QString& tone, QWidget* parent) {
    const pos_selling::IconRow r =
        pos_selling::iconRow(objectName, icon, 18, &AppColorsData::textMuted, {}, {8, 6, 8, 6}, 8, parent);
    QPushButton* button = r.button;
    button->setProperty("panierRow", tone);
    // Ignored drops the text's own width from the layout, so a long customer name cannot push the
    // trailing widgets out of the fixed-width panel.
    r.text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* trailing = new IconLabel(pos_icons::edit, 16, &AppColorsData::gold, button);
    trailing->setObjectName(u"trailing"_s);
    // Lets a click on the pencil fall through to the button beneath it.
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until setInputs finds a customer; the discount row leaves its pencil hidden.
    trailing->hide();
    r.line->addWidget(trailing);
    return button;
}

// Rewrites a row made by iconTextButton. It looks up the children named "text" and "icon" and uses
// them unchecked, so the button must come from that helper and those names must stay as they are.
// The tone goes to both the button and its label because each carries its own property.
void setRow(QPushButton* button, const QString& text, const QString& tone, IconLabel::PaletteField field) {
    auto* l = button->findChild<QLabel*>(u"text"_s);
    l->setText(text);
    setStyleProperty(button, "panierRow", tone);
    setStyleProperty(l, "panierTone", tone);
    // Icons are painted from a palette field at paint time.
    auto* icon = button->findChild<IconLabel*>(u"icon"_s);
    icon->setColor(AppColors::of(button).*field);
}

void strike(QLabel* l) {
    QFont f = l->font();
    f.setStrikeOut(true);
    l->setFont(f);
}

QToolButton* clearButton(QWidget* parent) {
    auto* vider = new QToolButton(parent);
    vider->setObjectName(u"vider"_s);
    vider->setProperty("panierDelete", true);
    vider->setFont(materialIconFont(22));
    vider->setText(materialIcon(kDelete));
    vider->setAccessibleName(u"Vider le panier"_s);
    vider->setCursor(Qt::PointingHandCursor);
    return vider;
}

QPushButton* encaisserButton(int height, QWidget* parent) {
    auto* button = new QPushButton(u"Encaisser"_s, parent);
    button->setObjectName(u"encaisser"_s);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialQIcon(kPayment, Qt::white, 20));
    return button;
}

} // namespace

// Builds just the header and the "Aucun article" page; the rest of the column waits for buildCart.
_PanierPanel::_PanierPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(u"_PanierPanel"_s);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(new IconLabel(kCart, 22, &AppColorsData::gold, this));
    QLabel* title = plainLabel(u"Commande en cours"_s, this);
    title->setProperty("textStyle", u"titleSmall"_s);
    header->addWidget(title, 1);
    m_count = label(u"articles"_s, "textStyle", u"bodySmall"_s, this);
    header->addWidget(m_count);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    m_empty = new QWidget(this);
    m_empty->setObjectName(u"panierVide"_s);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto* emptyIcon = new IconLabel(kCartOff, 48, &AppColorsData::textMuted, m_empty);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    QLabel* aucun = plainLabel(u"Aucun article"_s, m_empty);
    aucun->setProperty("textStyle", u"titleSmall"_s);
    emptyColumn->addWidget(aucun, 0, Qt::AlignHCenter);
    QLabel* hint = plainLabel(u"Cliquez un produit pour l'ajouter"_s, m_empty);
    hint->setProperty("textStyle", u"bodySmall"_s);
    emptyColumn->addWidget(hint, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    // This page and the cart lines both have stretch 1 in the column, but setInputs shows one at a
    // time, so whichever is visible takes all the free height.
    column->addWidget(m_empty, 1);

    // Kept so that buildCart can append below the header later.
    m_column = column;

    // Default inputs bring the panel to its empty state through the usual path, with an empty cart
    // and no callbacks.
    setInputs({});
}

// Runs once, from setInputs, when the first line arrives. The widgets are appended to the column
// after the empty page, so the lines come above the footer.
void _PanierPanel::buildCart() {
    QVBoxLayout* column = m_column;
    m_lignes = new PanierLignes(PanierLignes::Style::Panel, this);
    column->addWidget(m_lignes, 1);
    // Looks the callback up in m_in at the moment of the click, so each setInputs takes effect
    // without reconnecting. It is tested first because the inputs may leave it unset, as the
    // constructor's do.
    connect(m_lignes, &PanierLignes::quantiteDemandee, this, [this](const QString& id, int delta) {
        if (m_in.updateQte)
            m_in.updateQte(id, delta);
    });

    m_footer = new QWidget(this);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(6);
    auto* divider2 = new QFrame(m_footer);
    divider2->setProperty("divider", true);
    divider2->setFixedHeight(1);
    footer->addWidget(divider2);
    m_client = iconTextButton(u"client"_s, pos_icons::person, u"muted"_s, m_footer);
    connect(m_client, &QPushButton::clicked, this, [this] {
        if (m_in.showClientSelector)
            m_in.showClientSelector();
    });
    footer->addWidget(m_client);
    m_remise = iconTextButton(u"remise"_s, kTag, u"muted"_s, m_footer);
    m_remiseMontant = label(u"remiseMontant"_s, "panierTone", u"success"_s, m_remise);
    // The amount lies inside the discount button, so it must let clicks through or that part of
    // the row would not open the dialog.
    m_remiseMontant->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cast relies on iconRow laying out its button with a QHBoxLayout. The amount lands after
    // the text and the hidden pencil, at the right end of the row.
    static_cast<QHBoxLayout*>(m_remise->layout())->addWidget(m_remiseMontant);
    connect(m_remise, &QPushButton::clicked, this, [this] {
        if (m_in.showRemiseDialog)
            m_in.showRemiseDialog();
    });
    footer->addWidget(m_remise);
    auto* total = new QHBoxLayout;
    total->setContentsMargins(8, 4, 8, 4);
    QLabel* totalLabel = plainLabel(u"Total"_s, m_footer);
    totalLabel->setProperty("textStyle", u"bodyMuted"_s);
    total->addWidget(totalLabel);
    total->addStretch();
    m_brut = label(u"totalBrut"_s, "panierTone", u"strike"_s, m_footer);
    strike(m_brut);
    total->addWidget(m_brut);
    m_net = label(u"totalNet"_s, "panierTone", u"net"_s, m_footer);
    total->addWidget(m_net);
    footer->addLayout(total);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    QToolButton* vider = clearButton(m_footer);
    vider->setFixedSize(50, 50);
    connect(vider, &QToolButton::clicked, this, [this] {
        if (m_in.clearPanier)
            m_in.clearPanier();
    });
    actions->addWidget(vider);
    QPushButton* encaisser = encaisserButton(50, m_footer);
    connect(encaisser, &QPushButton::clicked, this, [this] {
        if (m_in.showEncaisser)
            m_in.showEncaisser();
    });
    actions->addWidget(encaisser, 1);
    footer->addLayout(actions);
    column->addWidget(m_footer);
}

// Replaces everything the panel shows. The inputs are stored first, since the button handlers read
// them from m_in; the totals are displayed as given, so they must already agree with the cart and
// the discount.
void _PanierPanel::setInputs(PanierInputs inputs) {
    m_in = std::move(inputs);
    const bool vide = m_in.panier.isEmpty();
    m_count->setText(vide ? QString() : QString::number(m_in.nbArticles) + u" article(s)"_s);
    pos_selling::setShown(m_count, !vide);
    pos_selling::setShown(m_empty, vide);
    // The lines and the footer are made for the first line.
    if (vide && !m_lignes)
        return;
    if (!m_lignes)
        buildCart();
    // Once built, the cart parts are kept and merely hidden when the order empties. The code below
    // still runs in that case, which clears the old lines from the list.
    pos_selling::setShown(m_lignes, !vide);
    pos_selling::setShown(m_footer, !vide);
    m_lignes->model().setRecords(m_in.panier.lignes());
    pos_selling::setShown(m_client->findChild<IconLabel*>(u"trailing"_s), m_in.clientNom.has_value());
    if (m_in.clientNom)
        setRow(m_client, *m_in.clientNom, u"gold"_s, &AppColorsData::gold);
    else
        setRow(m_client, u"Ajouter un client"_s, u"muted"_s, &AppColorsData::textMuted);
    // With 10000 gross and a discount of 1000, the row shows the discount's short label and 1000
    // with a minus sign, while the total line shows 10000 struck through beside a net of 9000.
    if (m_in.remise) {
        setRow(m_remise, u"Remise "_s + m_in.remise->labelCourt(), u"success"_s, &AppColorsData::success);
        m_remiseMontant->setText(u"-"_s + fcfa(m_in.montantRemise));
    } else {
        setRow(m_remise, u"Ajouter une remise"_s, u"muted"_s, &AppColorsData::textMuted);
    }
    // Without a discount the label still holds the amount of the last one, so hiding it is what
    // removes the old figure from the row.
    pos_selling::setShown(m_remiseMontant, m_in.remise.has_value());
    m_brut->setText(fcfa(m_in.totalBrut));
    // Gross and net differ only through the discount here, so the struck-through figure appears
    // with it and goes with it.
    pos_selling::setShown(m_brut, m_in.remise.has_value());
    m_net->setText(fcfa(m_in.totalNet));
}

_PanierBar::_PanierBar(QWidget* parent) : QFrame(parent) {
    setObjectName(u"_PanierBar"_s);
}

// Called by setInputs while m_built is false. It fills in no order data: the texts and tones that
// depend on the order come from setInputs straight afterwards.
void _PanierBar::build() {
    // Made the first time it shows: most tills are wide enough never to show it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(8);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(8);
    m_count = label(u"articles"_s, "chip", u"gold"_s, this);
    summary->addWidget(m_count);
    m_remise = new QPushButton(this);
    m_remise->setObjectName(u"remise"_s);
    m_remise->setProperty("barChip", u"muted"_s);
    m_remise->setCursor(Qt::PointingHandCursor);
    connect(m_remise, &QPushButton::clicked, this, [this] {
        if (m_in.showRemiseDialog)
            m_in.showRemiseDialog();
    });
    summary->addWidget(m_remise);
    const pos_selling::IconRow client = pos_selling::iconRow(
        u"client"_s, pos_icons::person, 16, &AppColorsData::textMuted, {}, {8, 2, 8, 2}, 4, this);
    m_client = client.button;
    m_client->setProperty("barChip", u"muted"_s);
    // Maximum keeps the chip from growing past its content; the spare width goes to the stretch
    // after it, which pushes the amounts to the right.
    m_client->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The same 70 pixels to which setInputs shortens the name; change both together.
    client.text->setMaximumWidth(70);
    connect(m_client, &QPushButton::clicked, this, [this] {
        if (m_in.showClientSelector)
            m_in.showClientSelector();
    });
    summary->addWidget(m_client);
    summary->addStretch();
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    m_brut = label(u"totalBrut"_s, "panierTone", u"strikeError"_s, this);
    strike(m_brut);
    amounts->addWidget(m_brut, 0, Qt::AlignRight);
    m_net = label(u"totalNet"_s, "panierTone", u"barNet"_s, this);
    amounts->addWidget(m_net, 0, Qt::AlignRight);
    m_economie = label(u"economie"_s, "panierTone", u"successSmall"_s, this);
    amounts->addWidget(m_economie, 0, Qt::AlignRight);
    summary->addLayout(amounts);
    m_arrow = new QLabel(this);
    m_arrow->setObjectName(u"fleche"_s);
    m_arrow->setFont(materialIconFont(22));
    m_arrow->setTextFormat(Qt::PlainText);
    summary->addWidget(m_arrow);
    column->addLayout(summary);
    // Kept for mouseReleaseEvent, which uses the layout's rectangle as the area that toggles the
    // bar.
    m_summary = summary;

    m_lignes = new PanierLignes(PanierLignes::Style::Bar, this);
    m_lignes->setMaximumHeight(200);
    connect(m_lignes, &PanierLignes::quantiteDemandee, this, [this](const QString& id, int delta) {
        if (m_in.updateQte)
            m_in.updateQte(id, delta);
    });
    column->addWidget(m_lignes);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    QToolButton* vider = clearButton(this);
    vider->setFixedSize(48, 48);
    connect(vider, &QToolButton::clicked, this, [this] {
        if (m_in.clearPanier)
            m_in.clearPanier();
    });
    actions->addWidget(vider);
    m_encaisser = encaisserButton(48, this);
    connect(m_encaisser, &QPushButton::clicked, this, [this] {
        if (m_in.showEncaisser)
            m_in.showEncaisser();
    });
    actions->addWidget(m_encaisser, 1);
    column->addLayout(actions);
    // Set before setExpanded, which returns early while it is false; in the other order the lines
    // and the arrow would not get their first state.
    m_built = true;
    setExpanded(m_expanded);
}

void _PanierBar::setInputs(PanierInputs inputs) {
    // Comes before any widget is touched, as the constructor creates none of them.
    if (!m_built)
        build();
    m_in = std::move(inputs);
    m_count->setText(QString::number(m_in.nbArticles) + u" article(s)"_s);
    if (m_in.remise) {
        m_remise->setText(m_in.remise->labelCourt());
        setStyleProperty(m_remise, "barChip", u"success"_s);
    } else {
        m_remise->setText(u"% Remise"_s);
        setStyleProperty(m_remise, "barChip", u"muted"_s);
    }
    auto* nom = m_client->findChild<QLabel*>(u"text"_s);
    const QString client = m_in.clientNom.value_or(QString());
    // The name is cut with an ellipsis at 70 pixels, and the tooltip carries it in full. Without a
    // customer both are empty and the label is hidden, leaving a chip with the icon alone.
    nom->setText(QFontMetrics(nom->font()).elidedText(client, Qt::ElideRight, 70));
    nom->setToolTip(client);
    pos_selling::setShown(nom, m_in.clientNom.has_value());
    setStyleProperty(m_client, "barChip", m_in.clientNom ? u"gold"_s : u"muted"_s);
    m_client->findChild<IconLabel*>(u"icon"_s)->setColor(m_in.clientNom ? AppColors::of(this).gold
                                                                        : AppColors::of(this).textMuted);
    m_brut->setText(fcfa(m_in.totalBrut));
    pos_selling::setShown(m_brut, m_in.remise.has_value());
    m_net->setText(fcfa(m_in.totalNet));
    // With a discount the net takes the success tone, and the gross above it and the saving below
    // it appear; without one the net stands alone.
    setStyleProperty(m_net, "panierTone", m_in.remise ? u"barNetSuccess"_s : u"barNet"_s);
    m_economie->setText(u"Économie : "_s + fcfa(m_in.montantRemise));
    pos_selling::setShown(m_economie, m_in.remise.has_value());
    // Must precede the height below, because contentHeight counts the rows now in the list.
    m_lignes->model().setRecords(m_in.panier.lignes());
    // Grows with the cart up to 200 pixels. With rows of 34 and a gap of 4, three lines give 3 ×
    // 38 + 4 = 118, while six would need 232 and are held at 200, the rest being reached by
    // scrolling.
    m_lignes->setFixedHeight(std::min(200, m_lignes->contentHeight() + 4));
    m_encaisser->setText(u"Encaisser "_s + fcfa(m_in.totalNet));
}

// Records the wish before checking m_built, so a state asked for before the widgets exist is
// applied at the end of build.
void _PanierBar::setExpanded(bool expanded) {
    m_expanded = expanded;
    if (!m_built)
        return;
    pos_selling::setShown(m_lignes, expanded);
    m_arrow->setText(materialIcon(expanded ? kDown : kUp));
}

// Chips accept their own clicks, while a release over the plain labels or a gap reaches the bar.
// Both the summary's geometry and the event's position are in the bar's coordinates, so they
// compare directly. m_built is tested before m_summary, which is set only in build.
void _PanierBar::mouseReleaseEvent(QMouseEvent* event) {
    // The summary row toggles; its chips are buttons of their own.
    if (event->button() == Qt::LeftButton && m_built &&
        m_summary->geometry().contains(event->position().toPoint()))
        setExpanded(!m_expanded);
    QFrame::mouseReleaseEvent(event);
}

// Qt also sends this when a window or parent holding the bar is hidden, so the bar folds then too.
// Before the first inputs setExpanded just records the collapsed state.
void _PanierBar::hideEvent(QHideEvent* event) {
    // Shown again, the bar starts collapsed.
    QFrame::hideEvent(event);
    setExpanded(false);
}
