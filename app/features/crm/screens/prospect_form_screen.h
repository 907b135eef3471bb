#pragma once

#include "core/providers/provider_container.h"
#include "features/crm/prospect.h"
#include "features/espaces/espace_record.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPushButton>
#include <QWidget>
#include <optional>

class BusyButton;
class DropDown;
class Form;
class PageScaffold;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class Submitter;

// The wished-date tile: "Date souhaitee (optionnel)" while none is set, else
// the date as dd/MM/yyyy with a close button ("effacerDate") that removes it.
class _DateSouhaiteeTile : public QPushButton {
    Q_OBJECT
public:
    explicit _DateSouhaiteeTile(QWidget* parent = nullptr);

    std::optional<QDateTime> value() const { return m_value; }
    void setValue(std::optional<QDateTime> value);
    QString valueText() const;
    QToolButton* clearButton() const { return m_clear; }

private:
    QLabel* m_text;
    QToolButton* m_clear;
    std::optional<QDateTime> m_value;
};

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

    _DateSouhaiteeTile* dateTile() const { return m_date; }
    // The prospect as saving would store it now.
    Prospect draft() const;

    QCoro::Task<> _pickDate();
    QCoro::Task<bool> _save();

private:
    void showEspaces(const AsyncValue<QList<EspaceRecord>>& espaces);

    Prospect m_base;
    PageScaffold* m_page;
    Form* m_form;
    QLineEdit* m_nom;
    QLineEdit* m_telephone;
    QLineEdit* m_email;
    QLineEdit* m_nomEvenement;
    DropDown* m_type;
    DropDown* m_espace;
    _DateSouhaiteeTile* m_date;
    QLineEdit* m_budget;
    DropDown* m_source;
    QPlainTextEdit* m_notes;
    BusyButton* m_saveButton;
    Submitter* m_submit;
    std::optional<QString> m_espaceId;
    std::optional<QString> m_espaceNom;
    Binding<AsyncValue<QList<EspaceRecord>>> m_espaces;
};
