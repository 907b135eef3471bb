/*
 * Shows the device's prospects as a board with one column per stage, under a strip of three
 * figures. The page listens to the prospects' provider; each published value goes through _show,
 * which picks the pending, empty or content state, totals the figures and deals the prospects out
 * to the columns. A column shows its cards in a list that paints them, and reports an activated
 * card by the prospect's id, which the page turns into a route to the detail. The board itself
 * changes no prospect.
 */
#include "features/crm/screens/pipeline_screen.h"

#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "features/crm/crm_icons.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/list_screen_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/figure_strip.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/icon_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by the column widget and the size its cards ask for, so the two change together.
constexpr int kColumnWidth = 264;

// Fonts and line heights of one card, worked out from the list's font. The size and the painting
// both use it, so a card's requested height always matches the lines drawn in it.
struct CardMetrics {
    QFont name, muted, amount;
    int nameHeight, mutedHeight, amountHeight;
    static constexpr int kPad = 12, kGap = 4;

    // Members are initialised in the order of their declaration, so the fonts must stay declared
    // before the heights measured from them. The amount line is at least 16 high because it also
    // holds the 16-pixel document mark.
    explicit CardMetrics(const QFont& base)
        : name(RowCanvas::font(base, 14, QFont::Bold)), muted(RowCanvas::font(base, TextStyle::BodySmall)),
          amount(RowCanvas::font(base, 13, QFont::Bold)), nameHeight(QFontMetrics(name).height()),
          mutedHeight(QFontMetrics(muted).height()),
          amountHeight(std::max(16, QFontMetrics(amount).height())) {}

    // Padding above and below, three lines and two gaps. With line heights of 18, 15 and 16 this
    // gives 24 + 18 + 4 + 15 + 4 + 16 = 81.
    int height() const { return 2 * kPad + nameHeight + kGap + mutedHeight + kGap + amountHeight; }
};

// Hands the button back through the reference so that the page can connect it. The returned widget
// is the button's parent and deletes it.
QWidget* pipelineEmptyState(QPushButton*& add) {
    auto* empty = new QWidget;
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(new IconLabel(crm_icons::filter, 64, &AppColorsData::textMuted, empty), 0,
                      Qt::AlignHCenter);
    QLabel* title = textLabel(u"Aucun prospect"_s, TextStyle::TitleSmall, empty);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* lines = textLabel(u"Suivez chaque demande, du premier contact à la signature, et transformez "
                              u"vos prospects en réservations."_s,
                              TextStyle::BodyMuted, empty);
    lines->setAlignment(Qt::AlignCenter);
    lines->setWordWrap(true);
    layout->addWidget(lines);
    layout->addSpacing(16);
    add =
        new QPushButton(materialQIcon(crm_icons::personAdd, Qt::white, 18), u"Ajouter un prospect"_s, empty);
    add->setObjectName(u"ajouterProspect"_s);
    layout->addWidget(add, 0, Qt::AlignHCenter);
    layout->addStretch();
    return empty;
}

// One prospect on the board, painted: the name ("Sans nom" when empty) with a
// bell when it is to be followed up, the event name, the budget and a
// document mark for a linked quote. Names drawn: "nom", "relance",
// "evenement", "budget", "devis".
class _ProspectCard : public RowPainter<Prospect> {
public:
    // The same height for each prospect, whatever it has to show: a missing event name or budget
    // leaves its line blank, and the cards of a column stay even.
    QSize size(const QFont& font) const override { return {kColumnWidth, CardMetrics(font).height()}; }

    void paint(RowCanvas& canvas, const Prospect& prospect) const override {
        const CardMetrics m(canvas.view().font());
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        canvas.card(12);
        const QRect inner =
            card.adjusted(CardMetrics::kPad, CardMetrics::kPad, -CardMetrics::kPad, -CardMetrics::kPad);

        QRect first(inner.left(), inner.top(), inner.width(), m.nameHeight);
        if (prospect.aRelancer()) {
            // QRect::right() is the last pixel inside, left + width - 1, so a 16-wide icon that
            // ends there starts at right() - 15. For a line from 12 to 251 the bell covers 236 to
            // 251, and the name then ends at 230, six pixels before it.
            const QRect bell(first.right() - 15, first.top() + (first.height() - 16) / 2, 16, 16);
            canvas.icon("relance", bell, crm_icons::notificationsActive, 16, c.error);
            first.setRight(bell.left() - 6);
        }
        canvas.text("nom", first, prospect.nom.isEmpty() ? u"Sans nom"_s : prospect.nom, m.name,
                    c.textPrimary);

        // bottom() is also the last pixel inside the line above, hence the + 1 before the gap.
        const QRect second(inner.left(), first.bottom() + 1 + CardMetrics::kGap, inner.width(),
                           m.mutedHeight);
        if (!prospect.nomEvenement.isEmpty())
            canvas.text("evenement", second, prospect.nomEvenement, m.muted, c.textMuted);

        QRect third(inner.left(), second.bottom() + 1 + CardMetrics::kGap, inner.width(), m.amountHeight);
        // The mark is placed before the budget is drawn, because it shortens the room left for the
        // amount.
        if (prospect.devisId) {
            const QRect mark(third.right() - 15, third.top() + (third.height() - 16) / 2, 16, 16);
            canvas.icon("devis", mark, crm_icons::description, 16, c.success);
            third.setRight(mark.left() - 6);
        }
        // Zero stands for "no estimate" and is left out rather than drawn as an amount.
        if (prospect.budgetEstime > 0)
            canvas.text("budget", third, fcfa(prospect.budgetEstime), m.amount, c.gold);
    }
};

} // namespace

_SummaryBar::_SummaryBar(QWidget* parent)
    : FigureStrip(16, parent), m_enCours(addFigure(u"enCours"_s, u"En cours"_s)),
      m_valeur(addFigure(u"valeurPipeline"_s, u"Valeur pipeline"_s, &AppColorsData::gold)),
      m_relance(addFigure(u"aRelancer"_s, u"À relancer"_s)) {
    // The style reads the "alerte" property each time it is built, so one function serves both
    // colours. While the property is unset it reads as false and gives the success colour.
    followPalette(m_relance, [label = m_relance](const AppColorsData& c) {
        return u"QLabel { color: %1; }"_s.arg(
            cssColor(label->property("alerte").toBool() ? c.error : c.success));
    });
}

// Won and lost prospects count in none of the figures. With two active prospects of 500 000 and
// 200 000 and a won one of 900 000, the strip shows 2 and a value of 700 000. The caller passes
// one instant, so each prospect is judged against the same time.
void _SummaryBar::show(const QList<Prospect>& prospects, const QDateTime& now) {
    int actifs = 0;
    int aRelancer = 0;
    double valeur = 0;
    for (const Prospect& p : prospects) {
        if (!p.estActif())
            continue;
        ++actifs;
        valeur += p.budgetEstime;
        if (p.aRelancer(now))
            ++aRelancer;
    }
    m_enCours->setText(QString::number(actifs));
    m_valeur->setText(fcfa(valeur));
    m_relance->setText(QString::number(aRelancer));
    // Restyles only when the alert flips: going from 0 to 2 due prospects does, going from 2 to 3
    // changes just the number. The property must be set before the refresh, since the style is
    // computed from it.
    if (m_relance->property("alerte").toBool() != (aRelancer > 0)) {
        m_relance->setProperty("alerte", aRelancer > 0);
        refreshPalette(m_relance);
    }
}

// The count label and the list start without a parent; the header and the stacked widget adopt
// them further down.
_Colonne::_Colonne(EtapePipeline etape, QWidget* parent)
    : QWidget(parent), m_etape(etape), m_count(plainLabel()), m_body(new QStackedWidget(this)),
      m_list(new ProspectList(std::make_unique<_ProspectCard>())) {
    const EtapeInfo info = etapeInfo(etape);
    setObjectName(u"colonne"_s);
    setProperty("etape", info.name);
    setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QFrame(this);
    header->setObjectName(u"entete"_s);
    // Captures which palette field to read, not a colour, so the same function gives the right
    // tint after a change of theme.
    followPalette(header, [color = info.color](const AppColorsData& c) {
        return u"QFrame#entete { background: %1; border: none; border-left: 3px solid %2; border-radius: "
               u"6px; }"
               u" QLabel { background: transparent; }"_s.arg(cssColor(withAlpha(c.*color, 0.10)),
                                                             cssColor(c.*color));
    });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 10, 8);
    QLabel* title = plainLabel(info.label, header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerRow->addWidget(title, 1);
    m_count->setParent(header);
    m_count->setObjectName(u"nombre"_s);
    followPalette(m_count, [color = info.color](const AppColorsData& c) {
        return u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 1px 8px; font-size: 11px;"
               u" font-weight: 700; }"_s.arg(cssColor(withAlpha(c.*color, 0.15)), cssColor(c.*color));
    });
    headerRow->addWidget(m_count);
    column->addWidget(header);

    m_list->setObjectName(u"prospects"_s);
    m_list->setRowGap(8);
    // The right margin keeps the scroll bar off the cards' edge.
    m_list->setPadding(QMargins(0, 0, 6, 90));
    m_list->model().setText([](const Prospect& p) { return p.nom; });
    // Sends the id and not the row, because a row number loses its meaning as soon as the list is
    // reordered.
    connect(m_list, &ListView::rowActivated, this, [this](int row) { emit opened(m_list->record(row).id); });
    // Must be added before the dash: setProspects() selects the list as page 0 and the dash as
    // page 1.
    m_body->addWidget(m_list);
    auto* dashBox = new QWidget;
    auto* dashLayout = new QVBoxLayout(dashBox);
    QLabel* dash = textLabel(u"—"_s, TextStyle::BodyMuted, dashBox);
    dash->setObjectName(u"vide"_s);
    dashLayout->addWidget(dash, 0, Qt::AlignHCenter | Qt::AlignTop);
    dashLayout->addStretch();
    m_body->addWidget(dashBox);
    column->addWidget(m_body, 1);
}

// Takes only the prospects of this stage, already in the order to show.
void _Colonne::setProspects(const QList<Prospect>& prospects) {
    m_count->setText(QString::number(prospects.size()));
    // Compares whole records, so a change in one stage leaves the models of the other columns
    // alone instead of resetting them.
    if (m_list->model().records() != prospects)
        m_list->model().setRecords(prospects);
    m_body->setCurrentIndex(prospects.isEmpty() ? 1 : 0);
}

PipelineScreen::PipelineScreen(QWidget* parent) : QWidget(parent), m_summary(new _SummaryBar) {
    // First, as before the frame: first in the tab order.
    m_fab = new FloatingButton(crm_icons::personAdd, u"Nouveau prospect"_s, u"nouveauProspect"_s, this,
                               FloatingButton::compact());
    connect(m_fab, &QPushButton::clicked, this, [this] { _openForm(); });
    const ListScreenScaffold frame(
        this, u"Processus commerciaux"_s,
        {.margins = QMargins(16, 12, 0, 0), .spacing = 12, .retry = false, .errorName = u"erreur"_s});
    QVBoxLayout* contentLayout = frame.column();
    frame.addSummary(m_summary, 0, 16);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"tableau"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Up and down scrolling belongs to each column's own list; the board only moves sideways.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* board = new QWidget;
    auto* boardRow = new QHBoxLayout(board);
    boardRow->setContentsMargins(0, 0, 16, 8);
    boardRow->setSpacing(12);
    for (const EtapeInfo& info : etapeInfos()) {
        auto* colonne = new _Colonne(info.etape, board);
        connect(colonne, &_Colonne::opened, this, [](const QString& id) {
            routes::open(route::prospectDetail, {{u"id"_s, id}});
        });
        boardRow->addWidget(colonne);
        m_colonnes << colonne;
    }
    // Takes up the spare width in a wide window, so the fixed-width columns stay together at the
    // left.
    boardRow->addStretch();
    scroll->setWidget(board);
    contentLayout->addWidget(scroll, 1);

    m_states = frame.states();
    // Filled in by pipelineEmptyState() in the next statement, which has to run before the button
    // is connected.
    QPushButton* add = nullptr;
    m_states->setEmptyWidget(pipelineEmptyState(add));
    connect(add, &QPushButton::clicked, this, [this] { _openForm(); });

    // Bound last, because _show uses the states, the summary and the columns created above. The
    // binding brings later values; the direct call draws the one held now.
    m_prospects.bind(this, prospectsProvider,
                     [this](const AsyncValue<QList<Prospect>>& value) { _show(value); });
    _show(m_prospects.value());
}

// Null when no column has the stage, so callers must be ready for it.
_Colonne* PipelineScreen::colonne(EtapePipeline etape) const {
    for (_Colonne* c : m_colonnes)
        if (c->etape() == etape)
            return c;
    return nullptr;
}

// Runs for each published value. When showPending() returns false there is no list to draw, so
// value() must not be read before that check.
void PipelineScreen::_show(const AsyncValue<QList<Prospect>>& value) {
    if (!ListScreenScaffold::showPending(m_states, value))
        return;
    const QList<Prospect>& prospects = value.value();
    if (prospects.isEmpty()) {
        // Returns without touching the summary and columns, which keep their last content behind
        // the empty state and are refilled with the next list that isn't empty.
        m_states->showEmpty();
        return;
    }
    m_summary->show(prospects, app_clock::now());
    for (_Colonne* colonne : std::as_const(m_colonnes)) {
        // Filtering keeps the order of the full list, so each column is also sorted with the
        // latest change first. Moving a card to another stage stamps it and thus puts it at the
        // top of its new column.
        QList<Prospect> ofStage;
        for (const Prospect& p : prospects)
            if (p.etape == colonne->etape())
                ofStage.append(p);
        colonne->setProspects(ofStage);
    }
    m_states->showContent();
}

// The form's result isn't used: the board redraws from the list the notifier publishes, not from
// what the form returns.
QCoro::Task<> PipelineScreen::_openForm() {
    if (Navigator* nav = Navigator::instance())
        co_await nav->pushForResult(new ProspectFormScreen);
}
