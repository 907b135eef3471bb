#pragma once

#include "features/pos/pos_models.h"
#include "ui/list/list_view.h"

// The lines of the current order's cart, painted (no widget per line), each
// with its minus and plus buttons (`_QteBtn`: 26 × 26 squares).
class PanierLignes : public RecordList<LignePanier> {
    Q_OBJECT
public:
    // Panel: the name over the line total, the buttons on the right.
    // Bar: name, minus, quantity, plus, then the line total in a 70-pixel column.
    enum class Style { Panel, Bar };
    explicit PanierLignes(Style style, QWidget* parent = nullptr);

    // The minus or plus button of a row's painted box.
    static QRect boutonMoins(const QRect& row, Style style);
    static QRect boutonPlus(const QRect& row, Style style);
    Style lignesStyle() const { return m_style; }
    // The height all rows take (for a list that grows up to a bound).
    int contentHeight() const;

signals:
    void quantiteDemandee(const QString& produitId, int delta);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Style m_style;
};
