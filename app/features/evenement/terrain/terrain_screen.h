#pragma once

#include "core/providers/provider_container.h"
#include "features/evenement/terrain/field_records.h"

#include <QCoroTask>
#include <QFrame>
#include <QWidget>
#include <functional>
#include <memory>

class CameraPicture;
class CodeScanner;
class PageScaffold;
class QLabel;
class QToolButton;

// One incident of the day: its type, time, description, equipment, cost and
// photo, and a delete button ("supprimer"). Labels: "type", "heure",
// "description", "equipement", "cout"; the picture "image".
class _IncidentCard : public QFrame {
    Q_OBJECT
public:
    _IncidentCard(IncidentItem incident, std::function<void(IncidentItem)> onDelete,
                  QWidget* parent = nullptr);
    const IncidentItem& incident() const { return m_incident; }
    QCoro::Task<> _confirmDelete();

private:
    IncidentItem m_incident;
    std::function<void(IncidentItem)> m_onDelete;
};

// The badge scanner page: it only shows what it read, in a neutral box
// ("message"), and never accepts or refuses a badge. "torche" toggles the torch.
class _ScannerModal : public QWidget {
    Q_OBJECT
public:
    explicit _ScannerModal(QWidget* parent = nullptr);
    ~_ScannerModal() override;

    QString message() const;
    CameraPicture* view() const { return m_view; }
    void _onDetect(const QStringList& codes);

private:
    void setMessage(const QString& message);
    void refreshTorch();

    std::unique_ptr<CodeScanner> m_scanner;
    CameraPicture* m_view;
    QToolButton* m_torch;
    QLabel* m_message;
    bool m_busy = false;
    std::optional<QString> m_lastCode;
};

// The technician's field mode: the badge scanner, the incident and exit
// sheets, today's counts and today's incidents. Object names: "scannerBadge",
// "signalerIncident", "sortieMateriel", "statIncidents", "statSorties" (each
// with "valeur"), "compteIncidents", cards "incident", "aucunIncident",
// the refresh action "actualiser".
class TerrainScreen : public QWidget {
    Q_OBJECT
public:
    explicit TerrainScreen(QWidget* parent = nullptr);

    void build();
    void _showIncidentSheet();
    void _showSortieSheet();
    void _openScanner();

private:
    PageScaffold* m_page;
    QWidget* m_body;
    QLabel* m_date;
    Binding<AsyncValue<QList<IncidentItem>>> m_incidents;
    Binding<AsyncValue<QList<SortieMateriel>>> m_sorties;
};
