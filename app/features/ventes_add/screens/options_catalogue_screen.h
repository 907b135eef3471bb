#pragma once

#include "core/providers/provider_container.h"
#include "features/devis/option_additionnelle.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/widgets/figure_strip.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <optional>

class AsyncStateView;
class DropDown;
class QLabel;
class QLineEdit;

class QPushButton;

using OptionList = RecordList<OptionAdditionnelle>;

// The catalogue, its potential margin and the rate, over every option:
// "catalogue", "marge", "taux".
class _MargeSummary : public FigureStrip {
    Q_OBJECT
public:
    explicit _MargeSummary(QWidget* parent = nullptr);
    void show(const QList<OptionAdditionnelle>& options);

private:
    QLabel* m_catalogue;
    QLabel* m_marge;
    QLabel* m_taux;
};

// The option sheet: "nom", "categorie", "prix", "cout", "enregistrer".
class _OptionForm : public SheetScaffold {
    Q_OBJECT
public:
    explicit _OptionForm(std::optional<OptionAdditionnelle> existante = std::nullopt,
                         QWidget* parent = nullptr);

    void _save();

private:
    std::optional<OptionAdditionnelle> m_existante;
    QLineEdit* m_nom;
    QLineEdit* m_prix;
    QLineEdit* m_cout;
    DropDown* m_categorie;
};

// "Ventes additionnelles": the add-on options with their margin, filtered by
// category; add, edit, delete, and copy one into the till's catalogue.
//
// Object names for tests: the floating button "nouvelleOption", the chips
// "chip" (property "categorie", none for "Toutes"), the list "options", the
// empty text "aucuneOption", the failure "erreur"; the card menu's actions
// "modifier", "ajouterPos", "supprimer".
class OptionsCatalogueScreen : public QWidget {
    Q_OBJECT
public:
    explicit OptionsCatalogueScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    _MargeSummary* summary() const { return m_summary; }
    OptionList* list() const { return m_list; }
    std::optional<CategorieOption> filtre() const { return m_filtre; }
    // The menu of the card opened last (null when none is open).
    QMenu* menu() const { return m_menu; }

    void _select(std::optional<CategorieOption> categorie);
    QCoro::Task<> _openForm(std::optional<OptionAdditionnelle> existante);
    QCoro::Task<> _addToPos(OptionAdditionnelle option);
    // Opens the card's menu under the card's dots.
    void _openMenu(int row);

private:
    void _show(const AsyncValue<QList<OptionAdditionnelle>>& value);
    void _supprimer(const QString& id);

    AsyncStateView* m_states = nullptr;
    _MargeSummary* m_summary;
    OptionList* m_list;
    QLabel* m_empty;
    QPushButton* m_fab = nullptr;
    QList<QPushButton*> m_chips;
    QPointer<QMenu> m_menu;
    std::optional<CategorieOption> m_filtre;
    Binding<AsyncValue<QList<OptionAdditionnelle>>> m_options;
};
