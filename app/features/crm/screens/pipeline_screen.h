#pragma once

#include "core/providers/provider_container.h"
#include "features/crm/prospect.h"
#include "ui/list/list_view.h"
#include "ui/widgets/figure_strip.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QWidget>

class AsyncStateView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

using ProspectList = RecordList<Prospect>;

// The running pipeline in three figures: "enCours", "valeurPipeline" and
// "aRelancer" (property "alerte" from one prospect to follow up).
class _SummaryBar : public FigureStrip {
    Q_OBJECT
public:
    explicit _SummaryBar(QWidget* parent = nullptr);
    void show(const QList<Prospect>& prospects, const QDateTime& now);

private:
    QLabel* m_enCours;
    QLabel* m_valeur;
    QLabel* m_relance;
};

// One stage's column, 264 wide: the header with the stage's label and count
// ("nombre"), then its prospects ("prospects") or a "—" ("vide").
class _Colonne : public QWidget {
    Q_OBJECT
public:
    explicit _Colonne(EtapePipeline etape, QWidget* parent = nullptr);

    EtapePipeline etape() const { return m_etape; }
    ProspectList* list() const { return m_list; }
    void setProspects(const QList<Prospect>& prospects);

signals:
    void opened(const QString& id);

private:
    EtapePipeline m_etape;
    QLabel* m_count;
    QStackedWidget* m_body;
    ProspectList* m_list;
};

// The board of the device's prospects: the summary and one column per stage,
// scrolling sideways. It follows each list the prospects' notifier publishes.
//
// Object names for tests: the floating button "nouveauProspect", the empty
// state's button "ajouterProspect", the columns "colonne" (property "etape").
class PipelineScreen : public QWidget {
    Q_OBJECT
public:
    explicit PipelineScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    _SummaryBar* summary() const { return m_summary; }
    _Colonne* colonne(EtapePipeline etape) const;

    QCoro::Task<> _openForm();

private:
    void _show(const AsyncValue<QList<Prospect>>& value);

    AsyncStateView* m_states = nullptr;
    _SummaryBar* m_summary;
    QList<_Colonne*> m_colonnes;
    QPushButton* m_fab = nullptr;
    Binding<AsyncValue<QList<Prospect>>> m_prospects;
};
