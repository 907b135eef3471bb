/*
 * Draws the product tiles of the selling grid and works out their size from the width of the view.
 * ProduitGrid::setProduits hands the records to the list model, then has ProduitPhotos load;
 * _ProduitCard::paint reads from that same photo object and falls back on the category's emoji. A
 * tile is painted in layers that cover one another, so their order matters: cached background,
 * photo or emoji, out-of-stock veil, badges, name and price. Backgrounds are kept in QPixmapCache,
 * prebuilt emoji in a map that lives as long as the process.
 */
#include "features/pos/selling/produit_grid.h"

#include "core/format/money_formatter.h"
#include "core/format/stored_amount.h"
#include "features/pos/selling/emoji_pictures.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace pos_selling {

// An unset stock is neither out nor low. A negative figure counts as out: -2 gives true here and
// false in stockFaible.
bool enRupture(const Produit& produit) {
    return produit.stock && *produit.stock <= 0;
}

bool stockFaible(const Produit& produit) {
    return produit.stock && *produit.stock > 0 && *produit.stock < 10;
}

QString categorieEmoji(CategorieProduit categorie) {
    switch (categorie) {
    case CategorieProduit::ticket:
        return u"🎫"_s;
    case CategorieProduit::boisson:
        return u"🥤"_s;
    case CategorieProduit::nourriture:
        return u"🍽️"_s;
    case CategorieProduit::service:
        return u"⚙️"_s;
    case CategorieProduit::autre:
        break;
    }
    return u"📦"_s;
}

namespace {

// The picture of `text` drawn at build time for density `ratio`; null when there is none.
QPixmap madePicture(const QString& text, int ratio) {
    for (const emoji_pictures::Picture* made = emoji_pictures::kPictures; made->text; ++made) {
        if (made->ratio != ratio || QStringView(made->text) != text)
            continue;
        // qUncompress expects the unpacked length in four big-endian bytes ahead of the zlib
        // stream. On damaged data it returns an empty array, which the size test turns into a null
        // pixmap.
        const QByteArray pixels = qUncompress(reinterpret_cast<const uchar*>(made->pixels), made->size);
        if (pixels.size() != qsizetype(made->width) * made->height * 4)
            return {};
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), made->width, made->height,
                           made->width * 4, QImage::Format_ARGB32_Premultiplied);
        // A copy: the image only borrows the unpacked bytes.
        QPixmap picture = QPixmap::fromImage(image.copy());
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    return {};
}

bool madeInFont(const QFont& font) {
    static const QFont made = [] {
        QFont f;
        f.setFamilies(QString::fromLatin1(emoji_pictures::kFamilies).split(u','));
        f.setPixelSize(emoji_pictures::kPixelSize);
        f.setWeight(QFont::Normal);
        return f;
    }();
    return font == made;
}

} // namespace

// `color` matters only when the emoji is drawn at run time: a prebuilt picture comes back as it
// was made. A fractional density such as 1.25 goes straight to RowCanvas, since the integer key
// would cut it to 1.
QPixmap categoriePicture(CategorieProduit categorie, const QFont& font, const QColor& color, qreal ratio) {
    if ((ratio == 1 || ratio == 2) && madeInFont(font)) {
        // Unpacked once per category and density; a null picture means none was made.
        // Never freed: a pixmap must not be destroyed after the application object.
        static auto* unpacked = new std::map<std::pair<CategorieProduit, int>, QPixmap>;
        const std::pair key{categorie, int(ratio)};
        auto at = unpacked->find(key);
        // A null result is stored too, so a category without a prebuilt picture searches the table
        // once per density and not at each call.
        if (at == unpacked->end())
            at = unpacked->emplace(key, madePicture(categorieEmoji(categorie), int(ratio))).first;
        if (!at->second.isNull())
            return at->second;
    }
    return RowCanvas::pictureOf(categorieEmoji(categorie), font, color, ratio);
}

void setCategorieChip(QPushButton* chip, CategorieProduit categorie, const QString& label) {
    // Asked for at 34 pixels, as in CardFonts, and scaled down to the 18-pixel icon: a font of 18
    // pixels would miss the prebuilt picture.
    const QPixmap emoji = categoriePicture(categorie, RowCanvas::font(chip->font(), 34, QFont::Normal),
                                           AppColors::of(chip).textPrimary, chip->devicePixelRatioF());
    chip->setIcon(QIcon(emoji));
    chip->setIconSize(QSize(18, 18));
    chip->setText(label);
}

} // namespace pos_selling

namespace {

QColor tint(QColor colour, double opacity) {
    colour.setAlphaF(float(opacity));
    return colour;
}

// The tile's card (fill and outline) and its header's surface, drawn once per
// size, colours and screen density and then copied: antialiased rounded
// outlines and clips for every tile cost more than the rest of a tile.
QPixmap produitTileBackground(const QSize& size, int headerHeight, const QColor& border, qreal penWidth,
                              const QColor& fill, const QColor& surface, qreal ratio) {
    // The key has to name each value the drawing depends on: without the pen width, outlines of
    // 1.0 and 1.5 in the same colours would share one picture.
    const QString key = u"produitTile|%1|%2|%3|%4|%5|%6|%7|%8"_s.arg(size.width())
                            .arg(size.height())
                            .arg(headerHeight)
                            .arg(border.name(QColor::HexArgb))
                            .arg(penWidth)
                            .arg(fill.name(QColor::HexArgb), surface.name(QColor::HexArgb))
                            .arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap holds undefined pixels, and the corners outside the rounded outline are not
    // painted afterwards.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    p.setPen(QPen(border, penWidth));
    p.setBrush(fill);
    // A pen is centred on its path, so an inset of 0.75 keeps the widest outline used, 1.5, inside
    // the pixmap.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    // The header's top corners follow the card's.
    QPainterPath clip;
    clip.addRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
    p.setClipPath(clip);
    // Has to match `header` in _ProduitCard::paint, which also starts one pixel inside the tile.
    p.fillRect(QRect(1, 1, size.width() - 2, headerHeight), surface);
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Copies `pixmap` in bands of fewer than 96 device lines: Qt hands a taller blend
// to its thread pool, and waking the pool for each tile costs more than the copy.
void drawProduitTileInBands(QPainter& p, const QPoint& at, const QPixmap& pixmap) {
    const qreal ratio = pixmap.devicePixelRatio();
    // At density 2 a band is 45 high, at 1.25 it is 72: 90 device lines both times. The lower
    // bound of 1 keeps the loop advancing.
    const int band = std::max(1, int(90 / ratio));
    const QSize size = pixmap.deviceIndependentSize().toSize();
    for (int y = 0; y < size.height(); y += band) {
        const int h = std::min(band, size.height() - y);
        // The target is in logical units and the source in the pixmap's own pixels, hence `ratio`
        // on the source alone. A tile 203 high at density 1 is copied as 90, 90 and 23.
        p.drawPixmap(QRectF(at.x(), at.y() + y, size.width(), h), pixmap,
                     QRectF(0, y * ratio, pixmap.width(), h * ratio));
    }
}

// Members are initialised in the order they are declared: the fonts must stay ahead of the
// heights, which are measured from `name` and `price`.
struct CardFonts {
    QFont name, price, emoji, badge;
    int nameHeight, priceHeight;
    explicit CardFonts(const QFont& base)
        : name(RowCanvas::font(base, 13, QFont::DemiBold)),
          price(RowCanvas::font(base, 13, QFont::ExtraBold)), emoji(RowCanvas::font(base, 34, QFont::Normal)),
          badge(RowCanvas::font(base, 11, QFont::Bold)), nameHeight(QFontMetrics(name).height()),
          priceHeight(QFontMetrics(price).height()) {}
};

} // namespace

QSize _ProduitCard::size(const QFont&) const {
    const int width = ProduitGrid::kMaxTile;
    return {width, int(std::lround(width / ProduitGrid::kRatio))};
}

void _ProduitCard::paint(RowCanvas& canvas, const Produit& produit) const {
    using namespace pos_selling;
    const AppColorsData& c = canvas.colors();
    // Every tile shares the view's font: its sizes and heights are worked out once.
    thread_local std::optional<std::pair<QFont, CardFonts>> fonts;
    if (!fonts || fonts->first != canvas.view().font())
        fonts.emplace(canvas.view().font(), CardFonts(canvas.view().font()));
    const CardFonts& f = fonts->second;
    const bool rupture = enRupture(produit);
    const bool faible = stockFaible(produit);
    const int quantite = m_quantite ? m_quantite(produit.id) : 0;
    const bool auPanier = quantite > 0;

    // The first match wins: a low-stock product in the order keeps its warning outline, while the
    // fill, the wider pen, the disc and the gold price show that it is in the order.
    QColor border = rupture    ? tint(c.error, 0.5)
                    : faible   ? tint(c.warning, 0.5)
                    : auPanier ? c.gold
                               : c.border;
    if (!rupture && canvas.state().hovered && !auPanier)
        border = tint(c.gold, 0.6);
    QColor fill = auPanier ? tint(c.gold, 0.10) : c.card;
    if (canvas.state().pressed && !rupture)
        fill = lerpColor(fill, c.textPrimary, 0.06);
    QPainter& p = canvas.painter();
    const QRect box = canvas.rect();
    const int pad = 8;
    const int textHeight = f.nameHeight + 2 + f.priceHeight;
    const QRect header(box.left() + 1, box.top() + 1, box.width() - 2, box.height() - textHeight - 2 * pad);
    // The card, and the header on the surface colour under the photo or the category's emoji.
    drawProduitTileInBands(p, box.topLeft(),
                           produitTileBackground(box.size(), header.height(), border, auPanier ? 1.5 : 1.0,
                                                 fill, c.surface, p.device()->devicePixelRatioF()));
    if (const QPixmap photo = m_photos ? m_photos->tile(produit, header.size()) : QPixmap();
        !photo.isNull()) {
        p.save();
        QPainterPath top;
        top.addRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 13, 13);
        p.setClipPath(top);
        p.drawPixmap(header.topLeft(), photo);
        p.restore();
    } else {
        canvas.picture(
            "emoji", header,
            categoriePicture(produit.categorie, f.emoji, c.textPrimary, p.device()->devicePixelRatioF()),
            categorieEmoji(produit.categorie), c.textPrimary);
    }
    // Painted before the badges, so that a quantity already in the order stays readable above the
    // veil.
    if (rupture) {
        p.save();
        QPainterPath veil;
        veil.addRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 13, 13);
        p.setClipPath(veil);
        p.fillRect(header, QColor(0, 0, 0, 115));
        p.restore();
        canvas.text("rupture", header, u"Rupture"_s, RowCanvas::font(canvas.view().font(), 13, QFont::Bold),
                    Qt::white, Qt::AlignCenter);
    }
    if (auPanier) {
        const QRect disc(header.right() - 6 - 24, header.top() + 6, 24, 24);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.gold);
        p.drawEllipse(disc);
        p.restore();
        canvas.text("quantite", disc, QString::number(quantite), f.badge, Qt::white, Qt::AlignCenter);
    }
    // `faible` implies that the stock is set, which the dereference relies on. The figure sits
    // opposite the quantity disc because a tile can carry both.
    if (faible) {
        const QString figure = QString::number(*produit.stock);
        const QRect label(header.left() + 6, header.top() + 6, RowCanvas::textWidth(f.badge, figure) + 12,
                          QFontMetrics(f.badge).height() + 4);
        canvas.panel(label, 6, c.warning);
        canvas.text("stock", label, figure, f.badge, Qt::white, Qt::AlignCenter);
    }

    const QRect name(box.left() + pad, header.bottom() + pad, box.width() - 2 * pad, f.nameHeight);
    canvas.text("nom", name, produit.nom, f.name, rupture ? c.textMuted : c.textPrimary);
    // QRect::bottom() is the last row inside the rectangle, so adding 3 leaves the gap of 2
    // counted in textHeight.
    const QRect price(name.left(), name.bottom() + 3, name.width(), f.priceHeight);
    canvas.text("prix", price, moneyAsStored(produit.prix, QString()).trimmed() + u" F"_s, f.price,
                auPanier ? c.gold : c.textPrimary);
}

ProduitGrid::ProduitGrid(std::function<int(const QString&)> quantite, QWidget* parent)
    : ProduitGrid(std::make_shared<ProduitPhotos>(), std::move(quantite), parent) {}

// The painter and the grid must share one photo object. The base class is built before m_photos,
// so the painter copies the pointer first; moving it there would leave m_photos null.
ProduitGrid::ProduitGrid(std::shared_ptr<ProduitPhotos> photos, std::function<int(const QString&)> quantite,
                         QWidget* parent)
    : RecordList<Produit>(std::make_unique<_ProduitCard>(std::move(quantite), photos), parent),
      m_photos(std::move(photos)) {
    setObjectName(u"produitsGrid"_s);
    setGrid(true);
    setRowGap(kGap);
    setPadding({10, 6, 10, 10});
}

void ProduitGrid::setProduits(const QList<Produit>& produits) {
    model().setRecords(produits);
    m_photos->load(produits, viewport());
}

QSize ProduitGrid::rowSize(const QFont&) const {
    // As the view lays cells out: the room less the scroll bar it may need.
    int room = maximumViewportSize().width();
    // The bar's width is set aside even while it is hidden, so the tiles keep their size when it
    // appears.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    room = std::max(room, kMaxTile / 2);
    // Rounding the columns up keeps a tile within kMaxTile. A room of 701 gives 700 / 160 = 4.4,
    // so 5 columns; each tile is 700 / 5 - 10 = 130 wide and 176 high, and the five cells take
    // 700.
    const int columns = std::max(1, int(std::ceil(double(room - 1) / double(kMaxTile + kGap))));
    const int tile = std::max(40, (room - 1) / columns - kGap);
    return {tile, int(std::lround(tile / kRatio))};
}
