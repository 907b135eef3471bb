#pragma once

#include "core/models/equipe_membre.h"
#include "core/models/invitation.h"
#include "core/providers/provider_container.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class BusyButton;
class CaptionedField;
class QLineEdit;

class QPushButton;
class QStackedWidget;

// One member of the team, painted. An active member: initial, name, role,
// "Désactivé" when the account is switched off, and a menu button ("menu").
// A pending one, in the warning colour: name, role and code, "N'a pas encore
// rejoint", "Renvoyer" ("renvoyer") and a close button ("retirer").
// Other names drawn: "nom", "role", "desactive", "code", "attente".
class TeamRowPainter : public RowPainter<EquipeMembre> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const EquipeMembre& membre) const override;
};

// The team's list: remembers where the last click fell, so that a row's own
// buttons can be told apart from the row.
class TeamList : public RecordList<EquipeMembre> {
public:
    explicit TeamList(QWidget* parent = nullptr);
    // The painted button of `row` under the last click ("menu", "renvoyer",
    // "retirer"), or empty (the row itself, or the keyboard).
    QString buttonHit(int row) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<QPoint> m_click;
};

// The invite sheet: name, WhatsApp number and role; the backend makes the code.
class _InviteSheet : public SheetScaffold {
    Q_OBJECT
public:
    using AfterCreation = std::function<void(const Invitation&)>;
    explicit _InviteSheet(AfterCreation afterCreation, QWidget* parent = nullptr);

    EmployeeRole selectedRole() const { return m_role; }
    void selectRole(EmployeeRole role);
    bool isBusy() const { return m_busy; }
    QCoro::Task<> _creer();

private:
    void setBusy(bool busy);

    AfterCreation m_afterCreation;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    CaptionedField* m_phoneField; // says under the number why it is no phone number
    QList<QPushButton*> m_chips;
    BusyButton* m_create;
    EmployeeRole m_role = EmployeeRole::caissier;
    bool m_busy = false;
};

// "Mon équipe": the organisation's members and pending invitations as the
// backend lists them; invite, send a code again, change a role, remove.
class TeamScreen : public QWidget {
    Q_OBJECT
public:
    explicit TeamScreen(QWidget* parent = nullptr);

    enum class State { Loading, Error, Empty, List };
    State state() const { return m_state; }
    TeamList* list() const { return m_list; }
    // The section headers shown ("Membres actifs · 3", ...).
    QStringList headers() const;
    // The menu of a row's actions, while open.
    QMenu* openMenu() const { return m_menu; }

    QCoro::Task<> _showInviteSheet();
    void _afterCreation(const Invitation& invitation);
    QCoro::Task<> _renvoyerInvitation(Invitation invitation);
    QCoro::Task<> _retirer(EquipeMembre membre);
    QCoro::Task<> _showRoleSheet(EquipeMembre membre);

    // Sends the invitation through WhatsApp; without WhatsApp the message is
    // shown in a dialog (it is on the clipboard). True when WhatsApp opened.
    static bool _envoyerWhatsApp(const Invitation& invitation);

private:
    void showTeam(const AsyncValue<QList<EquipeMembre>>& team);
    void activated(int row);
    void showMenu(const EquipeMembre& membre, const QPoint& at);
    // The member's role as last listed; none while a write of it may have
    // landed unseen, or when the list does not hold it.
    std::optional<EmployeeRole> knownRole(const QString& id) const;
    // Reads the team again after a write of `id`, and says a failure.
    static void afterWrite(const QPointer<TeamScreen>& self, const QString& id, std::exception_ptr failure);

    QStackedWidget* m_body;
    QWidget* m_loading;
    QWidget* m_error;
    QWidget* m_empty;
    QWidget* m_content;
    TeamList* m_list;
    QPointer<QMenu> m_menu;
    State m_state = State::Loading;
    // Members a write went to whose outcome no list answered since has shown.
    QSet<QString> m_unsure;
};
