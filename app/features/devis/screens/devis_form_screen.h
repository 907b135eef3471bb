#pragma once

#include "features/devis/devis.h"
#include "features/devis/form_pieces.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QWidget>
#include <optional>

class DropDown;
class EspaceDropDown;
class Form;
class PageScaffold;
class QLabel;
class CaptionedField;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

// One line of services being typed: designation, quantity and unit price,
// and the line's amount. A line is blank (nothing typed but the quantity it
// opens with) or complete; a started line missing a field, or whose amount
// passes the amount rule's maximum, is refused under that field and counts
// nowhere. Object names: "designation", "quantite", "prixUnitaire",
// "montantLigne", "retirer"; the messages "<name>Erreur".
class _LigneEntry : public QFrame {
    Q_OBJECT
public:
    explicit _LigneEntry(const QString& designation = {}, const QString& quantite = QStringLiteral("1"),
                         const QString& prix = {}, QWidget* parent = nullptr);

    QLineEdit* designation() const { return m_designation; }
    QLineEdit* quantite() const { return m_quantite; }
    QLineEdit* prix() const { return m_prix; }
    QToolButton* removeButton() const { return m_remove; }

    // The complete line; none while it is blank, incomplete or refused.
    std::optional<LigneDevis> toLigne() const;
    bool isBlank() const;
    // Shows each field's refusal under it; false while one stands.
    bool checkLine();
    // A stored line: its figures shown as they are used, kept while untouched.
    void showStored(const LigneDevis& ligne);

signals:
    void changed();
    void removeRequested();

private:
    void showMontant();

    QLineEdit* m_designation;
    QLineEdit* m_quantite;
    QLineEdit* m_prix;
    QLabel* m_montant;
    // A stored unit price as it is while untouched, else as the amount rule reads it.
    std::optional<double> prixUnitaire() const;
    // The line's amount, none while its quantity or price is missing or refused.
    std::optional<double> montant() const;

    CaptionedField* m_designationField = nullptr;
    CaptionedField* m_quantiteField = nullptr;
    CaptionedField* m_prixField = nullptr;
    QToolButton* m_remove;
};

// The tests' name for the start and end tiles.
using _DateTile = DateTile;

// Creates a quote, or edits one, and closes with the saved quote's id. A
// quote not yet on the device (also one filled from a prospect) is a new one.
//
// Object names for tests: "clientNom", "clientTel", "clientEmail",
// "nomEvenement", "typeEvenement", "nbInvites", "espace", the tiles "debut"
// and "fin", the lines (_LigneEntry), "ajouterLigne", "depuisCatalogue",
// "total", "acomptePct", "validiteJours", "conditions", "enregistrer"; the
// fields' messages "<name>Erreur" (the total's "totalErreur").
class DevisFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit DevisFormScreen(std::optional<Devis> devis = std::nullopt, QWidget* parent = nullptr);

    QList<_LigneEntry*> entries() const { return m_entries; }
    DateTile* debutTile() const { return m_debut; }
    DateTile* finTile() const { return m_fin; }
    double _total() const;
    // The quote as saving would store it now.
    Devis draft() const;

    _LigneEntry* addEntry(const QString& designation = {}, const QString& quantite = QStringLiteral("1"),
                          const QString& prix = {});
    void removeEntry(_LigneEntry* entry);
    // The start or the end as the date tiles set them.
    void setDebut(const QDateTime& debut);
    void setFin(const QDateTime& fin);

    QCoro::Task<> _pickDate(bool debut);
    QCoro::Task<> _pickOptions();
    void _save();

private:
    void showTotal();
    // Shows under the end when it comes before the start; true when it does not.
    bool checkDates();

    Devis m_base;
    PageScaffold* m_page;
    Form* m_form;
    QLineEdit* m_clientNom;
    QLineEdit* m_clientTel;
    QLineEdit* m_clientEmail;
    QLineEdit* m_nomEvenement;
    DropDown* m_type;
    QLineEdit* m_nbInvites;
    EspaceDropDown* m_espace;
    DateTile* m_debut;
    DateTile* m_fin;
    CaptionedField* m_finField;
    QVBoxLayout* m_lines;
    QList<_LigneEntry*> m_entries;
    QLabel* m_total;
    QLineEdit* m_acompte;
    QLineEdit* m_validite;
    QPlainTextEdit* m_conditions;
    QPushButton* m_saveButton;
};
