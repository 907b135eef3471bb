/*
 * Paints the cart lines and turns clicks on their painted buttons into quantity requests. A button
 * is only a rectangle computed from the row and the style; paint and mouseReleaseEvent both take
 * it from boutonMoins and boutonPlus, so the drawn squares and the clickable ones agree as long as
 * those two stay the single source. A click emits the product id with -1 or +1 and changes nothing
 * here: the line shows a new quantity once its owner sets new records.
 */
#include "features/pos/selling/panier_lignes.h"
#include "features/pos/pos_icons.h"

#include "core/format/money_formatter.h"
#include "ui/theme/app_fonts.h"

#include <QFontMetrics>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kRemove = 0xe15b;
constexpr int kBtn = 26;
// The gap between the two buttons, where the quantity is centred.
constexpr int kQteWidth = 28;
constexpr int kTotalWidth = 70;

class LignePainter : public RowPainter<LignePanier> {
public:
    explicit LignePainter(PanierLignes::Style style) : m_style(style) {}

    QSize size(const QFont& font) const override {
        // With a text height of 18, a Panel row is 2 × 18 + 2 + 12 = 50 high, while a Bar row
        // takes the button's 26 + 8 = 34.
        const int text = QFontMetrics(RowCanvas::font(font, 13, QFont::DemiBold)).height();
        if (m_style == PanierLignes::Style::Panel)
            return {200, std::max(kBtn, 2 * text + 2) + 12};
        return {200, std::max(kBtn, text) + 8};
    }

    void paint(RowCanvas& canvas, const LignePanier& ligne) const override {
        const AppColorsData& c = canvas.colors();
        const QRect row = canvas.rect();
        const QFont name = canvas.font(TextStyle::TitleMedium);
        const QFont amount = RowCanvas::font(canvas.view().font(), 12, QFont::Bold);
        const QRect moins = PanierLignes::boutonMoins(row, m_style);
        const QRect plus = PanierLignes::boutonPlus(row, m_style);
        qteBtn(canvas, "moins", moins, kRemove);
        qteBtn(canvas, "plus", plus, pos_icons::add);
        // QRect::right() is the last pixel inside the box, hence the ones. With minus at 100 it
        // ends on 125 and plus starts at 154, which leaves 28 pixels from 126, exactly kQteWidth.
        const QRect qte(moins.right() + 1, row.top(), plus.left() - moins.right() - 1, row.height());
        canvas.text("quantite", qte, QString::number(ligne.quantite), RowCanvas::font(name, 14, QFont::Bold),
                    c.textPrimary, Qt::AlignCenter);
        const QString total = moneyFormatter(u"F"_s).format(ligne.montant());
        if (m_style == PanierLignes::Style::Panel) {
            const int h = QFontMetrics(name).height();
            const int top = row.top() + (row.height() - (2 * h + 2)) / 2;
            const QRect text(row.left(), top, moins.left() - 8 - row.left(), h);
            canvas.text("nom", text, ligne.produit.nom, name, c.textPrimary);
            canvas.text("total", text.translated(0, h + 2), total, amount, c.gold);
        } else {
            canvas.text("nom", QRect(row.left(), row.top(), moins.left() - 8 - row.left(), row.height()),
                        ligne.produit.nom, name, c.textPrimary);
            canvas.text("total", QRect(row.right() + 1 - kTotalWidth, row.top(), kTotalWidth, row.height()),
                        total, amount, c.textPrimary, Qt::AlignRight | Qt::AlignVCenter);
        }
    }

private:
    static void qteBtn(RowCanvas& canvas, const char* name, const QRect& box, char32_t icon) {
        const AppColorsData& c = canvas.colors();
        canvas.panel(box, 6, c.surface, c.border);
        canvas.icon(name, box, icon, 14, c.textPrimary);
    }

    PanierLignes::Style m_style;
};

} // namespace

PanierLignes::PanierLignes(Style style, QWidget* parent)
    : RecordList<LignePanier>(std::make_unique<LignePainter>(style), parent), m_style(style) {
    setObjectName(u"panierLignes"_s);
    setRowGap(4);
}

QRect PanierLignes::boutonPlus(const QRect& row, Style style) {
    // Bar keeps the total's column and 8 pixels free on the right. In a row 300 wide starting at
    // 0, plus begins at 274 in Panel and at 196 in Bar.
    const int right = style == Style::Panel ? row.right() + 1 : row.right() + 1 - kTotalWidth - 8;
    return {right - kBtn, row.top() + (row.height() - kBtn) / 2, kBtn, kBtn};
}

QRect PanierLignes::boutonMoins(const QRect& row, Style style) {
    const QRect plus = boutonPlus(row, style);
    return plus.translated(-(kBtn + kQteWidth), 0);
}

int PanierLignes::contentHeight() const {
    // The 4 is the row gap set in the constructor; the two must change together. Three rows of 34
    // give 114, and an empty cart gives 0.
    return count() * (painter().size(font()).height() + 4);
}

void PanierLignes::mouseReleaseEvent(QMouseEvent* event) {
    ListView::mouseReleaseEvent(event);
    // The buttons act; a click elsewhere on a line does nothing. (Viewport coordinates.)
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const QRect row = rowRect(index.row());
    // Copied out of the record before the signal, since a slot may answer by replacing the list's
    // records while the emit is still running.
    const QString id = record(index.row()).produit.id;
    if (boutonMoins(row, m_style).contains(pos))
        emit quantiteDemandee(id, -1);
    else if (boutonPlus(row, m_style).contains(pos))
        emit quantiteDemandee(id, +1);
}
