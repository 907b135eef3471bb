#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <optional>

class DateTimeTile;
class DropDown;
class Form;
class PageScaffold;
class QLineEdit;
class QPlainTextEdit;
class Submitter;
struct ReservationDraft;

// The page that creates a reservation by hand. It closes with true once the
// creation was sent or queued for later, and without a result when the user
// closes it. Only a refusal by the backend keeps it open.
//
// Its controls carry object names for tests and accessibility: "espace",
// "typeEvenement", "clientNom", "clientTelephone", "clientEmail",
// "nomEvenement", "nbInvites", "montantTotal", "acompteVerse", "notes", the
// tiles "debut" and "fin", the actions "creer" (app bar) and
// "creerReservation", the banner "erreur"; a field's message is "<name>Erreur".
class ReservationFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReservationFormScreen(QWidget* parent = nullptr);

    bool isBusy() const;
    bool isLoadingEspaces() const { return m_loadingEspaces; }
    std::optional<QDateTime> debut() const;
    std::optional<QDateTime> fin() const;
    QString errorText() const;

    QCoro::Task<> _loadEspaces();
    QCoro::Task<bool> _submit();

private:
    ReservationDraft draft() const;

    PageScaffold* m_page;
    Form* m_form;
    Submitter* m_submit;
    DropDown* m_espace;
    DropDown* m_type;
    QLineEdit* m_clientNom;
    QLineEdit* m_telephone;
    QLineEdit* m_email;
    QLineEdit* m_nomEvenement;
    QLineEdit* m_nbInvites;
    QLineEdit* m_montant;
    QLineEdit* m_acompte;
    QPlainTextEdit* m_notes;
    DateTimeTile* m_debut;
    DateTimeTile* m_fin;
    bool m_loadingEspaces = true;
};
