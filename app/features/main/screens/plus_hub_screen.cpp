/*
 * Shows the secondary features as a scrolling page of cards. PlusHubScreen listens to the module
 * switches and hands the resulting sections to its scaffold, which deletes the old section widgets
 * and builds a title and a grid for each section. A grid sizes and places its own cards, since no
 * layout manages them, and raises its minimum height to suit its width. A card paints itself from
 * the current palette and opens its entry's route when clicked.
 */
#include "features/main/screens/plus_hub_screen.h"

#include "core/modules/features_providers.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Space between two columns and between two rows; heightForWidth() and resizeEvent() must both
// count it, or the cards would not fit the height reserved.
constexpr int kGap = 12;
} // namespace

// The entry is moved into m_entry, so everything after that reads the member, not the parameter.
// The text is painted by hand, so the accessible name and description are what assistive tools
// have to read.
_HubCard::_HubCard(HubItem entry, QWidget* parent) : QAbstractButton(parent), m_entry(std::move(entry)) {
    setObjectName(QStringLiteral("hubCard"));
    setText(m_entry.title);
    setAccessibleName(m_entry.title);
    setAccessibleDescription(m_entry.subtitle);
    setToolTip(m_entry.subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { routes::open(m_entry.route, m_entry.args); });
}

QColor _HubCard::accent() const {
    // The entry holds a pointer to a palette member, not a colour, so the same entry gives the
    // right accent in whichever theme is current.
    return AppColors::of(this).*m_entry.accent;
}

void _HubCard::changeEvent(QEvent* event) {
    // A theme change repaints with the new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QAbstractButton::changeEvent(event);
}

void _HubCard::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    const QColor accentColor = c.*m_entry.accent;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Moving the edges in by half a pixel centres the 1-pixel pen on the outermost pixels, so the
    // border is sharp and is not cut off by the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Being pressed wins over hover and focus: a 10% mix of the accent against 5%. Focus also
    // turns the border to the accent, which sets it apart from hover.
    QColor fill = c.card;
    if (isDown())
        fill = lerpColor(c.card, accentColor, 0.10);
    else if (underMouse() || hasFocus())
        fill = lerpColor(c.card, accentColor, 0.05);
    p.setPen(QPen(hasFocus() ? accentColor : c.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 16, 16);

    const int pad = 14;
    const QRectF tile(pad, pad, 40, 40);
    // The transparency goes on a copy, because the icon below still needs the opaque accent.
    QColor tint = accentColor;
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(tile, 11, 11);
    p.setFont(materialIconFont(22));
    p.setPen(accentColor);
    // The icon is a 32-bit code point; fromUcs4 turns it into one or two UTF-16 units, so icons
    // above U+FFFF are drawn too.
    p.drawText(tile, Qt::AlignCenter, QString::fromUcs4(&m_entry.icon, 1));

    const int textWidth = width() - 2 * pad;
    QFont sub = font();
    sub.setPixelSize(11);
    sub.setBold(false);
    const QFontMetrics subMetrics(sub);
    QFont title = font();
    title.setPixelSize(14);
    title.setBold(true);
    const QFontMetrics titleMetrics(title);
    // The text is placed from the bottom up. In a card 125 high with line heights of 14 and 17,
    // subTop is 125 - 14 - 14 = 97 and titleTop is 97 - 2 - 17 = 78, clear of the icon tile that
    // ends at 54.
    const int subTop = height() - pad - subMetrics.height();
    const int titleTop = subTop - 2 - titleMetrics.height();
    p.setFont(title);
    p.setPen(c.textPrimary);
    p.drawText(QRect(pad, titleTop, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_entry.title, Qt::ElideRight, textWidth));
    p.setFont(sub);
    p.setPen(c.textMuted);
    p.drawText(QRect(pad, subTop, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               subMetrics.elidedText(m_entry.subtitle, Qt::ElideRight, textWidth));
}

_HubGrid::_HubGrid(const QList<HubItem>& items, QWidget* parent) : QWidget(parent) {
    for (const HubItem& item : items)
        m_cards.append(new _HubCard(item, this));
    // The height is not negotiable but follows from the width, so the policy is fixed vertically
    // and flagged as height-for-width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An odd last card takes a row of its own. Three cards at width 400 make (3 + 1) / 2 = 2 rows; a
// card is (400 - 12) / 2 = 194 wide and 194 / 1.55 = 125 high, so the result is 2 * 125 + 12 =
// 262. An empty grid gives 0, not a negative gap.
int _HubGrid::heightForWidth(int width) const {
    const int rows = static_cast<int>((m_cards.size() + 1) / 2);
    const int cardHeight = static_cast<int>(((width - kGap) / 2) / _HubCard::kAspect);
    return rows == 0 ? 0 : rows * cardHeight + (rows - 1) * kGap;
}

QSize _HubGrid::sizeHint() const {
    return {400, heightForWidth(400)};
}

void _HubGrid::resizeEvent(QResizeEvent*) {
    // Must round exactly as heightForWidth() does, or the last row would overrun the reserved
    // height or leave a gap. An odd width leaves one pixel unused on the right.
    const int cardWidth = (width() - kGap) / 2;
    const int cardHeight = static_cast<int>(cardWidth / _HubCard::kAspect);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int col = static_cast<int>(i % 2);
        m_cards[i]->setGeometry(col * (cardWidth + kGap), row * (cardHeight + kGap), cardWidth, cardHeight);
    }
    // The layout above asks for the height that fits this width.
    const int wanted = heightForWidth(width());
    // The wanted height depends on the width alone, so the resize this call may cause finds the
    // same value and stops here.
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
}

_HubScaffold::_HubScaffold(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("_HubScaffold"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("hubBody"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 20, 16, 24);
    m_column->setSpacing(0);
    auto* heading = new QLabel(title, body);
    heading->setObjectName(QStringLiteral("hubTitle"));
    heading->setTextFormat(Qt::PlainText);
    setStyleProperty(heading, "hubTitle", true);
    m_column->addWidget(heading);
    m_column->addSpacing(20);
    m_sections = new QWidget(body);
    m_sections->setLayout(new QVBoxLayout);
    m_sections->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_sections);
    // Takes up the spare height, so that a short list of sections stays at the top.
    m_column->addStretch();
    scroll->setWidget(body);
}

// Replaces the whole list. Card pointers obtained from cards() before this call are dead after it.
void _HubScaffold::setSections(const QList<HubSection>& sections) {
    auto* list = static_cast<QVBoxLayout*>(m_sections->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        // takeAt() hands over the layout item only; the widget still belongs to m_sections and
        // must be deleted by itself. For a spacing item widget() is null, and deleting null does
        // nothing.
        delete item->widget();
        delete item;
    }
    m_titles.clear();
    for (const HubSection& section : sections) {
        auto* title = new QLabel(section.title.toUpper(), m_sections);
        title->setObjectName(QStringLiteral("hubSectionTitle"));
        title->setTextFormat(Qt::PlainText);
        setStyleProperty(title, "hubSection", true);
        // font() gives a copy, so the spacing takes effect only once the font is set back on the
        // label.
        QFont spaced = title->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        title->setFont(spaced);
        list->addWidget(title);
        list->addSpacing(10);
        list->addWidget(new _HubGrid(section.items, m_sections));
        list->addSpacing(20);
        m_titles.append(section.title);
    }
}

QList<_HubCard*> _HubScaffold::cards() const {
    QList<_HubCard*> all;
    // The grids are direct children of m_sections and are created in section order, so the cards
    // come out section by section.
    for (_HubGrid* grid : m_sections->findChildren<_HubGrid*>(Qt::FindDirectChildrenOnly))
        all.append(grid->cards());
    return all;
}

PlusHubScreen::PlusHubScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PlusHubScreen"));
    setWindowTitle(QStringLiteral("Plus"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new _HubScaffold(QStringLiteral("Plus"), this);
    layout->addWidget(m_scaffold);
    // The scaffold must exist before this call, because fireImmediately asks for the callback with
    // the present value at once; without it the page would stay empty until the switches next
    // change.
    providers().listen(featuresProvider, this,
                       [this](const AsyncValue<FeatureMap>& features) {
                           m_scaffold->setSections(
                               hub_screens::plusHubSections(feature_flags::loaded(features)));
                       },
                       {.fireImmediately = true});
}
