#pragma once

#include "features/reservations/reservation_fiche.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>

class ActionTile;
class QPushButton;
class QVBoxLayout;
class SignatureScreenLauncher;
class TabColumn;

// The "Infos" tab of a reservation: the event, the client, the space, the
// finances, a button per other status, the contract and invoice tiles, the
// signature tile and the staff invitation sent through WhatsApp.
//
// Object names for tests: the status buttons "statut_<code>", the tiles
// "contrat", "facture", "signature" and "inviterPersonnel"; each value of a
// row is named "<section>.<label>" (e.g. "Finances.Reste à payer").
class _InfosTab : public QWidget {
    Q_OBJECT
public:
    explicit _InfosTab(std::function<void()> refresh, QWidget* parent = nullptr);

    // `fiche` is `record` as read: each field of a long record is read once.
    void setRecord(const QJsonObject& record, const ReservationFiche& fiche);
    const QJsonObject& record() const { return m_record; }

    // The rows shown, "<section>.<label>" to the value.
    QList<std::pair<QString, QString>> rows() const;
    QList<QPushButton*> statusButtons() const { return m_statusButtons; }
    bool statusBusy() const { return m_statusBusy; }
    bool contractBusy() const { return m_contractBusy; }

    QCoro::Task<> _changeStatut(QString code);
    QCoro::Task<> _openContrat();
    void _openFacture();
    void _inviterPersonnelWhatsApp();

private:
    void rebuild();
    void addSection(QVBoxLayout* column, const QString& title, int gapBefore);
    void addRow(QVBoxLayout* column, const QString& section, const QString& label, const QString& value,
                bool highlight = false);

    std::function<void()> m_refresh;
    QJsonObject m_record;
    ReservationFiche m_fiche;
    TabColumn* m_page;
    QWidget* m_details = nullptr; // the rows and buttons drawn from the record
    QList<QPushButton*> m_statusButtons;
    QList<std::pair<QString, QString>> m_rows;
    ActionTile* m_contrat;
    ActionTile* m_facture;
    SignatureScreenLauncher* m_signature;
    ActionTile* m_personnel;
    bool m_statusBusy = false;
    bool m_contractBusy = false;
};
