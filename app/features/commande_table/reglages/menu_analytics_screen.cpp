/*
 * Shows the order figures of one space over a chosen period, with a bar chart of the day's hours.
 * Choosing a period or refreshing goes through the provider binding, which hands each state of the
 * load to show(). For a loaded answer, _content() builds a new column of widgets that takes the
 * place of the previous one in the scroll area. The chart is the exception: a single instance
 * moves from one content to the next, keeping the counts it last showed so that the new ones can
 * animate from them.
 */
#include "features/commande_table/reglages/menu_analytics_screen.h"

#include "core/format/money_formatter.h"
#include "core/json/json_text.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/reglages/reglages_widgets.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/code_text.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/styled_frame.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Both m_counts and m_from hold exactly this many entries at all times; paintEvent() indexes them
// without a check.
constexpr int kHours = 24;
constexpr double kBarWidth = 7;
// Pixels kept under the bars for the hour labels. With the chart's fixed height of 170, the bars
// have 148 left.
constexpr int kAxisRoom = 22;

QString analyticsMoney(double amount) {
    return fcfa(amount);
}

// A count as the answer writes it, "0" when it has none.
QString analyticsCount(const QJsonObject& map, const QString& key) {
    const QJsonValue value = map.value(key);
    return value.isUndefined() || value.isNull() ? u"0"_s : json_text::plain(value);
}

QString modeLabel(const QJsonValue& mode) {
    const QString text = json_text::plain(mode);
    return shownFor<QString>(text,
                             {{"SUR_PLACE"_L1, u"Sur place"_s},
                              {"A_EMPORTER"_L1, u"À emporter"_s},
                              {"LIVRAISON"_L1, u"Livraison"_s}},
                             text);
}

// A missing key or a value that is not an array gives an empty list, so its section shows a title
// and no rows. An entry that is not an object becomes an empty object and still takes a row.
QList<QJsonObject> analyticsEntries(const QJsonObject& answer, const QString& key) {
    QList<QJsonObject> entries;
    for (const QJsonValue& entry : answer.value(key).toArray())
        entries.append(entry.toObject());
    return entries;
}

QLabel* analyticsLabel(const QString& text, const char* look, const QString& objectName) {
    QLabel* label = plainLabel(text);
    label->setProperty("analytics", QString::fromLatin1(look));
    label->setObjectName(objectName);
    return label;
}

// A bar 8 pixels high with rounded ends: the accent colour over the surface
// colour, filled to a fraction (0 to 1).
class ShareBar : public QWidget {
public:
    // The clamp keeps the fill inside the bar when a part exceeds its total or is negative.
    explicit ShareBar(double fraction, QWidget* parent = nullptr)
        : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surface);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // Zero draws no accent at all, while any positive share gets at least 8 pixels, the room
        // its two ends of radius 4 need: 1 % of a 300 pixel bar would be 3 pixels and is drawn as
        // 8.
        if (m_fraction > 0) {
            p.setBrush(c.gold);
            p.drawRoundedRect(QRectF(0, 0, std::max(8.0, width() * m_fraction), height()), 4, 4);
        }
    }

private:
    double m_fraction;
};

} // namespace

// Both lists start at zero, so the first figures grow up from the axis.
HoursBarChart::HoursBarChart(QWidget* parent)
    : QWidget(parent), m_counts(kHours, 0), m_from(kHours, 0), m_animation(new QVariantAnimation(this)) {
    setObjectName(u"heuresDePointe"_s);
    setFixedHeight(170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The animation carries only a progress from 0 to 1; paintEvent() works out the 24 bars and
    // the scale from it.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// A short list is filled up with zeros and a long one is cut after hour 23, which keeps the fixed
// length the other methods rely on.
void HoursBarChart::setCounts(const QList<qint64>& counts) {
    QList<qint64> next(kHours, 0);
    for (int h = 0; h < kHours && h < counts.size(); ++h)
        next[h] = counts[h];
    // Equal figures, as after a refresh that brought nothing new, leave the chart still instead of
    // replaying the animation.
    if (next == m_counts)
        return;
    // The starting counts and scale are saved before m_counts changes, because top() is computed
    // from m_counts.
    m_from = m_counts;
    m_fromTop = top();
    m_counts = next;
    // start() does nothing on an animation already running, so it is stopped first to begin again
    // from 0.
    m_animation->stop();
    m_animation->start();
}

// The list is never empty, so the iterator can be dereferenced.
qint64 HoursBarChart::peak() const {
    return *std::max_element(m_counts.begin(), m_counts.end());
}

// A peak of 10 gives 12, so the tallest bar fills 10/12 of the plot and leaves a gap above it.
// Without any order the result is 1.2, never 0, which keeps the division in barAt() valid.
double HoursBarChart::top() const {
    return static_cast<double>(std::max<qint64>(peak(), 1)) * 1.2;
}

// Without the test on the peak, a day with no orders would have all its hours equal to the peak of
// 0 and so highlighted. An hour outside 0 to 23 reads as 0 and is not highlighted either.
bool HoursBarChart::highlighted(int hour) const {
    const qint64 p = peak();
    return p > 0 && m_counts.value(hour) == p;
}

// paintEvent() applies the same colour rule itself, with a palette read once for the whole chart;
// a change here has to be made there too.
QColor HoursBarChart::barColor(int hour) const {
    const AppColorsData c = AppColors::of(this);
    return highlighted(hour) ? c.gold : withAlpha(c.info, 0.55);
}

// paintEvent() writes its labels from its own loop in steps of 6 hours, so the two must be kept in
// step.
QStringList HoursBarChart::axisLabels() {
    return {u"0h"_s, u"6h"_s, u"12h"_s, u"18h"_s};
}

// Each hour has an equal slot with its bar centred in it. At a width of 480 a slot is 20, so the
// bar of hour 6 starts at 120 + 6.5 = 126.5; a count of 5 on a scale of 12 is 5/12 of 148, about
// 62 pixels high, measured up from the axis.
QRectF HoursBarChart::barAt(int hour, double count, double scaleTop) const {
    const double plotHeight = height() - kAxisRoom;
    const double slot = static_cast<double>(width()) / kHours;
    const double h = scaleTop > 0 ? std::clamp(count / scaleTop, 0.0, 1.0) * plotHeight : 0;
    return {slot * hour + (slot - kBarWidth) / 2, plotHeight - h, kBarWidth, h};
}

QRectF HoursBarChart::barRect(int hour) const {
    return barAt(hour, static_cast<double>(m_counts.value(hour)), top());
}

void HoursBarChart::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    // Once the animation is at rest the final figures are drawn, whatever value it holds.
    const double t =
        m_animation->state() == QAbstractAnimation::Running ? m_animation->currentValue().toDouble() : 1.0;
    // The scale moves together with the counts. When a peak goes from 10 to 20, the top goes from
    // 12 to 24; halfway the count is 15 on a scale of 18, so that bar keeps its height while the
    // others move around it.
    const double scaleTop = m_fromTop + (top() - m_fromTop) * t;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int h = 0; h < kHours; ++h) {
        const double count =
            static_cast<double>(m_from[h]) + static_cast<double>(m_counts[h] - m_from[h]) * t;
        const QRectF bar = barAt(h, count, scaleTop);
        // An hour without orders leaves its slot empty.
        if (bar.height() <= 0)
            continue;
        // Rounded at the top only.
        const double r = std::min(2.0, bar.height());
        // The radius is limited to the bar's height, so on a bar 1 pixel high the corners do not
        // reach below the axis.
        QPainterPath path;
        path.moveTo(bar.bottomLeft());
        path.lineTo(bar.left(), bar.top() + r);
        path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
        path.lineTo(bar.right() - r, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
        path.lineTo(bar.bottomRight());
        path.closeSubpath();
        // The highlight follows the new counts, not the interpolated ones, so the colours switch
        // as soon as the animation starts.
        p.fillPath(path, highlighted(h) ? c.gold : withAlpha(c.info, 0.55));
    }
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(c.textMuted);
    // Each label is centred under its bar in a box 40 wide. The box of 0h may begin left of the
    // widget, but its centre stays in the middle of the first slot.
    const double slot = static_cast<double>(width()) / kHours;
    const int labelTop = height() - kAxisRoom + 4;
    for (int h = 0; h < kHours; h += 6)
        p.drawText(QRectF(slot * h + slot / 2 - 20, labelTop, 40, kAxisRoom - 4),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(h) + u"h"_s);
}

// The colours are read while painting, so a repaint is enough to follow a new theme.
void HoursBarChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

// The chart belongs to the screen and stays hidden until an answer with orders places it in a
// content.
MenuAnalyticsScreen::MenuAnalyticsScreen(QString espaceId, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)),
      m_periodes(new reglages::ChoiceChips({{7, u"7 jours"_s}, {30, u"30 jours"_s}, {90, u"90 jours"_s}},
                                           u"period"_s)),
      m_scroll(new QScrollArea), m_chart(new HoursBarChart(this)) {
    setObjectName(u"MenuAnalyticsScreen"_s);
    setWindowTitle(u"Pilotage"_s);
    m_chart->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_refresh = reglages::addRefreshBar(this, layout, u"Pilotage"_s, [this] { _refresh(); });

    // The period strip sits outside the state view, so another period can be chosen while figures
    // load or after an error.
    auto* strip = new QWidget(this);
    strip->setFixedHeight(46);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 6, 16, 6);
    m_periodes->setObjectName(u"periodes"_s);
    m_periodes->setValue(m_days);
    stripRow->addWidget(m_periodes);
    layout->addWidget(strip);
    connect(m_periodes, &reglages::ChoiceChips::chosen, this, [this](qint64 days) { setDays(int(days)); });

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_states = new AsyncStateView(m_scroll, this);
    m_states->errorView()->setObjectName(u"erreur"_s);
    // A failure stays held by the provider until read again.
    connect(m_states, &AsyncStateView::retry, this, &MenuAnalyticsScreen::_refresh);
    layout->addWidget(m_states, 1);

    // Bound last, as show() uses m_states and m_refresh, which are set above. The key is built
    // from m_days when it is asked for, not fixed here.
    m_figures.bind(
        this, menuAnalyticsProvider, [this] { return menu_providers::analyticsKey(m_espaceId, m_days); },
        [this](const AsyncValue<QJsonObject>& value) { show(value); });
}

// m_days has to change before update(), which works from the key built on it.
void MenuAnalyticsScreen::setDays(int days) {
    m_days = days;
    m_periodes->setValue(days);
    m_figures.update();
}

// Names only the entry of this space and the period on screen; the new figures come back through
// the binding to show().
void MenuAnalyticsScreen::_refresh() {
    providers().invalidate(menuAnalyticsProvider(menu_providers::analyticsKey(m_espaceId, m_days)));
}

void MenuAnalyticsScreen::show(const AsyncValue<QJsonObject>& value) {
    // On false, the method ends before touching the content or the chart, so both stay as they
    // were.
    if (!reglages::followLoad(m_states, m_refresh, value))
        return;
    // The chart outlives the content it sits in.
    m_chart->hide();
    // setWidget() below deletes the old content with its children. Left inside, the chart would go
    // with it and m_chart would dangle.
    m_chart->setParent(this);
    QWidget* next = _content(value.value());
    m_scroll->setWidget(next); // deletes the previous content
    m_content = next;
    m_states->showContent();
}

QWidget* MenuAnalyticsScreen::_content(const QJsonObject& answer) {
    auto* content = new QWidget;
    content->setObjectName(u"contenu"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(0);
    // With no orders the method returns before _hoursChart(), so the chart stays hidden with its
    // last counts, and the next answer with orders animates from those.
    const qint64 nbCommandes = reglages::wholeOr(answer.value(u"nbCommandes"_s), 0);
    if (nbCommandes == 0) {
        column->addSpacing(60);
        column->addWidget(new IconLabel(reglages::icon::insights, 48, &AppColorsData::textMuted, content), 0,
                          Qt::AlignHCenter);
        column->addSpacing(12);
        QLabel* empty = analyticsLabel(u"Aucune commande sur la période"_s, "empty", u"aucuneCommande"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        column->addStretch();
        return content;
    }
    const double caTotal = answer.value(u"caTotal"_s).toDouble(0);

    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(10);
    kpis->addWidget(_kpi(u"CA période"_s, analyticsMoney(caTotal), u"success"_s), 1);
    kpis->addWidget(_kpi(u"Commandes"_s, QString::number(nbCommandes), u"info"_s), 1);
    // The average basket is the answer's own figure, not worked out here from the two others.
    kpis->addWidget(_kpi(u"Panier moyen"_s,
                         analyticsMoney(double(reglages::wholeOr(answer.value(u"panierMoyen"_s), 0))),
                         u"accent"_s),
                    1);
    column->addLayout(kpis);

    column->addSpacing(20);
    column->addWidget(_titre(u"CA par mode de retrait"_s));
    for (const QJsonObject& mode : analyticsEntries(answer, u"parMode"_s)) {
        auto* row = new QWidget(content);
        row->setObjectName(u"mode"_s);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 6, 0, 6);
        lines->setSpacing(6);
        auto* texts = new QHBoxLayout;
        texts->addWidget(analyticsLabel(modeLabel(mode.value(u"mode"_s)), "mode", u"modeNom"_s), 1);
        const double ca = mode.value(u"ca"_s).toDouble(0);
        texts->addWidget(analyticsLabel(analyticsCount(mode, u"nb"_s) + u" cmd · "_s + analyticsMoney(ca),
                                        "modeFigures", u"modeChiffres"_s));
        lines->addLayout(texts);
        // A mode with 30 000 out of a total of 120 000 fills a quarter of its bar. A total of 0
        // gives an empty bar rather than a division by zero.
        auto* share = new ShareBar(caTotal > 0 ? ca / caTotal : 0, row);
        share->setObjectName(u"modePart"_s);
        // ShareBar is local to this file; the property lets code that cannot name the type read
        // the clamped fraction.
        share->setProperty("fraction", share->fraction());
        lines->addWidget(share);
        column->addWidget(row);
    }

    column->addSpacing(20);
    column->addWidget(_titre(u"Heures de pointe"_s));
    column->addSpacing(8);
    // Adding the chart to the column makes the new content its parent, until show() takes it back.
    column->addWidget(_hoursChart(answer.value(u"heures"_s).toArray()));

    column->addSpacing(20);
    column->addWidget(_titre(u"Best-sellers"_s));
    // The order of the answer is kept: the rank is the position in the array plus one, with no
    // sorting here.
    const QList<QJsonObject> best = analyticsEntries(answer, u"bestSellers"_s);
    for (qsizetype i = 0; i < best.size(); ++i) {
        const QJsonObject& produit = best[i];
        auto [card, row] =
            styledFrame<QHBoxLayout>(u"bestSeller"_s, "reglagesCard", {12, 10, 12, 10}, 12, content);
        QLabel* rank = plainLabel(QString::number(i + 1), card);
        rank->setObjectName(u"rang"_s);
        rank->setProperty("rankBadge", true);
        rank->setAlignment(Qt::AlignCenter);
        rank->setFixedSize(26, 26);
        row->addWidget(rank);
        auto* nom = new reglages::ElidedLabel(json_text::plain(produit.value(u"nom"_s)), card);
        nom->setObjectName(u"nom"_s);
        nom->setProperty("analytics", u"nom"_s);
        row->addWidget(nom, 1);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(0);
        QLabel* qte = analyticsLabel(u"× "_s + analyticsCount(produit, u"qte"_s), "qte", u"qte"_s);
        qte->setAlignment(Qt::AlignRight);
        figures->addWidget(qte);
        QLabel* ca = analyticsLabel(analyticsMoney(produit.value(u"ca"_s).toDouble(0)), "ca", u"ca"_s);
        ca->setAlignment(Qt::AlignRight);
        figures->addWidget(ca);
        row->addLayout(figures);
        column->addSpacing(8);
        column->addWidget(card);
    }
    column->addStretch();
    return content;
}

// The position in the array is the hour; no hour field is read from the entries. Missing entries
// count as 0. The show() call undoes the hide() made by the constructor or by the previous answer.
HoursBarChart* MenuAnalyticsScreen::_hoursChart(const QJsonArray& heures) {
    QList<qint64> counts(kHours, 0);
    for (int h = 0; h < kHours && h < heures.size(); ++h)
        counts[h] = reglages::wholeOr(heures[h].toObject().value(u"nb"_s), 0);
    m_chart->setCounts(counts);
    m_chart->show();
    return m_chart;
}

QWidget* MenuAnalyticsScreen::_kpi(const QString& label, const QString& value, const QString& tone) {
    // Created without a parent: the content takes ownership when the row of cards is added to its
    // column.
    auto* card = new QFrame;
    card->setObjectName(u"kpi"_s);
    card->setProperty("reglagesCard", true);
    card->setMinimumWidth(0);
    // Ignoring the width the text asks for lets the equal stretches share the row evenly: 320
    // pixels less two gaps of 10 give 100 to each card, however long its amount.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(2);
    auto* valueLabel = new reglages::ElidedLabel(value, card);
    valueLabel->setObjectName(u"kpiValeur"_s);
    valueLabel->setProperty("kpi", u"value"_s);
    valueLabel->setProperty("kpiTone", tone);
    column->addWidget(valueLabel);
    QLabel* caption = plainLabel(label, card);
    caption->setObjectName(u"kpiLibelle"_s);
    caption->setProperty("kpi", u"label"_s);
    column->addWidget(caption);
    return card;
}

QWidget* MenuAnalyticsScreen::_titre(const QString& text) {
    QLabel* title = reglages::capsLabel(text.toUpper());
    title->setObjectName(u"titre"_s);
    return title;
}
