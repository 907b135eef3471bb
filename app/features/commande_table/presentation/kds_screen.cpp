/*
 * Shows one space's open orders as a grid of cards that the kitchen moves forward step by step.
 * The timer, the refresh action and each accepted status change lead to _fetch(); its answer goes
 * through apply(), which filters the orders and beeps for new ones, then render(), which picks the
 * page and fills the grid. Grid and painter share one map of scroll offsets: the grid writes it,
 * the painter reads it, and both measure a body with layBody(). A click returns through
 * activated(), which prints the order or sends its next status.
 */
#include "features/commande_table/presentation/kds_screen.h"
#include "features/commande_table/presentation/commande_icons.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/presentation/kitchen_ticket_pdf.h"
#include "platform/alert_service.h"
#include "platform/platform.h"
#include "platform/print_service.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kRestaurant = 0xe56c;
constexpr char32_t kPrint = 0xe8ad;
constexpr char32_t kPlay = 0xe037;
constexpr int kGap = 12;
constexpr double kCardRatio = 0.82; // width to height

QString soundPath() {
    return QDir(AppFonts::assetsDir()).filePath(u"sounds/nouvelle_commande.wav"_s);
}

// How far each card's body is scrolled, by order id: kept across loads, so a
// poll does not send the cook back to the top of a long order.
using BodyOffsets = QHash<QString, int>;

// One kitchen card: mode band with the age, the whole order in a body that
// scrolls when it is longer than the card, the print button and the next step.
class KdsCardPainter : public RowPainter<QJsonObject> {
public:
    explicit KdsCardPainter(std::shared_ptr<const BodyOffsets> offsets) : m_offsets(std::move(offsets)) {}

    // The same proportion as the grid's cells: 320 / 0.82 is 390. KdsGrid::rowSize() works out its
    // own size from the room it has.
    QSize size(const QFont&) const override { return {320, 390}; }

    // Inset by one pixel on each side, so that the band leaves the card's border visible.
    static QRect band(const QRect& card) { return {card.left() + 1, card.top() + 1, card.width() - 2, 40}; }
    static QRect footer(const QRect& card) {
        return {card.left() + 10, card.bottom() - 10 - 40, card.width() - 20, 40};
    }
    // The body's room, the scroll indicator's strip on its right included.
    static QRect body(const QRect& card) {
        // For a card of 320 by 390 at 0,0 the band ends at y 40 and the footer starts at 339, so
        // the body starts at 41 and is 339 - 6 - 41 = 292 high. Painting and mouse handling both
        // use this rectangle, so a change here moves the two together.
        const int top = band(card).bottom() + 1;
        return {card.left() + 14, top, card.width() - 24, footer(card).top() - 6 - top};
    }

    // Where the content shows within the body.
    static QRect content(const QRect& body) {
        // The indicator's strip is taken off even when the order fits: the text then wraps at one
        // width, and the measured height does not depend on whether there is something to scroll.
        return {body.left(), body.top() + 8, body.width() - kIndicator, body.height() - 8};
    }

    // The height of the body's content for a body as wide as `width`.
    static int contentHeight(const QJsonObject& order, int width, const QFont& base) {
        // Runs the drawing layout without a canvas, so the measure cannot drift from what is
        // painted. The box's height can be 0 because layBody() reads just its position and width.
        return layBody(order, QRect(0, 0, width, 0), base, nullptr);
    }

    void paint(RowCanvas& canvas, const QJsonObject& order) const override {
        const AppColorsData& c = canvas.colors();
        QPainter& p = canvas.painter();
        const QRect card = canvas.rect();
        const bool preparing = commande::statut(order) == "EN_PREPARATION"_L1;

        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const qreal width = preparing ? 1.5 : 1;
        p.setPen(QPen(preparing ? withAlpha(c.info, 0.5) : c.border, width));
        p.setBrush(c.card);
        // The pen straddles the outline, so the rectangle shrinks by half the pen's width to keep
        // the whole stroke inside the card.
        p.drawRoundedRect(QRectF(card).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
        p.restore();

        const QFont base = canvas.view().font();
        const QFont bold = RowCanvas::font(base, 14, QFont::Bold);
        const QFont small = RowCanvas::font(base, 12, QFont::Normal);
        const QFont lineBold = RowCanvas::font(base, 15, QFont::Bold);

        // Header band.
        const commande::ModeChip mode = commande::modeChip(order, c);
        const QRect band = KdsCardPainter::band(card);
        p.save();
        p.setClipRect(band);
        // Drawn 14 pixels taller than the clip: the lower rounded corners are cut off and only the
        // upper ones, which follow the card's, remain.
        canvas.panel(band.adjusted(0, 0, 0, 14), 13, withAlpha(mode.color, 0.12));
        p.restore();
        const int age = kds::ageMinutes(commande::text(order, u"createdAt"_s), app_clock::now());
        // Up to 4 minutes is the success colour, 5 to 9 the warning colour, 10 and more the error
        // colour.
        const QColor ageColor = age < 5 ? c.success : age < 10 ? c.warning : c.error;
        const QString ageText = QString::number(age) + u" min"_s;
        const int ageWidth = RowCanvas::textWidth(small, ageText) + 16;
        const QRect ageBox(band.right() - 10 - ageWidth, band.top() + 9, ageWidth, 22);
        canvas.panel(ageBox, 11, withAlpha(ageColor, 0.15));
        canvas.text("age", ageBox, ageText, RowCanvas::font(base, 12, QFont::Bold), ageColor,
                    Qt::AlignCenter);
        canvas.icon("", QRect(band.left() + 10, band.top() + 9, 22, 22), mode.icon, 20, mode.color);
        canvas.text("mode",
                    QRect(band.left() + 38, band.top(), ageBox.left() - 8 - band.left() - 38, band.height()),
                    mode.label, bold, mode.color);

        // Footer: print, then the next step.
        const QRect footer = KdsCardPainter::footer(card);
        const QRect print(footer.left(), footer.top(), 40, 40);
        canvas.panel(print, 10, canvas.state().hovered ? withAlpha(c.textPrimary, 0.08) : c.surface,
                     c.border);
        // The names "imprimer" and "action" are what activated() asks clickedPart() for, and the
        // tooltip set in KdsGrid's constructor uses "imprimer" too; rename them together.
        canvas.icon("imprimer", print, kPrint, 22, c.textPrimary);
        const QString label = preparing ? u"Prête"_s : u"Commencer"_s;
        const QColor fill = preparing ? c.success : c.info;
        // The 52 pixels kept free are the print button's 40 and a gap of 12. The 56 added to the
        // text hold the 36 before the label, where the icon sits, the 10 after it and 10 to spare.
        const int actionWidth = std::min(footer.width() - 52, RowCanvas::textWidth(lineBold, label) + 56);
        // QRect::right() is the last pixel inside, hence the + 1 to end the button flush with the
        // footer.
        const QRect action(footer.right() + 1 - actionWidth, footer.top(), actionWidth, 40);
        canvas.panel(action, 10, fill);
        canvas.icon("", QRect(action.left() + 10, action.top() + 9, 22, 22),
                    preparing ? commande_icons::check : kPlay, 20, Qt::white);
        canvas.text("action", action.adjusted(36, 0, -10, 0), label, lineBold, Qt::white, Qt::AlignCenter);

        // Body: everything to cook, scrolled by its offset, clipped to its room.
        const QRect body = KdsCardPainter::body(card);
        const QRect content = KdsCardPainter::content(body);
        const int total = contentHeight(order, content.width(), base);
        const int overflow = std::max(0, total - content.height());
        // The stored offset can exceed the overflow once an order gets shorter or its card larger,
        // so it is clamped for drawing. An order that was never scrolled has no entry and reads as
        // 0.
        const int offset = std::clamp(m_offsets->value(commande::id(order)), 0, overflow);
        p.save();
        p.setClipRect(QRect(body.left(), body.top(), body.width(), body.height()));
        // The layout starts higher by the offset while `content` itself stays in place as the
        // window that decides which pieces are drawn.
        layBody(order, content.translated(0, -offset), base, &canvas, content);
        if (overflow > 0) {
            // Fades where the body goes on, and where the scroll stands.
            const auto fade = [&](int y, bool down) {
                // Opaque card colour at the body's edge, clear kFade pixels further in; `down`
                // selects the lower edge, where the strip lies above `y`.
                QLinearGradient gradient(0, y, 0, down ? y - kFade : y + kFade);
                gradient.setColorAt(0, c.card);
                gradient.setColorAt(1, withAlpha(c.card, 0));
                p.fillRect(QRect(body.left(), down ? y - kFade : y, body.width(), kFade), gradient);
            };
            if (offset > 0)
                fade(body.top(), false);
            if (offset < overflow)
                fade(body.bottom() + 1, true);
            const int track = content.height();
            // With 284 pixels showing of 568, the thumb is 284 * 284 / 568 = 142 high; at offset
            // 142 of 284 it stands 142 * 142 / 284 = 71 below the top. At the full offset it ends
            // at the track's end. The minimum of 24 keeps it visible on very long orders. Both
            // divisors are above 0 here because there is overflow.
            const int thumb = std::max(24, track * content.height() / total);
            const int at = content.top() + (track - thumb) * offset / overflow;
            canvas.panel(QRect(body.right() - 3, at, 4, thumb), 2, withAlpha(c.textMuted, 0.55));
            canvas.area("defilement", QRect(body.right() - 3, at, 4, thumb), QString::number(offset));
        }
        p.restore();
    }

private:
    static constexpr int kIndicator = 10; // room for the scroll indicator
    static constexpr int kFade = 18;

    // Lays the body out from `box`'s top at its width and returns its height;
    // with a canvas, draws what falls inside `shown`.
    static int layBody(const QJsonObject& order, const QRect& box, const QFont& base, RowCanvas* canvas,
                       const QRect& shown = {}) {
        const QFont small = RowCanvas::font(base, 12, QFont::Normal);
        const QFont line = RowCanvas::font(base, 15, QFont::Normal);
        const QFont lineBold = RowCanvas::font(base, 15, QFont::Bold);
        const QFont detail = RowCanvas::font(base, 13, QFont::Normal);
        // Null when measuring. visible() is then false, so the drawing branches do not touch it,
        // but the colours passed to detailLine() are evaluated in both passes and must test it
        // first.
        const AppColorsData* c = canvas ? &canvas->colors() : nullptr;
        const int lineHeight = QFontMetrics(line).height();
        // Only what shows is drawn, and so recorded.
        const auto visible = [&](const QRect& r) { return canvas && r.intersects(shown); };
        int y = box.top();
        const int smallHeight = QFontMetrics(small).height();
        if (const QRect r(box.left(), y, box.width(), smallHeight); visible(r))
            canvas->text("reference", r, commande::text(order, u"reference"_s), small, c->textMuted);
        // Here and below, `y` advances whether or not the piece was drawn; otherwise the height
        // returned would change with the scroll position.
        y += smallHeight + 6;
        const QList<QJsonObject> lines = commande::lignes(order);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject& l = lines[i];
            const QByteArray n = QByteArray::number(i);
            const QString quantite = commande::quantiteText(l) + u"×  "_s;
            // At most a third of the width, so that a long quantity still leaves room for the
            // product's name.
            const int quantiteWidth = std::min(box.width() / 3, RowCanvas::textWidth(lineBold, quantite));
            const QString nom = commande::text(l, u"nomProduit"_s);
            const int nameWidth = box.width() - quantiteWidth;
            // A wrapped name makes the row taller; an empty one still takes a full line, which the
            // quantity beside it needs.
            const int nameHeight = std::max(lineHeight, RowCanvas::paragraphHeight(line, nameWidth, nom));
            if (visible(QRect(box.left(), y, box.width(), nameHeight))) {
                canvas->text(QByteArray("quantite" + n).constData(),
                             QRect(box.left(), y, quantiteWidth, lineHeight), quantite, lineBold, c->gold);
                canvas->paragraph(QByteArray("produit" + n).constData(),
                                  QRect(box.left() + quantiteWidth, y, nameWidth, nameHeight), nom, line,
                                  c->textPrimary);
            }
            y += nameHeight;
            // Captures `y` by reference, so each call lays its text below the previous one,
            // indented by 16.
            const auto detailLine = [&](const QByteArray& name, const QString& text, const QColor& colour) {
                const int height = RowCanvas::paragraphHeight(detail, box.width() - 16, text);
                const QRect r(box.left() + 16, y, box.width() - 16, height);
                if (visible(r))
                    canvas->paragraph(name.constData(), r, text, detail, colour);
                y += height;
            };
            if (commande::hasText(l, u"optionsTexte"_s))
                detailLine("options" + n, commande::text(l, u"optionsTexte"_s), c ? c->info : QColor());
            if (commande::hasText(l, u"note"_s))
                detailLine("noteLigne" + n, u"📝 "_s + isolated(commande::text(l, u"note"_s)),
                           c ? c->textMuted : QColor());
            y += 6;
        }
        if (commande::hasText(order, u"note"_s)) {
            const QString note = u"📝 "_s + isolated(commande::text(order, u"note"_s));
            // The text is measured 16 narrower and the box made 12 higher to match the margins of
            // 8 and 6 that adjusted() takes off below. Change these numbers together, or the note
            // is cut off or leaves a gap.
            const int height = RowCanvas::paragraphHeight(detail, box.width() - 16, note) + 12;
            const QRect r(box.left(), y, box.width(), height);
            if (visible(r)) {
                canvas->panel(r, 8, withAlpha(c->warning, 0.10));
                canvas->paragraph("note", r.adjusted(8, 6, -8, -6), note, detail, c->textPrimary);
            }
            y += height + 6;
        }
        return y - box.top();
    }

    std::shared_ptr<const BodyOffsets> m_offsets;
};

} // namespace

// The cards in columns of the display's width, each 0.82 times as wide as high.
// The wheel over a card's body scrolls that body while it has further to go,
// else the grid.
class KdsGrid : public RecordList<QJsonObject> {
public:
    // The map is made here and handed to the private constructor because the base class needs a
    // painter that already holds it.
    explicit KdsGrid(QWidget* parent) : KdsGrid(std::make_shared<BodyOffsets>(), parent) {}

    // Keeps the offsets of the orders in `ids` only.
    void keepOffsets(const QSet<QString>& ids) {
        // erase() returns the entry after the removed one, so the iterator is advanced only when
        // an entry stays.
        for (auto it = m_offsets->begin(); it != m_offsets->end();)
            it = ids.contains(it.key()) ? std::next(it) : m_offsets->erase(it);
    }
    // Scrolls the body of the card at `row` by `pixels` (up when negative);
    // false when it is already at that end or fits its card.
    bool scrollBody(int row, int pixels) {
        const QRect card = rowRect(row);
        if (card.isEmpty())
            return false;
        const QJsonObject& order = record(row);
        const QRect body = KdsCardPainter::body(card);
        const QRect content = KdsCardPainter::content(body);
        // Must use the same width and font as paint(), or scrolling would stop short of the text's
        // end or run past it.
        const int overflow =
            std::max(0, KdsCardPainter::contentHeight(order, content.width(), font()) - content.height());
        // Creates the entry at 0 on an order's first scroll. It is a reference into the map the
        // painter reads, so writing to it is enough for the next paint.
        int& offset = (*m_offsets)[commande::id(order)];
        // A stale offset is first brought down to the present overflow: with 200 stored, 120
        // possible and a move of -30 the result is 90. Without that step 170 would be clamped to
        // 120, and the body would not visibly move.
        const int next = std::clamp(std::min(offset, overflow) + pixels, 0, overflow);
        if (next == offset)
            return false;
        offset = next;
        viewport()->update(card);
        return true;
    }

protected:
    QSize rowSize(const QFont&) const override {
        // The viewport's size without scroll bars, less the bar's width whenever one may appear.
        // The cells thus keep their width when the bar comes or goes.
        int room = maximumViewportSize().width();
        if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
            room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        const int columns = kds::columns(room);
        // The list divides (room - 1) among cells of this width and the gap.
        const int cell = std::max(60, (room - 1) / columns - kGap);
        return {cell, int(cell / kCardRatio)};
    }

    void wheelEvent(QWheelEvent* event) override {
        const QPoint pos = event->position().toPoint();
        const int row = rowAtPoint(pos);
        if (row >= 0 && KdsCardPainter::body(rowRect(row)).contains(pos)) {
            // Three lines of text a notch, or the touchpad's own pixels.
            const int pixels = !event->pixelDelta().isNull() ? -event->pixelDelta().y()
                                                             : -event->angleDelta().y() * 60 / 120;
            if (pixels != 0 && scrollBody(row, pixels)) {
                event->accept();
                return;
            }
        }
        // Reached outside a body, and also when the body did not move, which lets the same gesture
        // carry on with the grid.
        RecordList::wheelEvent(event);
    }

    // A drag on a card's body scrolls it too, as on a touch screen; it is no
    // click, wherever it ends. The drag follows its order, which a reload may
    // move to another row or take away.
    void mousePressEvent(QMouseEvent* event) override {
        RecordList::mousePressEvent(event);
        const QPoint pos = event->position().toPoint();
        const int row = rowAtPoint(pos);
        m_drag.reset();
        // Stores the order's id rather than its row, since polling can reorder the cards during
        // the drag.
        if (event->button() == Qt::LeftButton && row >= 0 && KdsCardPainter::body(rowRect(row)).contains(pos))
            m_drag = Drag{commande::id(record(row)), pos.y()};
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        RecordList::mouseMoveEvent(event);
        if (!m_drag || !(event->buttons() & Qt::LeftButton))
            return;
        const int y = event->position().toPoint().y();
        const int row = rowOf(m_drag->id);
        if (row < 0) {
            m_drag.reset();
            return;
        }
        // Any vertical movement cancels the click, even when the body has nothing to scroll, so a
        // drag that ends on a button does not trigger it.
        if (y != m_drag->y)
            cancelClick();
        // The content follows the pointer: moving up from 300 to 280 scrolls 20 pixels further
        // down the order.
        scrollBody(row, m_drag->y - y);
        m_drag->y = y;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        m_drag.reset();
        RecordList::mouseReleaseEvent(event);
    }

private:
    // The base class is initialised before the member, so the painter gets its copy of the pointer
    // before the argument is moved from.
    KdsGrid(std::shared_ptr<BodyOffsets> offsets, QWidget* parent)
        : RecordList(std::make_unique<KdsCardPainter>(offsets), parent), m_offsets(std::move(offsets)) {
        setObjectName(u"grille"_s);
        setGrid(true);
        setRowGap(kGap);
        setPartToolTips({{u"imprimer"_s, u"Ticket cuisine"_s}});
    }

    // The row showing the order `id`, or -1.
    int rowOf(const QString& id) const {
        for (int row = 0; row < count(); ++row)
            if (commande::id(record(row)) == id)
                return row;
        return -1;
    }

    std::shared_ptr<BodyOffsets> m_offsets;
    struct Drag {
        QString id; // the order whose body is dragged
        int y;
    };
    std::optional<Drag> m_drag;
};

namespace kds {

int columns(int width) {
    // One column for each full 340 pixels: 679 gives 1, 680 gives 2, and from 1360 on it stays at
    // 4. The lower bound also keeps rowSize() from dividing by 0.
    return std::clamp(width / 340, 1, 4);
}

int ageMinutes(const QString& createdAt, const QDateTime& now) {
    if (createdAt.isEmpty())
        return 0;
    // Tried with milliseconds first, then without. An empty or unreadable date counts as 0
    // minutes, so such an order shows as new.
    QDateTime when = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(createdAt, Qt::ISODate);
    if (!when.isValid())
        return 0;
    const qint64 minutes = when.secsTo(now) / 60;
    // Seconds are cut to whole minutes, so 299 seconds give 4. A creation time ahead of the
    // device's clock would be negative and becomes 0; 999 caps the text's length.
    return int(std::clamp<qint64>(minutes, 0, 999));
}

QList<QJsonObject> kept(const QList<QJsonObject>& orders) {
    QList<QJsonObject> keep;
    for (const QJsonObject& order : orders) {
        const QString statut = commande::text(order, u"statut"_s);
        if (statut == "EN_ATTENTE"_L1 || statut == "EN_PREPARATION"_L1)
            keep.append(order);
    }
    return keep;
}

} // namespace kds

KdsScreen::KdsScreen(QString espaceId, QString nom, QWidget* parent)
    : QWidget(parent), m_espaceId(std::move(espaceId)), m_nom(std::move(nom)) {
    setObjectName(u"KdsScreen"_s);
    const ScreenFrame frame(this, u"Cuisine"_s);
    frame.addRefresh([this] { _fetch(); }, ScreenFrame::RefreshKey::F5);
    m_count = textLabel({}, TextStyle::SectionTitle, frame.bar());
    m_count->setObjectName(u"aPreparer"_s);
    frame.bar()->addAction(m_count);
    QVBoxLayout* layout = frame.column();

    auto* chipsArea = new QScrollArea(this);
    chipsArea->setObjectName(u"modes"_s);
    chipsArea->setFrameShape(QFrame::NoFrame);
    chipsArea->setWidgetResizable(true);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chips = new QWidget(chipsArea);
    auto* chipsRow = new QHBoxLayout(chips);
    chipsRow->setContentsMargins(12, 8, 12, 8);
    chipsRow->setSpacing(8);
    // render() pairs its labels with these chips by position, so both lists must keep the same
    // order; the "mode" property carries the value it counts and compares.
    for (const QString& mode : {u"ALL"_s, u"SUR_PLACE"_s, u"A_EMPORTER"_s, u"LIVRAISON"_s}) {
        auto* chip = new QPushButton(chips);
        chip->setObjectName(u"chip_"_s + mode);
        chip->setProperty("mode", mode);
        chip->setProperty("dense", true);
        connect(chip, &QPushButton::clicked, this, [this, mode] { selectMode(mode); });
        chipsRow->addWidget(chip);
        m_chips << chip;
    }
    chipsRow->addStretch();
    chipsArea->setWidget(chips);
    chipsArea->setFixedHeight(chips->sizeHint().height() + 4);
    layout->addWidget(chipsArea);

    m_body = new QStackedWidget(this);
    m_spinner = new QWidget(m_body);
    auto* spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addWidget(new ProgressRing(32, 3.5, QColor(), m_spinner), 0, Qt::AlignCenter);
    m_errorLabel = textLabel({}, TextStyle::BodyMedium, m_body);
    m_errorLabel->setObjectName(u"erreur"_s);
    m_errorLabel->setProperty("fieldError", true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setContentsMargins(24, 24, 24, 24);
    m_empty = new EmptyView(kRestaurant, u"Aucune commande à préparer"_s, {}, m_body);
    m_empty->setObjectName(u"vide"_s);
    m_grid = new KdsGrid(m_body);
    m_grid->setPadding(QMargins(kGap, kGap, 0, kGap));
    connect(m_grid, &ListView::rowActivated, this, &KdsScreen::activated);
    m_body->addWidget(m_spinner);
    m_body->addWidget(m_errorLabel);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    layout->addWidget(m_body, 1);

    // Gives the count and the chips their texts before the first answer arrives.
    render();
    _fetch();
    m_timer = app_clock::clock().start(kPollInterval, true, this, [this] { _fetch(); });
}

KdsScreen::~KdsScreen() = default;

// Callers may drop the returned task, as failures end up in m_error instead of being thrown. Polls
// and manual refreshes can overlap, so each request takes a number, and an answer older than the
// last one applied is ignored: if 6 answers before 5, then 5 changes nothing but m_answered.
QCoro::Task<> KdsScreen::_fetch() {
    const quint64 number = ++m_lastSent;
    QPointer<KdsScreen> self(this);
    MenuApi api = providers().read(menuApiProvider);
    const MenuApi::CommandesFilter filter{.espaceId = m_espaceId, .statut = std::nullopt};
    try {
        const QList<QJsonObject> orders = co_await api.commandes(filter);
        // The screen may be closed during the wait; no member may be touched before this test.
        if (!self)
            co_return;
        ++m_answered;
        if (number < m_lastApplied)
            co_return;
        m_lastApplied = number;
        apply(orders);
    } catch (...) {
        if (!self)
            co_return;
        ++m_answered;
        if (number < m_lastApplied)
            co_return;
        m_lastApplied = number;
        // m_kept is left alone, so the chips still count the last list received while the error
        // takes the grid's place.
        m_error = commande::failureText(std::current_exception());
        m_loading = false;
        render();
    }
}

void KdsScreen::apply(const QList<QJsonObject>& orders) {
    const QList<QJsonObject> keep = kds::kept(orders);
    bool fresh = false;
    // Has to run before the ids are added to m_seen, or no order would ever count as new. Orders
    // already in preparation are added too, but do not beep.
    for (const QJsonObject& order : keep)
        if (commande::text(order, u"statut"_s) == "EN_ATTENTE"_L1 && !m_seen.contains(commande::id(order)))
            fresh = true;
    for (const QJsonObject& order : keep)
        m_seen.insert(commande::id(order));
    // The first list received is silent, since its orders were there before the screen opened. A
    // failed read leaves m_firstLoad set, so this holds for the first success, however late.
    if (!m_firstLoad && fresh)
        _bip();
    m_firstLoad = false;
    m_kept = keep;
    QSet<QString> ids;
    for (const QJsonObject& order : keep)
        ids.insert(commande::id(order));
    m_grid->keepOffsets(ids);
    m_loading = false;
    m_error.reset();
    render();
}

void KdsScreen::_bip() {
    const QString sound = soundPath();
    AlertService& alerts = platform::alerts();
    alerts.playSound(sound);
    alerts.heavyImpact();
    // The lambda keeps the path only and asks for the alert service again when it fires, rather
    // than hold the reference across the delay.
    app_clock::singleShot(kSecondBeep, this, [sound] { platform::alerts().playSound(sound); });
}

QCoro::Task<> KdsScreen::_statut(QString id, QString statut) {
    // Until the orders are read again the card still offers the step just sent;
    // a card that a later read already moved on offers the next one, which goes.
    if (m_writing.value(id) == statut)
        co_return;
    m_writing.insert(id, statut);
    QPointer<KdsScreen> self(this);
    // Runs on every way out. It removes the entry only if it is still this call's own: when
    // "SERVIE" was sent while "EN_PREPARATION" was pending, the end of the first must not unlock
    // the second.
    auto done = qScopeGuard([self, id, statut] {
        if (self && self->m_writing.value(id) == statut)
            self->m_writing.remove(id);
    });
    MenuApi api = providers().read(menuApiProvider);
    std::exception_ptr failure;
    try {
        co_await api.setCommandeStatut(id, statut);
    } catch (...) {
        // Kept for after the handler, so that one test for a closed screen covers success and
        // failure alike.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(commande::failureLine(u"Échec"_s, failure), SnackKind::Error, kSnackDuration, this);
        // Leaving here frees the entry, so the same step can be tapped again after a failure.
        co_return;
    }
    // Awaited so that the entry in m_writing stays until this read has ended, not just until the
    // write is accepted.
    co_await _fetch();
}

void KdsScreen::_imprimer(const QJsonObject& order) {
    // Building the ticket and starting the print share one handler, so an exception from either
    // becomes a message on the screen.
    try {
        const Document ticket = kitchenTicketDocument(order, m_nom, app_clock::now());
        platform::printer().print(u"Document"_s, ticket.proposedLayout(), ticket.drawer());
    } catch (...) {
        showSnackBar(u"Impression impossible : "_s + commande::failureText(std::current_exception()),
                     SnackKind::Neutral, kSnackDuration, this);
    }
}

int KdsScreen::_countMode(const QString& mode) const {
    // Counts in m_kept, not in the visible orders, so a chip's number does not depend on which
    // chip is selected.
    return int(std::count_if(m_kept.cbegin(), m_kept.cend(), [&mode](const QJsonObject& order) {
        return commande::modeRetrait(order) == mode;
    }));
}

QList<QJsonObject> KdsScreen::_visibles() const {
    QList<QJsonObject> shown;
    for (const QJsonObject& order : m_kept)
        if (m_mode == "ALL"_L1 || commande::modeRetrait(order) == m_mode)
            shown.append(order);
    // Oldest first. The dates are compared as text, which matches their order in time as long as
    // they share one format and time zone; an empty date comes first, and equal ones keep the
    // server's order.
    std::stable_sort(shown.begin(), shown.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return commande::text(a, u"createdAt"_s) < commande::text(b, u"createdAt"_s);
    });
    return shown;
}

void KdsScreen::selectMode(const QString& mode) {
    // Filters the orders already held; no request is sent.
    m_mode = mode;
    render();
}

void KdsScreen::render() {
    const QList<QJsonObject> shown = _visibles();
    m_count->setText(QString::number(shown.size()) + u" à préparer"_s);
    const QStringList labels{u"Toutes"_s, u"Sur place"_s, u"À emporter"_s, u"Livraison"_s};
    for (int i = 0; i < m_chips.size(); ++i) {
        QPushButton* chip = m_chips[i];
        const QString mode = chip->property("mode").toString();
        const int count = mode == "ALL"_L1 ? int(m_kept.size()) : _countMode(mode);
        chip->setText(labels[i] + u" ("_s + QString::number(count) + u')');
        setStyleProperty(chip, "segment", mode == m_mode ? u"on"_s : u"off"_s);
    }
    // The order of the tests sets the priority: loading hides an error, and an error hides the
    // orders. The empty page also shows when orders exist but none has the selected mode.
    if (m_loading)
        m_body->setCurrentWidget(m_spinner);
    else if (m_error) {
        m_errorLabel->setText(u"Erreur : "_s + *m_error);
        m_body->setCurrentWidget(m_errorLabel);
    } else if (shown.isEmpty())
        m_body->setCurrentWidget(m_empty);
    else {
        m_grid->model().setRecords(shown);
        m_body->setCurrentWidget(m_grid);
    }
}

void KdsScreen::activated(int row) {
    // A copy, so it does not depend on the grid's records, which a reload replaces.
    const QJsonObject order = m_grid->record(row);
    const QString part = m_grid->clickedPart(row, {u"imprimer"_s, u"action"_s});
    if (part == "imprimer"_L1)
        _imprimer(order);
    else if (part == "action"_L1) {
        // Must agree with the button paint() draws: "Commencer" sends "EN_PREPARATION" and "Prête"
        // sends "SERVIE", after which kept() drops the order from the next list. A click on
        // neither part does nothing.
        const bool preparing = commande::statut(order) == "EN_PREPARATION"_L1;
        _statut(commande::id(order), preparing ? u"SERVIE"_s : u"EN_PREPARATION"_s);
    }
}
