#pragma once

#include "core/models/invitation.h"
#include "ui/kit/sheet_scaffold.h"

#include <QAbstractButton>
#include <optional>

class BusyButton;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// Invites a person to the team: asks the backend for a code, shows it, copies
// it and sends it by WhatsApp. Object names: "nomComplet", chips "role_<name>",
// "generer"; once created "code", "expiration", "envoyerWhatsApp",
// "nouvelleInvitation".
class _InviterMembreSheet : public SheetScaffold {
    Q_OBJECT
public:
    _InviterMembreSheet(std::optional<QString> espaceId, std::optional<QString> espaceNom,
                        QWidget* parent = nullptr);

    EmployeeRole role() const { return m_role; }
    bool isBusy() const { return m_busy; }
    const std::optional<Invitation>& invitation() const { return m_invitation; }

    void _generer();
    void _copierCode();
    void _envoyerWhatsApp();
    // The WhatsApp text of an invitation.
    static QString whatsAppText(const Invitation& invitation);

private:
    void choose(EmployeeRole role);
    void setBusy(bool busy);
    void showResult();
    void updateButton();

    std::optional<QString> m_espaceId;
    std::optional<QString> m_espaceNom;
    EmployeeRole m_role = EmployeeRole::receptionniste;
    bool m_busy = false;
    std::optional<Invitation> m_invitation;
    QStackedWidget* m_views;
    QLineEdit* m_nom;
    QList<QAbstractButton*> m_chips;
    BusyButton* m_generer;
    QVBoxLayout* m_result;
};
