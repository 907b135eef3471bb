#pragma once

#include "core/providers/async_value.h"
#include "core/providers/provider_container.h"
#include "features/bilan/bilan_provider.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class AsyncStateView;
class PaintedBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;
template <class Record> class PosTileList;

// One row of the summary's lists: a server's card, a top product or a payment mode.
struct BilanRow {
    enum class Kind { Serveur, Produit, Mode };
    Kind kind = Kind::Mode;
    QString nom;
    QString detail;
    double montant = 0;
    double part = 0; // a server's share of the total, 0 to 1
};

class BilanRowPainter : public RowPainter<BilanRow> {
public:
    explicit BilanRowPainter(BilanRow::Kind kind) : m_kind(kind) {}
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const BilanRow& row) const override;

private:
    BilanRow::Kind m_kind;
};

namespace bilan_screen {

// "d MMM" in French ("5 févr.").
QString _dateFmt(const QDate& day);
// The change against the previous total, rounded (half away from zero), with
// "+" for a change of 0 or more and the minus sign kept for a fall that rounds to 0;
// none without a previous total.
std::optional<QString> variation(const BilanData& data);
// The text shared by WhatsApp.
QString textePartage(const BilanData& data, const QString& label);

} // namespace bilan_screen

// Picks a range of days: the first and the last, both included.
class DateRangeSheet : public SheetScaffold {
    Q_OBJECT
public:
    DateRangeSheet(QDate first, QDate last, QDate initialStart, QDate initialEnd, QWidget* parent = nullptr);
    QDateEdit* debut() const { return m_debut; }
    QDateEdit* fin() const { return m_fin; }

private:
    QDateEdit* m_debut;
    QDateEdit* m_fin;
};

// The sales summary of a period, from the backend (every till) or the device,
// with the change against the previous period, shared by WhatsApp.
class BilanScreen : public QWidget {
    Q_OBJECT
public:
    explicit BilanScreen(QWidget* parent = nullptr);

    void _aujourdhui();
    void _setJours(int n, const QString& label);
    void _setMois();
    QCoro::Task<> _setPerso();
    void _partager();
    void _setToutesCaisses(bool toutes);
    void refresh();

    const BilanRange& periode() const { return m_periode; }
    const QString& label() const { return m_label; }
    bool toutesCaisses() const { return m_toutesCaisses; }
    // The source in force: the backend when chosen and online.
    bool sourceServeur() const;
    std::optional<BilanData> shown() const { return m_data; }
    AsyncStateView* states() const { return m_states; }

private:
    void setPeriode(const BilanRange& periode, const QString& label);
    void follow();
    void show(const AsyncValue<BilanData>& value);
    void fill(const BilanData& data);
    void refreshControls();

    BilanRange m_periode;
    QString m_label;
    bool m_toutesCaisses = true;
    std::optional<BilanData> m_data;
    QPushButton* m_serveur;
    QPushButton* m_appareil;
    QLabel* m_horsLigne;
    QList<QPushButton*> m_chips;
    AsyncStateView* m_states;
    PaintedBox* m_totalCard;
    QLabel* m_ventes;
    QLabel* m_panier;
    QWidget* m_serveursSection;
    QWidget* m_produitsSection;
    QWidget* m_modesSection;
    PosTileList<BilanRow>* m_serveurs;
    PosTileList<BilanRow>* m_produits;
    PosTileList<BilanRow>* m_modes;
    QPushButton* m_partager;
    QLabel* m_aucune;
    Binding<bool> m_offline;
    Subscription m_summary;
    const void* m_followed = nullptr;
    bool m_followedServeur = false;
};
