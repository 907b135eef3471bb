/*
 * Shows one QR code per restaurant table, as a two-column grid on screen and as a fixed-page A4
 * document for the printer. Both encode the text from `_qrData`, so a code on paper reads the same
 * as the one in the grid. The constructor keeps the table list in `m_tables`, fills the grid from
 * it and wires the print button to `imprimer`, which lays the same list out through `_generatePdf`
 * and hands the result to the print service. The card painter keeps each rendered code by table
 * number, so a repaint doesn't encode it again.
 */
#include "features/pos/screens/qr_tables_screen.h"
#include "features/pos/pos_icons.h"

#include "core/errors.h"
#include "platform/platform.h"
#include "platform/print_service.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Material icons.
constexpr char32_t kPrint = 0xe8ad;

// Serves both as the gap in the cell width and as the list's row gap. The two must agree, or the
// column count the list works out from its cells no longer matches the two columns planned here.
constexpr int kCardGap = 16;

const QColor kAccent = QColor::fromRgba(0xFFFF6600);
const QColor kInk = QColor::fromRgba(0xFF0A0A0F);
const QColor kMuted = QColor::fromRgba(0xFF888899);
const QColor kRule(221, 221, 238);
// The sheet's card and its gaps, in points.
constexpr qreal kPdfCard = 112;
// Like the card width, in points: converted with `ctx.px` before it is used for painting.
constexpr qreal kPdfGap = 16;
constexpr qreal kPdfMargin = 20;

// Uses the same text and correction level as the printed code, so the screen shows the same symbol
// as the paper.
QImage codeImage(int numero) {
    return QrCode::encode(_QrTablesScreen::_qrData(numero).toUtf8(), QrCode::Level::L).image(4, 2);
}

} // namespace

// ---- the card on screen

QSize QrTableCardPainter::size(const QFont&) const {
    // With no list the width counts as 320: 319 / 2 - 16 gives 143 wide, and 143 / 0.85 gives 168
    // high. Under 313 wide the 140 minimum takes over and only one card fits a row.
    return gridCell(list, 320, 2, kCardGap, 140, 0.85);
}

void QrTableCardPainter::paint(RowCanvas& canvas, const TableResto& table) const {
    const AppColorsData& c = canvas.colors();
    const QColor colour = pos_models::statutCouleur(table.statut);
    const QRect box = canvas.rect();
    canvas.panel(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 14, c.card, withAlpha(colour, 0.4));
    const QRect inner = box.adjusted(12, 12, -12, -12);
    const QFont title = RowCanvas::font(canvas.view().font(), 15, QFont::ExtraBold);
    const QFont badgeFont = RowCanvas::font(canvas.view().font(), 11, QFont::Bold);
    const QString label = pos_models::enumLabel(table.statut);
    // Eight pixels of padding on each side of the centred label.
    const int badgeWidth = RowCanvas::textWidth(badgeFont, label) + 16;
    const QRect badge(inner.right() - badgeWidth, inner.top(), badgeWidth, 22);
    canvas.panel(badge, 8, withAlpha(colour, 0.12));
    canvas.text("statut", badge, label, badgeFont, colour, Qt::AlignCenter);
    // The title ends 6 pixels before the badge, so a long status label shortens the title's room
    // instead of covering it.
    canvas.text("titre", QRect(inner.left(), inner.top(), badge.left() - 6 - inner.left(), 22),
                QStringLiteral("Table ") + QString::number(table.numero), title, colour);
    const QFont codeFont = RowCanvas::font(canvas.view().font(), 10, QFont::Normal);
    const int codeHeight = QFontMetrics(codeFont).height();
    // The largest square allowed by three limits: 110, the width less the white frame's 16, and
    // the height left beside the title and the caption. For a 119 by 144 interior and a caption 14
    // high that is min(110, 103, 80) = 80.
    const int side = std::min({110, inner.width() - 16, inner.height() - 22 - codeHeight - 28});
    // The code and its text in the middle of the room under the title.
    const int block = side + 16 + 6 + codeHeight;
    // The max keeps the block from moving up over the badge when the room is shorter than the
    // block.
    const int top = badge.bottom() + 10 + std::max(0, (inner.bottom() - badge.bottom() - 10 - block) / 2);
    const QRect white(inner.center().x() - (side + 16) / 2, top, side + 16, side + 16);
    canvas.panel(white, 10, Qt::white);
    // The text depends on the number alone, so a cached image stays right when the table's status
    // changes.
    auto it = m_codes.constFind(table.numero);
    if (it == m_codes.constEnd())
        it = m_codes.insert(table.numero, codeImage(table.numero));
    canvas.painter().save();
    // Smoothing would blur the edges between dark and light modules when the image is scaled. The
    // save and restore around it keep this setting from reaching later drawing.
    canvas.painter().setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.painter().drawImage(QRect(white.left() + 8, white.top() + 8, side, side), *it);
    canvas.painter().restore();
    canvas.text("code", QRect(inner.left(), white.bottom() + 6, inner.width(), codeHeight),
                _QrTablesScreen::_qrData(table.numero), codeFont, c.textMuted, Qt::AlignCenter);
}

// ---- the sheet

QString _QrTablesScreen::_qrData(int numero) {
    // Changing this text makes new codes differ from those already printed and placed on tables.
    return QStringLiteral("TAVIK_TABLE_") + QString::number(numero);
}

Document _QrTablesScreen::_generatePdf(const QList<TableResto>& tables) {
    // Comes before any layout, since the header and the cards are measured with these two faces.
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular});
    const doc::BlockPtr header = doc::column(
        {doc::text(QStringLiteral("QR Codes — Tables Restaurant"), {DocFace::NotoBold, 14, kAccent},
                   Qt::AlignHCenter),
         doc::text(QStringLiteral("Tavik Event"), {DocFace::NotoRegular, 8, kInk}, Qt::AlignHCenter),
         doc::space(10), doc::rule(kRule, 0.5), doc::space(8)});
    QList<doc::BlockPtr> cards;
    cards.reserve(tables.size());
    for (const TableResto& table : tables) {
        const QrCode code = QrCode::encode(_qrData(table.numero).toUtf8(), QrCode::Level::L);
        const doc::BlockPtr content = doc::column(
            {doc::text(QStringLiteral("Table ") + QString::number(table.numero),
                       {DocFace::NotoBold, 10, kInk}, Qt::AlignHCenter),
             doc::space(4), doc::row({doc::natural(doc::qrCode(code, 80))}, 0, doc::Row::Main::Center),
             doc::space(4),
             doc::text(_qrData(table.numero), {DocFace::NotoRegular, 5, kMuted}, Qt::AlignHCenter)});
        cards << doc::box(content, {.padding = QMarginsF(8, 8, 8, 8),
                                    .border = pos_models::statutCouleur(table.statut),
                                    .borderWidth = 1.5,
                                    .radius = 8});
    }
    const PageSpec page = PageSpec::a4(kPdfMargin);
    // A4 is about 595 by 842 points, which leaves 555 by 802 inside the margins.
    const QSizeF content = page.size.size(QPageSize::Point) - QSizeF(2 * kPdfMargin, 2 * kPdfMargin);
    // The last card in a row needs no gap after it, so one gap is added to the room: (555 + 16) /
    // 128 gives 4 cards.
    const int perRow = std::max(1, int((content.width() + kPdfGap) / (kPdfCard + kPdfGap)));
    // Measured in points: every card has the same height.
    QImage probe(1, 1, QImage::Format_ARGB32);
    // Only used to measure; dividing by `points.k` turns the pixel heights back into points.
    const doc::Ctx points(&probe);
    const qreal headerHeight = header->height(points, points.px(content.width())) / points.k;
    const qreal cardHeight =
        cards.isEmpty() ? 0 : cards.first()->height(points, points.px(kPdfCard)) / points.k;
    // The header is repeated on each page, so its height comes off every one. With a header of 50
    // and cards of 130, (802 - 1 - 50 + 16) / 146 gives 5 rows. The minimum of 1 keeps `perPage`
    // from being zero in the division below.
    const int rowsPerPage = std::max(
        1, int((content.height() - 1 - headerHeight + kPdfGap) / std::max<qreal>(1, cardHeight + kPdfGap)));
    const int perPage = rowsPerPage * perRow;
    // Rounds up: 45 cards at 20 a page take 3 pages. An empty list still gives one page, with the
    // header alone.
    const int pages = std::max<int>(1, int((cards.size() + perPage - 1) / perPage));
    return Document::fixedPages(
        page, QStringLiteral("QR Codes Tables"), pages,
        [header, cards, perRow, perPage](QPainter& painter, const doc::Ctx& ctx, const QRectF& area,
                                         int index) {
            const qreal top = header->height(ctx, area.width());
            header->paint(painter, ctx, QRectF(area.left(), area.top(), area.width(), top));
            for (int cell = 0; cell < perPage; ++cell) {
                // With 20 cards a page, cell 5 of page index 1 is card 25, in the second column of
                // the second row.
                const qsizetype at = qsizetype(index) * perPage + cell;
                if (at >= cards.size())
                    return;
                const qreal width = ctx.px(kPdfCard);
                const qreal height = cards[at]->height(ctx, width);
                // The row offset uses this card's own height, so rows line up only while all cards
                // are equally high.
                const QPointF corner(area.left() + (cell % perRow) * (width + ctx.px(kPdfGap)),
                                     area.top() + top + (cell / perRow) * (height + ctx.px(kPdfGap)));
                cards[at]->paint(painter, ctx, QRectF(corner, QSizeF(width, height)));
            }
        });
}

// ---- the screen

_QrTablesScreen::_QrTablesScreen(QList<TableResto> tables, QWidget* parent)
    : QWidget(parent), m_tables(std::move(tables)) {
    setObjectName(QStringLiteral("_QrTablesScreen"));
    auto* page = new PageScaffold(this, QStringLiteral("QR Codes — Tables"));
    auto* print = new QToolButton(page->appBar());
    print->setObjectName(QStringLiteral("imprimerPdf"));
    print->setToolTip(QStringLiteral("Imprimer PDF"));
    print->setAccessibleName(QStringLiteral("Imprimer PDF"));
    print->setProperty("accent", true);
    print->setFont(materialIconFont(22));
    print->setText(materialIcon(kPrint));
    print->setFixedSize(40, 40);
    connect(print, &QToolButton::clicked, this, &_QrTablesScreen::imprimer);
    page->appBar()->addAction(print);

    QVBoxLayout* column = page->column();
    // The print button is already in the bar at this point, so it stays available with no tables.
    if (m_tables.isEmpty()) {
        QLabel* empty = textLabel(QStringLiteral("Aucune table configurée"), TextStyle::BodyMuted, this);
        empty->setObjectName(QStringLiteral("aucuneTable"));
        empty->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(empty);
        column->addStretch();
        return;
    }
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("infoImpression"));
    banner->setProperty("tone", QStringLiteral("info"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    bannerRow->addWidget(new IconLabel(pos_icons::info, 18, &AppColorsData::info, banner), 0, Qt::AlignTop);
    bannerRow->addWidget(
        textLabel(QStringLiteral("Imprimez ces QR codes et placez-les sur chaque table. Les clients "
                                 "peuvent les scanner pour accéder au menu."),
                  TextStyle::BodyMedium, banner),
        1);
    column->addWidget(banner);
    auto painter = std::make_unique<QrTableCardPainter>();
    // Taken before the move, because the list then owns the painter while the painter still needs
    // the list's width for its cells.
    QrTableCardPainter* cards = painter.get();
    auto* grid = new PosTileList<TableResto>(std::move(painter), QStringLiteral("qrCodes"), kCardGap, this);
    cards->list = grid;
    grid->setGrid(true);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->model().setText([](const TableResto& t) { return _qrData(t.numero); });
    grid->model().setRecords(m_tables);
    column->addWidget(grid);
    column->addStretch();
}

// Layout and printing share one try, so a failure in either becomes a snack bar message and no
// exception escapes into Qt's event loop.
void _QrTablesScreen::imprimer() {
    try {
        const Document document = _generatePdf(m_tables);
        platform::printer().print(QStringLiteral("Document"), document.proposedLayout(), document.drawer());
    } catch (...) {
        // The message is dropped if the screen is no longer showing.
        if (isVisible())
            showSnackBar(QStringLiteral("Erreur PDF : ") + userMessage(std::current_exception()),
                         SnackKind::Error);
    }
}
