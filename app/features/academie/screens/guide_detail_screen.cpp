/*
 * Fetches one guide by slug and paints its body as a column of block widgets. States of the
 * request arrive in GuideDetailScreen::show, which picks the loading, offline or content view and
 * turns the HTML into blocks, one GuideBlockView for each. A block view uses a single layout
 * routine for both measuring and painting, so the height it reports and the text it draws follow
 * the same rules. Colours are looked up from the palette on each pass.
 */
#include "features/academie/screens/guide_detail_screen.h"

#include "features/academie/academie_providers.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/empty_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kQuoteBar = 3;
constexpr int kMarkerColumn = 22;
constexpr int kListIndent = 2;

// Rounds to whole pixels, 14.5 becoming 15, and keeps the size at 1 or more because QFont rejects
// a pixel size of 0 or less.
QFont guideFont(const QFont& base, const GuideStyle& style) {
    QFont font = base;
    font.setPixelSize(std::max(1, qRound(style.size)));
    font.setWeight(QFont::Weight(style.weight));
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

// The styled line height is a minimum, not a fixed value: body text asks for 14.5 * 1.6 = 23.2, so
// 24, but a line whose glyphs are taller gets its natural height and is not cut.
int guideLineAdvance(const QTextLine& line, const GuideStyle& style) {
    return std::max(qCeil(line.height()), qCeil(style.size * style.lineHeight));
}

} // namespace

GuideBlockView::GuideBlockView(GuideBlock block, QWidget* parent)
    : QWidget(parent), m_block(std::move(block)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(m_block.text());
}

// Gives only the left edge, top and width of the text; the height is 0 because it is known after
// layout. At a width of 300 a quote's text starts at 17 and is 269 wide, leaving 14 on the right,
// and a list item's starts at 24 and is 276 wide.
QRect GuideBlockView::textBox(int width) const {
    switch (m_block.kind) {
    case GuideBlock::Kind::Quote:
        return QRect(kQuoteBar + 14, qRound(m_block.spaceAbove) + 12, width - kQuoteBar - 28, 0);
    case GuideBlock::Kind::ListItem:
        return QRect(kListIndent + kMarkerColumn, qRound(m_block.spaceAbove),
                     width - kListIndent - kMarkerColumn, 0);
    default:
        return QRect(0, qRound(m_block.spaceAbove), width, 0);
    }
}

// Lays the spans out in `width` (painting them when a painter is given) and
// returns the block's whole height.
int GuideBlockView::layOut(int width, QPainter* painter) const {
    const QRect box = textBox(width);
    const AppColorsData colours = AppColors::of(this);
    const GuideStyle base = m_block.spans.isEmpty() ? _HtmlRender::_bodyStyle() : m_block.spans.first().style;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const GuideSpan& span : m_block.spans) {
        QTextCharFormat format;
        format.setFont(guideFont(font(), span.style));
        format.setForeground(colours.*(span.style.colour));
        // The range starts at the length of the text gathered so far, so it must be recorded
        // before the span's text is appended.
        formats.append({static_cast<int>(text.size()), static_cast<int>(span.text.size()), format});
        text += span.text;
    }
    QTextLayout layout(text, guideFont(font(), base));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    int y = 0;
    int firstLine = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no height until its width is set, so this precedes the advance. The width
        // stays at 1 or more for a view narrower than its own indents.
        line.setLineWidth(std::max(1, box.width()));
        const int advance = guideLineAdvance(line, base);
        // Splits the extra space evenly above and below: a natural height of 18 in an advance of
        // 24 moves the line down by 3.
        line.setPosition(QPointF(0, y + (advance - line.height()) / 2));
        if (y == 0)
            firstLine = advance;
        y += advance;
    }
    layout.endLayout();
    const int textHeight = std::max(y, qCeil(base.size * base.lineHeight));
    if (!firstLine)
        firstLine = textHeight;
    // box.top() already holds the space above and, for a quote, 12 of inner padding; the matching
    // 12 below is added next. The space below the block joins only in the return value, so the
    // quote's frame does not cover it.
    int height = box.top() + textHeight;
    if (m_block.kind == GuideBlock::Kind::Quote)
        height += 12;
    if (painter) {
        painter->setRenderHint(QPainter::Antialiasing);
        if (m_block.kind == GuideBlock::Kind::Quote) {
            // The frame has square corners on the left, where the bar runs, and corners rounded by
            // 10 on the right.
            const QRectF frame(0, m_block.spaceAbove, width, height - m_block.spaceAbove);
            QPainterPath path;
            path.moveTo(frame.topLeft());
            path.lineTo(frame.right() - 10, frame.top());
            path.quadTo(frame.topRight(), QPointF(frame.right(), frame.top() + 10));
            path.lineTo(frame.right(), frame.bottom() - 10);
            path.quadTo(frame.bottomRight(), QPointF(frame.right() - 10, frame.bottom()));
            path.lineTo(frame.bottomLeft());
            path.closeSubpath();
            QColor wash = colours.gold;
            wash.setAlphaF(0.08);
            painter->fillPath(path, wash);
            painter->fillRect(QRectF(frame.left(), frame.top(), kQuoteBar, frame.height()), colours.gold);
        }
        if (m_block.kind == GuideBlock::Kind::ListItem) {
            painter->setFont(guideFont(font(), m_block.markerStyle));
            painter->setPen(colours.*(m_block.markerStyle.colour));
            // The marker is centred within the height of the first line alone, so it stays beside
            // that line when the item wraps.
            painter->drawText(QRect(kListIndent, box.top(), kMarkerColumn, firstLine),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_block.marker);
        }
        layout.draw(painter, box.topLeft());
    }
    return height + qRound(m_block.spaceBelow);
}

int GuideBlockView::heightForWidth(int width) const {
    return layOut(width, nullptr);
}

// Assumes at least 200 pixels, since a view that has not been laid out may still be narrow and
// would ask for far too much height.
QSize GuideBlockView::sizeHint() const {
    const int width = std::max(200, this->width());
    return {width, heightForWidth(width)};
}

void GuideBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    layOut(width(), &painter);
}

// The blocks widget starts without a parent and is adopted when it joins the page's column. The
// binding comes last, as show() uses m_states and m_blockColumn and the key function reads m_slug.
GuideDetailScreen::GuideDetailScreen(QString slug, QString title, QWidget* parent)
    : QWidget(parent), m_slug(std::move(slug)), m_blocks(new QWidget),
      m_blockColumn(new QVBoxLayout(m_blocks)), m_states(nullptr) {
    setObjectName(u"GuideDetailScreen"_s);
    auto* page = new PageScaffold(this, title, {.states = true, .spacing = 0});
    m_states = page->states();
    m_states->setObjectName(u"etats"_s);
    // Offline without a stored copy: the text alone, no retry.
    QLabel* offline = textLabel(u"Guide indisponible hors-ligne.\nReconnectez-vous pour le charger."_s,
                                TextStyle::BodyMuted);
    offline->setObjectName(u"horsLigne"_s);
    offline->setAlignment(Qt::AlignCenter);
    m_states->setEmptyWidget(offline);
    QLabel* heading = textLabel(title, TextStyle::HeadlineSmall);
    heading->setObjectName(u"titre"_s);
    page->column()->addWidget(heading);
    page->column()->addSpacing(14);
    m_blocks->setObjectName(u"blocs"_s);
    m_blockColumn->setContentsMargins(0, 0, 0, 0);
    // No spacing here, because each block view includes its own space above and below in its
    // height.
    m_blockColumn->setSpacing(0);
    page->column()->addWidget(m_blocks);
    page->column()->addStretch();
    m_html.bind(
        this, guideDetailProvider, [this] { return m_slug; },
        [this](const AsyncValue<QString>& value) { show(value); });
}

QList<GuideBlockView*> GuideDetailScreen::blocks() const {
    return m_blocks->findChildren<GuideBlockView*>();
}

void GuideDetailScreen::show(const AsyncValue<QString>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_states->showLoading();
        return;
    case AsyncDisplay::Error:
        m_states->showEmpty();
        return;
    case AsyncDisplay::Data:
        break;
    }
    // A refresh is still running behind the value at hand; the page stays as it is until a state
    // that is no longer loading arrives.
    if (value.isLoading())
        return;
    // Deleted at once rather than later, so blocks() no longer finds the old views and the column
    // drops them before the new ones are added. The loop runs over a separate list, which the
    // deletions do not disturb.
    for (GuideBlockView* old : blocks())
        delete old;
    for (const GuideBlock& block : _HtmlRender::render(value.value()))
        m_blockColumn->addWidget(new GuideBlockView(block, m_blocks));
    m_states->showContent();
}
