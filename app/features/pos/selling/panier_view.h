#pragma once

#include "features/pos/pos_session.h"

#include <QFrame>
#include <functional>
#include <optional>

class PanierLignes;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// What the selling screen hands to its cart panel (wide) and cart bar (narrow)
// at each redraw: the current order's cart and figures, and its actions.
struct PanierInputs {
    Panier panier;
    double totalBrut = 0;
    double totalNet = 0;
    double montantRemise = 0;
    std::optional<Remise> remise;
    int nbArticles = 0;
    std::optional<QString> clientNom;

    std::function<void(const QString& produitId, int delta)> updateQte;
    std::function<void()> clearPanier;
    std::function<void()> showEncaisser;
    std::function<void()> showRemiseDialog;
    std::function<void()> showClientSelector;
};

// The cart of the wide layout, 360 pixels wide on the right of the products.
class _PanierPanel : public QFrame {
    Q_OBJECT
public:
    explicit _PanierPanel(QWidget* parent = nullptr);
    void setInputs(PanierInputs inputs);

    static constexpr int kWidth = 360;

private:
    void buildCart();

    PanierInputs m_in;
    QVBoxLayout* m_column;
    QLabel* m_count;
    QWidget* m_empty;
    PanierLignes* m_lignes = nullptr;
    QWidget* m_footer = nullptr;
    QPushButton* m_client = nullptr;
    QPushButton* m_remise = nullptr;
    QLabel* m_remiseMontant = nullptr;
    QLabel* m_brut = nullptr;
    QLabel* m_net = nullptr;
};

// The cart of the narrow layout, under the products while the cart has lines:
// a summary row that expands into the lines, then clear and cash-in.
class _PanierBar : public QFrame {
    Q_OBJECT
public:
    explicit _PanierBar(QWidget* parent = nullptr);
    void setInputs(PanierInputs inputs);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();

    PanierInputs m_in;
    bool m_built = false;
    bool m_expanded = false;
    QLayout* m_summary = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_remise = nullptr;
    QPushButton* m_client = nullptr;
    QLabel* m_brut = nullptr;
    QLabel* m_net = nullptr;
    QLabel* m_economie = nullptr;
    QLabel* m_arrow = nullptr;
    PanierLignes* m_lignes = nullptr;
    QPushButton* m_encaisser = nullptr;
};
