#pragma once

#include "features/crm/prospect.h"
#include "features/devis/form_pieces.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class BusyButton;
class DropDown;
class EspaceDropDown;
class Form;
class PageScaffold;
class QLineEdit;
class QPlainTextEdit;
class Submitter;

// Creates a prospect, or edits the contact and the request of one, and closes
// with the saved prospect's id. The stage, the loss reason, the quote link and
// the follow-up date are kept as they were when the form opened.
//
// Object names for tests: "nom", "telephone", "email", "nomEvenement",
// "typeEvenement", "espace", the tile "dateSouhaitee", "budget", "source",
// "notes", "enregistrer"; the name's message "nomErreur".
class ProspectFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProspectFormScreen(std::optional<Prospect> prospect = std::nullopt, QWidget* parent = nullptr);

    DateTile* dateTile() const { return m_date; }
    // The prospect as saving would store it now.
    Prospect draft() const;

    QCoro::Task<> _pickDate();
    QCoro::Task<bool> _save();

private:
    Prospect m_base;
    PageScaffold* m_page;
    Form* m_form;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    QLineEdit* m_email;
    QLineEdit* m_nomEvenement;
    DropDown* m_type;
    EspaceDropDown* m_espace;
    DateTile* m_date;
    QLineEdit* m_budget;
    DropDown* m_source;
    QPlainTextEdit* m_notes;
    BusyButton* m_saveButton;
    Submitter* m_submit;
};
