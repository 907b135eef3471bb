#pragma once

#include "core/providers/provider_container.h"
#include "features/evenement/personnel_membre.h"
#include "features/evenement/screens/event_tab.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <functional>

class CaptionedField;
class QLineEdit;
class QPushButton;

// One member's card, painted: the role square, the full name, the role chip
// and the presence line. Named parts: "nom", "role", "statut".
class _PersonnelCard : public RowPainter<PersonnelMembre> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const PersonnelMembre& membre) const override;

    // The presence line: "Parti à 18:00", "Présent depuis 08:00", "Attendu à 08:05" or "Non pointé".
    static QString statusText(const PersonnelMembre& membre);
};

using PersonnelList = BlockList<PersonnelMembre>;

// The "Personnel" tab: counters, "Ajouter" and "Inviter", the members' cards.
// Object names: "compteurs" (figures "total", "presents", "partis", "attendus"),
// "ajouter", "inviter", "aucunMembre", "membres".
class PersonnelTab : public EventTab {
    Q_OBJECT
public:
    explicit PersonnelTab(const QString& reservationId = {}, const QJsonObject& record = {},
                          QWidget* parent = nullptr);

    PersonnelList* list() const { return m_list; }
    // The counters as shown (Total, Présents, Partis, Attendus); empty while hidden.
    QList<int> counters() const;

    void _addMembre(const PersonnelMembre& membre);
    void _removeMembre(const PersonnelMembre& membre);
    void _showDetail(const PersonnelMembre& membre);
    void _showAdd();
    void _inviterMembre();

protected:
    void follow() override;

private:
    void _show(const AsyncValue<QList<PersonnelMembre>>& value);

    Binding<AsyncValue<QList<PersonnelMembre>>> m_binding;
    QWidget* m_counters;
    QList<int> m_counts;
    PersonnelList* m_list;
    QWidget* m_empty;
};

// The add sheet. Object names: "prenom", "nom", "telephone", chips "poste_<role>",
// "arriveePrevue", "departPrevu", "ajouterMembre".
class _AddPersonnelSheet : public SheetScaffold {
    Q_OBJECT
public:
    using Save = std::function<void(const PersonnelMembre&)>;
    _AddPersonnelSheet(QString reservationId, Save save, QWidget* parent = nullptr);

    RolePersonnel poste() const { return m_poste; }
    void _submit();
    // Opens the time picker for one of the planned-time fields.
    void _pickTime(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(RolePersonnel role);

    QString m_reservationId;
    Save m_save;
    RolePersonnel m_poste = RolePersonnel::agentTerrain;
    QLineEdit* m_prenom;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    CaptionedField* m_telephoneField;
    QLineEdit* m_arrivee;
    QLineEdit* m_depart;
    QList<QAbstractButton*> m_chips;
    QPushButton* m_submit;
};

// One member: its QR code, times, role tasks and removal.
// Object names: "qr", "code", "pointage", "permissions", "retirer".
class _PersonnelDetailSheet : public SheetScaffold {
    Q_OBJECT
public:
    _PersonnelDetailSheet(const PersonnelMembre& membre, std::function<void()> remove,
                          QWidget* parent = nullptr);
    void _confirmSupprimer();

private:
    PersonnelMembre m_membre;
    std::function<void()> m_remove;
};
