#pragma once

#include "core/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class AppBar;
class KdsGrid;
class QLabel;
class QPushButton;
class QStackedWidget;

// The kitchen display of one space: its waiting and preparing orders as a grid
// of cards, loaded again every 12 seconds, an alert for each load that brings a
// new waiting order, "Commencer" and "Prête", and the 80 mm kitchen ticket.
// Only the newest answer is shown: a slow answer to an older load is dropped.
class KdsScreen : public QWidget {
    Q_OBJECT
public:
    KdsScreen(QString espaceId, QString nom, QWidget* parent = nullptr);
    ~KdsScreen() override;

    static constexpr std::chrono::seconds kPollInterval{12};
    static constexpr std::chrono::milliseconds kSecondBeep{350};

    // Loads and applies the orders; also the refresh action and F5.
    QCoro::Task<> _fetch();
    // Sends a status change, then loads again; a tap on the same order before
    // that does nothing.
    QCoro::Task<> _statut(QString id, QString statut);
    // Prints the order's kitchen ticket through the print dialog.
    void _imprimer(const QJsonObject& order);
    // The kept orders whose mode (absent: "SUR_PLACE") is `mode`.
    int _countMode(const QString& mode) const;
    // The kept orders of the selected mode, oldest `createdAt` first.
    QList<QJsonObject> _visibles() const;
    void selectMode(const QString& mode);

    const QList<QJsonObject>& keptOrders() const { return m_kept; }
    const QString& selectedMode() const { return m_mode; }
    // Whether a load still waits for its answer (shown, or dropped as too old).
    bool awaitingAnswer() const { return m_answered < m_lastSent; }

private:
    void _bip();
    void apply(const QList<QJsonObject>& orders);
    void render();
    void activated(int row);

    QString m_espaceId;
    QString m_nom;
    std::unique_ptr<ClockTimer> m_timer;
    QList<QJsonObject> m_kept;
    QSet<QString> m_seen;
    QHash<QString, QString> m_writing; // order -> the status being sent to it
    QString m_mode = QStringLiteral("ALL");
    bool m_loading = true;
    bool m_firstLoad = true;
    std::optional<QString> m_error;
    // Each load's number; an answer older than the one shown is dropped.
    quint64 m_lastSent = 0;
    quint64 m_lastApplied = 0;
    quint64 m_answered = 0;

    QLabel* m_count;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_body;
    QWidget* m_spinner;
    QLabel* m_errorLabel;
    QWidget* m_empty;
    KdsGrid* m_grid;
};

namespace kds {

// Columns of the grid for `width` pixels: one per 340, from 1 to 4.
int columns(int width);
// Whole minutes from `createdAt` to `now`, 0 when absent, unreadable or in
// the future, at most 999. A time without zone is local time.
int ageMinutes(const QString& createdAt, const QDateTime& now);
// The orders the display keeps: "EN_ATTENTE" and "EN_PREPARATION" only, in order.
QList<QJsonObject> kept(const QList<QJsonObject>& orders);

} // namespace kds
