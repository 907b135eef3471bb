/*
 * Builds guest badges as vector cards and places them on A4 pages. single and all first check the
 * fonts, then _badge reads the JSON into plain structs and assembles a tree of blocks inside a
 * BadgeCard. The Document keeps those cards in its page callback and paints them when it is
 * rendered, so the callbacks capture by value. Sizes are held in points and go through ctx.px
 * while painting. The two generate methods turn the same documents into PDF bytes.
 */
#include "features/reservations/badge_pdf_generator.h"

#include "core/format/bidi_text.h"
#include "core/json/json_fields.h"
#include "features/reservations/badges_api.h"
#include "ui/documents/document_colors.h"
#include "ui/documents/qr_code.h"

#include <QPainter>
#include <QPainterPath>

using namespace doc;
using namespace Qt::StringLiterals;

namespace {

const QColor kTableFill(0xF8, 0xF8, 0xF8);
const QColor kStandard(0x88, 0x88, 0x99);

// In points, like the sizes below. The band's height also enters qrSide, so a taller band makes
// the QR code smaller.
constexpr qreal kBorder = 1.5;
constexpr qreal kRadius = 8;
constexpr qreal kBand = 28;
// A4 in points, as the grid divides it.
constexpr qreal kA4Width = 595.2756;
constexpr qreal kA4Height = 841.8898;
constexpr qreal kSingleMargin = 56.6929; // 2 cm

// The match is exact and case-sensitive: "VIP" gets the accent colour, "vip" the standard grey.
// The tag on the band still shows the code as it was read.
QColor borderColour(const QString& type) {
    if (type == u"VIP"_s)
        return colors::accent;
    if (type == u"PRESSE"_s)
        return QColor(0x3B, 0x82, 0xF6);
    if (type == u"ORGANISATEUR"_s)
        return QColor(0x22, 0xC5, 0x5E);
    return kStandard; // "STANDARD" and every other code, "PRESTATAIRE" among them
}

// What a card needs from a badge. The table alone is optional, because a card without one has
// nothing to show there, while an empty codeQr is replaced in _badge.
struct BadgeFacts {
    QString nomInvite = u"—"_s;
    QString typeBadge = u"STANDARD"_s;
    std::optional<QString> tableAssignee;
    QString codeQr;
};

struct ResaFacts {
    QString nomEvenement;
    QString espaceNom;
    QString dateDebut;
};

using json::field;

// tableAssignee has no default on purpose: it stays empty as an optional, and _badge tests that to
// leave the table's box out.
const json::Table<BadgeFacts> kBadge{
    "Badge",
    {
        field(u"nomInvite"_s, &BadgeFacts::nomInvite, json::PlainText{}).orDefault(u"—"_s),
        field(u"typeBadge"_s, &BadgeFacts::typeBadge, json::PlainText{}).orDefault(u"STANDARD"_s),
        field(u"tableAssignee"_s, &BadgeFacts::tableAssignee, json::PlainText{}),
        field(u"codeQr"_s, &BadgeFacts::codeQr, json::PlainText{}).orDefault(QString()),
    },
    json::Mode::Lenient};

// All three fall back to an empty string, which _badge takes as a sign to leave that line off the
// card.
const json::Table<ResaFacts> kResa{
    "Réservation",
    {
        field(u"nomEvenement"_s, &ResaFacts::nomEvenement, json::PlainText{}).orDefault(QString()),
        field({u"espace"_s, u"nom"_s}, &ResaFacts::espaceNom, json::PlainText{}).orDefault(QString()),
        field(u"dateDebut"_s, &ResaFacts::dateDebut).orDefault(QString()),
    },
    json::Mode::Lenient};

doc::TextStyle style(DocFace face, qreal size, const QColor& color, qreal letterSpacing = 0) {
    return {face, size, color, letterSpacing};
}

// For blocks that take no alignment of their own, the QR code and the table's box; texts are
// centred by their alignment argument instead.
BlockPtr centred(BlockPtr block) {
    return row({natural(std::move(block))}, 0, Row::Main::Center);
}

// The card: its border, the band and the body spread over its height.
class BadgeCard : public Block {
public:
    BadgeCard(QColor border, BlockPtr band, BlockPtr body, qreal width, qreal height)
        : m_border(std::move(border)), m_band(std::move(band)), m_body(std::move(body)), m_width(width),
          m_height(height) {}

    // The size is fixed by the constructor, so the width offered by the layout is ignored. In
    // paint, too, only the top left corner of the rectangle counts.
    qreal height(const Ctx& ctx, qreal) const override { return ctx.px(m_height); }
    qreal naturalWidth(const Ctx& ctx) const override { return ctx.px(m_width); }

    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override {
        const QRectF card(rect.topLeft(), QSizeF(ctx.px(m_width), ctx.px(m_height)));
        const qreal border = ctx.px(kBorder);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_border, border));
        painter.setBrush(Qt::white);
        // A pen is centred on the outline it draws. Moving the outline in by half the border, 0.75
        // of 1.5 points, keeps the whole stroke inside the card.
        const qreal half = border / 2;
        painter.drawRoundedRect(card.adjusted(half, half, -half, -half), ctx.px(kRadius), ctx.px(kRadius));

        // Inside the border, the band's top corners rounded, its bottom square:
        // its outline drawn as is, as a union of shapes would be flattened into
        // hundreds of segments per card.
        const QRectF inner = card.adjusted(border, border, -border, -border);
        const QRectF band(inner.topLeft(), QSizeF(inner.width(), ctx.px(kBand)));
        // arcTo takes the box of the full ellipse, so a radius of 7 points needs a box with a side
        // of 14.
        const qreal corner = 2 * ctx.px(7);
        // Starts at the bottom left; arcTo draws the left side up to its own start. Qt counts
        // angles anticlockwise from three o'clock, so 180 with a sweep of -90 goes from the left
        // side to the top, and 90 with -90 from the top to the right side.
        QPainterPath bandPath(band.bottomLeft());
        bandPath.arcTo(QRectF(band.topLeft(), QSizeF(corner, corner)), 180, -90);
        bandPath.arcTo(QRectF(band.right() - corner, band.top(), corner, corner), 90, -90);
        bandPath.lineTo(band.bottomRight());
        bandPath.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors::accent);
        painter.drawPath(bandPath);
        // Restored before the blocks are painted, so that they don't inherit the missing pen, the
        // accent brush or the render hint.
        painter.restore();

        // Padding of 10 at the sides and 5 above and below leaves 18 of the band's 28 points. The
        // content keeps its own height and is centred in that.
        const QRectF bandContent = band.adjusted(ctx.px(10), ctx.px(5), -ctx.px(10), -ctx.px(5));
        const qreal bandHeight = m_band->height(ctx, bandContent.width());
        m_band->paint(painter, ctx,
                      QRectF(bandContent.left(), bandContent.center().y() - bandHeight / 2,
                             bandContent.width(), bandHeight));

        // 8 points of space at the sides and 7 above and below. On the single card the body is 250
        // - 3 - 16 = 231 wide and 370 - 3 - 28 - 14 = 325 high, and _badge's flexible gaps share
        // what its items leave of that height.
        const QRectF body(inner.left() + ctx.px(8), band.bottom() + ctx.px(7), inner.width() - ctx.px(16),
                          inner.bottom() - band.bottom() - ctx.px(14));
        m_body->paint(painter, ctx, body);
    }

private:
    QColor m_border;
    BlockPtr m_band;
    BlockPtr m_body;
    qreal m_width;
    qreal m_height;
};

// A QR code as a picture of one pixel a module, drawn without smoothing: its
// modules stay sharp at any scale, and the page holds a few hundred bytes
// rather than a path of every run.
BlockPtr qrImage(const QrCode& code, qreal points) {
    // The QImage constructor leaves the pixels uninitialised, so the loop has to write the light
    // modules as well as the dark ones. Index 0 of the colour table is white, 1 is ink.
    QImage modules(code.size(), code.size(), QImage::Format_Mono);
    modules.setColorTable({QColor(Qt::white).rgb(), colors::ink.rgb()});
    for (int y = 0; y < code.size(); ++y)
        for (int x = 0; x < code.size(); ++x)
            modules.setPixel(x, y, code.isDark(x, y) ? 1 : 0);
    // Captures the image by value, since `code` is a reference that may be gone when the page is
    // painted. The target is a square with the rectangle's height as its side, so the code is
    // never stretched.
    return figure(points, points, [modules](QPainter& painter, const QRectF& rect) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(rect.topLeft(), QSizeF(rect.height(), rect.height())), modules);
        painter.restore();
    });
}

// These are the three faces that _badge uses; a style with another face needs that face added
// here. Both builders call this first, before any card is laid out.
void requireFonts() {
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular, DocFace::NotoItalic});
}

} // namespace

// (595.2756 - 40 - 10) / 2 = 272.6378 points. Two cards, their gap and both insets fill the page's
// width exactly.
qreal BadgePdfGenerator::gridWidth() {
    return (kA4Width - 2 * kGridInset - kColumnGap) / 2;
}

// (841.8898 - 40 - 16) / 3 = 261.9633 points; three rows have two gaps between them.
qreal BadgePdfGenerator::gridHeight() {
    return (kA4Height - 2 * kGridInset - 2 * kRowGap) / 3;
}

// A share of the height below the band, less 16 points. The single card gives (370 - 28 - 16) *
// 0.42 = 136.92.
qreal BadgePdfGenerator::qrSide(qreal cardHeight) {
    return (cardHeight - kBand - 16) * 0.42;
}

QString BadgePdfGenerator::_fmtDate(const QString& iso) {
    return badges::formatDate(iso, u"dd MMM yyyy · HH:mm"_s);
}

// Reads both records, then builds the band and the list of body items. The width goes only to the
// card, while the height also sets the side of the QR code, so single and grid cards differ in
// size but not in structure.
BlockPtr BadgePdfGenerator::_badge(const QJsonObject& badge, const QJsonObject& resa, qreal width,
                                   qreal height) {
    const BadgeFacts b = kBadge.read(badge);
    const ResaFacts r = kResa.read(resa);

    const BlockPtr tag = box(text(b.typeBadge, style(DocFace::NotoBold, 7, Qt::white)),
                             {.padding = QMarginsF(6, 2.5, 6, 2.5), .fill = colors::ink, .radius = 4});
    const BlockPtr band =
        row({natural(text(u"TAVIK EVENT"_s, style(DocFace::NotoBold, 8.5, Qt::black, 1.2))), natural(tag)}, 0,
            Row::Main::SpaceBetween, Row::Cross::Center);

    // The event's name and date form one item, so they stay together when the items are spread.
    // With neither, the column is empty but still counts as an item.
    QList<BlockPtr> group;
    if (!r.nomEvenement.isEmpty())
        group << text(r.nomEvenement, style(DocFace::NotoRegular, 8, colors::muted), Qt::AlignHCenter, 1);
    if (const QString date = _fmtDate(r.dateDebut); !date.isEmpty())
        group << text(date, style(DocFace::NotoRegular, 7, colors::muted), Qt::AlignHCenter);

    // An absent or empty code is encoded as "INVALID", so the card has a QR code in any case.
    // Level L is the lowest error correction and needs the fewest modules for the same text.
    const QByteArray code = b.codeQr.isEmpty() ? QByteArrayLiteral("INVALID") : b.codeQr.toUtf8();
    const BlockPtr table = b.tableAssignee ? centred(box(text(u"Table "_s + isolated(*b.tableAssignee),
                                                              style(DocFace::NotoBold, 8, colors::ink)),
                                                         {.padding = QMarginsF(8, 2.5, 8, 2.5),
                                                          .fill = kTableFill,
                                                          .border = colors::muted,
                                                          .borderWidth = 0.5,
                                                          .radius = 4}))
                                           : space(0);

    QList<BlockPtr> items;
    if (!r.espaceNom.isEmpty())
        items << text(r.espaceNom, style(DocFace::NotoItalic, 7.5, colors::muted), Qt::AlignHCenter);
    items << text(b.nomInvite, style(DocFace::NotoBold, 14, colors::ink), Qt::AlignHCenter, 2)
          << column(group) << centred(qrImage(QrCode::encode(code, QrCode::Level::L), qrSide(height)))
          << table
          << text(u"Présentez ce badge à l'entrée"_s, style(DocFace::NotoItalic, 7, colors::muted),
                  Qt::AlignHCenter);
    // Equal space between the items, the first at the top, the last at the bottom.
    QList<BlockPtr> spread;
    // A gap goes before each item except the first. With a space name there are six items and five
    // gaps; without it, five and four. A missing table still counts, as a block of height 0.
    for (const BlockPtr& item : std::as_const(items)) {
        if (!spread.isEmpty())
            spread << flexible();
        spread << item;
    }
    return std::make_shared<BadgeCard>(borderColour(b.typeBadge), band, column(spread), width, height);
}

Document BadgePdfGenerator::single(const QJsonObject& badge, const QJsonObject& resa) {
    requireFonts();
    const BlockPtr card = _badge(badge, resa, kSingleWidth, kSingleHeight);
    // The raw value is checked because the lenient read would turn a missing or null name into
    // "—". The card shows that dash, but the title then ends after "Badge — ".
    const QJsonValue nom = badge.value(u"nomInvite"_s);
    const QString title =
        u"Badge — "_s +
        (nom.isUndefined() || nom.isNull() ? QString() : isolated(kBadge.read(badge).nomInvite));
    return Document::fixedPages(PageSpec::a4(kSingleMargin), title, 1,
                                [card](QPainter& painter, const Ctx& ctx, const QRectF& page, int) {
                                    // The card is centred in the area the page passes in. That
                                    // area is 595.2756 - 2 * 56.6929 = 481.89 points wide, well
                                    // above the card's 250.
                                    const QSizeF size(ctx.px(kSingleWidth), ctx.px(kSingleHeight));
                                    const QPointF corner(page.center().x() - size.width() / 2,
                                                         page.center().y() - size.height() / 2);
                                    card->paint(painter, ctx, QRectF(corner, size));
                                });
}

Document BadgePdfGenerator::all(const QList<QJsonObject>& badges, const QJsonObject& resa) {
    requireFonts();
    QList<BlockPtr> cards;
    cards.reserve(badges.size());
    for (const QJsonObject& badge : badges)
        cards << _badge(badge, resa, gridWidth(), gridHeight());
    // Rounds up to whole pages of six: 6 badges need 1 page, 7 need 2, 13 need 3. An empty list
    // counts as 1, which gives a single blank page.
    const int pages = static_cast<int>((std::max<qsizetype>(cards.size(), 1) - 1) / 6 + 1);
    const QString title = u"Badges — "_s + isolated(kResa.read(resa).nomEvenement);
    return Document::fixedPages(
        PageSpec::a4(kGridInset), title, pages,
        [cards](QPainter& painter, const Ctx& ctx, const QRectF& page, int index) {
            for (int cell = 0; cell < 6; ++cell) {
                // Cells run left to right, then down. On page index 1, cell 3 is badge 9, in row 1
                // and column 1, at 272.6378 + 10 = 282.6378 points across and 261.9633 + 8 =
                // 269.9633 down.
                const qsizetype at = qsizetype(index) * 6 + cell;
                if (at >= cards.size())
                    return; // the cells after the last badge stay empty
                const int rowIndex = cell / 2;
                const int columnIndex = cell % 2;
                const QPointF corner(page.left() + ctx.px(columnIndex * (gridWidth() + kColumnGap)),
                                     page.top() + ctx.px(rowIndex * (gridHeight() + kRowGap)));
                cards[at]->paint(painter, ctx,
                                 QRectF(corner, QSizeF(ctx.px(gridWidth()), ctx.px(gridHeight()))));
            }
        });
}

// Has no co_await, so the PDF is made in one go as the coroutine runs. An exception, such as the
// one for a missing font, is kept in the task and rethrown to whoever awaits it.
QCoro::Task<QByteArray> BadgePdfGenerator::generateSingle(QJsonObject badge, QJsonObject resa) {
    co_return single(badge, resa).toPdf();
}

QCoro::Task<QByteArray> BadgePdfGenerator::generateAll(QList<QJsonObject> badges, QJsonObject resa) {
    co_return all(badges, resa).toPdf();
}
