#pragma once

#include "features/devis/option_additionnelle.h"
#include "ui/kit/sheet_scaffold.h"

#include <QList>
#include <QSet>
#include <QString>

template <class Record> class RecordList;

// "Ajouter des options": one check row per option of the catalogue, in its
// order; a tap ticks or unticks a row. "Ajouter au devis" closes the sheet
// with the ticked ids (a QStringList, in the catalogue's order).
//
// Object names for tests: the list "options", the button "ajouterAuDevis".
class OptionsPickerSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit OptionsPickerSheet(QList<OptionAdditionnelle> options, QWidget* parent = nullptr);

    RecordList<OptionAdditionnelle>* list() const { return m_list; }
    const QSet<QString>& ticked() const { return m_ticked; }
    void toggle(int row);
    QStringList tickedInOrder() const;

private:
    QList<OptionAdditionnelle> m_options;
    QSet<QString> m_ticked;
    RecordList<OptionAdditionnelle>* m_list;
};
