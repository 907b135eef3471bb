#pragma once

#include "core/clock.h"
#include "features/evenement/gate_checkin.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

class AppBar;
class CodeScanner;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class _ResultCard;
class _ScanView;

// The gate: checks each QR code read by the scanner once. Staff, supplier and
// ticket office codes are checked against their reservation's lists on the
// device, every other code (and a ticket the device did not sell) by the
// backend; the answer shows for 3 seconds on a result card.
//
// Object names: idle view "demarrer", "agent" (its "modifierAgent"),
// "compteurs"; scanning view "agentChip", "acceptes", "refuses", "arriveesPersonnel",
// "arriveesPrestataires", "torche", "arreter", "pause", "consigne", "verification",
// "erreurCamera", "resultat" (with "titre", "nom", "details", "badge").
class QrGateScreen : public QWidget {
    Q_OBJECT
public:
    explicit QrGateScreen(QWidget* parent = nullptr);
    ~QrGateScreen() override;

    struct Counts {
        int acceptes = 0;
        int refuses = 0;
        int personnel = 0;
        int prestataires = 0;
        bool operator==(const Counts&) const = default;
    };
    const Counts& counts() const { return m_counts; }
    // The agent on duty: kept while the application runs, until the session ends.
    const QString& agentNom() const;
    bool isScanning() const { return m_scanning; }
    bool isBusy() const { return m_busy; }
    bool isPaused() const { return m_paused; }
    const std::optional<_ScanResult>& result() const { return m_result; }
    CodeScanner* scanner() const { return m_scanner.get(); }
    // The text shown in place of the camera, empty while it runs.
    QString cameraErrorText() const;

    void _startScanning();
    void _stopScanning();
    void _togglePause();
    void _editAgent();
    void _onDetect(const QStringList& codes);
    // The application hidden or suspended stops the camera; back, it starts again.
    void _onLifecycle(Qt::ApplicationState state);

private:
    QCoro::Task<> check(QString code);
    void setResult(_ScanResult result);
    void clearResult();
    void refresh();

    std::unique_ptr<CodeScanner> m_scanner;
    bool m_scanning = false;
    bool m_busy = false;
    bool m_paused = false;
    bool m_hiddenByLifecycle = false;
    std::optional<_ScanResult> m_result;
    Counts m_counts;
    std::optional<QString> m_lastCode;
    std::unique_ptr<ClockTimer> m_clear;
    std::optional<std::optional<QString>> m_cameraError;

    AppBar* m_bar;
    QStackedWidget* m_views;
    QWidget* m_idleCounters;
    QLabel* m_idleAccepted;
    QLabel* m_idleRefused;
    QLabel* m_idleTotal;
    QLabel* m_idlePersonnel;
    QLabel* m_idlePrestataires;
    QLabel* m_idleAgent;
    _ScanView* m_scan;
    QPushButton* m_agentChip;
    QToolButton* m_pillAccepted;
    QToolButton* m_pillRefused;
    QToolButton* m_pillPersonnel;
    QToolButton* m_pillPrestataires;
    QToolButton* m_torch;
    QToolButton* m_pause;
    QLabel* m_hint;
    QWidget* m_checking;
    _ResultCard* m_card;
};
