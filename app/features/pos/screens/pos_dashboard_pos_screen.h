#pragma once

#include "core/providers/provider.h"
#include "features/pos/pos_models.h"
#include "features/pos/screens/pos_tile_list.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>
#include <utility>

class PageScaffold;
class PaintedBox;
class QLabel;
class QToolButton;

// Today's figures over the listed tills. Per-till amounts are held by till id
// (two tills of one name stay two rows) and shown by name.
struct _PosDashData {
    struct MontantCaisse {
        QString caisseId;
        QString nom;
        double montant = 0;
        bool operator==(const MontantCaisse&) const = default;
    };
    struct StockCritique {
        QString caisseNom;
        Produit produit;
        bool operator==(const StockCritique&) const = default;
    };

    double caTotal = 0;
    QList<MontantCaisse> caParCaisse;
    QList<std::pair<QString, int>> topProduits; // at most 5, largest first
    QList<StockCritique> stockCritique;
    int ticketsVendus = 0;
    QList<std::pair<ModePaiement, double>> parMode; // in order of first appearance
    int nbValides = 0;
    int nbAnnulees = 0;

    bool operator==(const _PosDashData&) const = default;
};

namespace pos_dashboard_pos_screen {
// The figures of `now`'s local day, read from the device's tills, sales and
// (through the backend, else the device copy) products. A damaged till or sales
// list fails the computation; a product list that cannot be read lists nothing.
QCoro::Task<_PosDashData> _loadData(QDateTime now);
// The WhatsApp report of `data`, dated `now`.
QString _rapport(const _PosDashData& data, const QDateTime& now);
} // namespace pos_dashboard_pos_screen

// Computed when the dashboard opens, again on each refresh; dropped when it closes.
extern const FutureProvider<_PosDashData> posDashProvider;

// The rows of the dashboard's lists.
struct PosDashRow {
    enum class Kind { Mode, Caisse, Produit, Stock } kind = Kind::Mode;
    QString titre;
    QString detail;      // the till of a critical product
    QString valeur;      // amount, quantity or stock badge
    bool accent = false; // a till's amount above 0, the first product
    double part = 0;     // a product's bar, from 0 to 1
    int rang = 0;        // a product's rank
    bool rupture = false;
};

class PosDashRowPainter : public RowPainter<PosDashRow> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const PosDashRow& row) const override;
};

// The till dashboard: today's turnover in total, by payment mode and by till,
// tickets, valid and cancelled sales, the day's top products and critical stock;
// the same figures as a WhatsApp report.
class PosDashboardPosScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosDashboardPosScreen(QWidget* parent = nullptr);

    // The figures shown, once computed.
    std::optional<_PosDashData> shown() const { return m_data; }
    PaintedBox* headline() const { return m_headline; }

    // Opens the report of `data` in WhatsApp; where it cannot open, the report goes to the clipboard.
    static void _sendWhatsAppRapport(const _PosDashData& data);

private:
    void follow(const AsyncValue<_PosDashData>& value);
    void fill(const _PosDashData& data);

    PageScaffold* m_page;
    QToolButton* m_whatsApp;
    QLabel* m_date;
    PaintedBox* m_headline;
    QLabel* m_modesTitre;
    PosTileList<PosDashRow>* m_modes;
    QLabel* m_caissesTitre;
    PosTileList<PosDashRow>* m_caisses;
    QLabel* m_topTitre;
    PosTileList<PosDashRow>* m_top;
    QWidget* m_stockTitre;
    PosTileList<PosDashRow>* m_stock;
    PaintedBox* m_stockOk;
    std::optional<_PosDashData> m_data;
    Binding<AsyncValue<_PosDashData>> m_binding;
};
