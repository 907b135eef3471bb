#pragma once

#include "features/pos/pos_models.h"
#include "ui/documents/document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFrame>

class DocumentExport;
class QLabel;
class QStackedWidget;

// The 80 mm receipt of a sale: one page as tall as its content, set in the
// bundled Noto Sans. A missing font file fails it with DocumentException.
class PosRecuGenerator {
public:
    static Document document(const Vente& vente);
    static QByteArray pdf(const Vente& vente);
    static QCoro::Task<QByteArray> generate(Vente vente);
    // The receipt sheet over the current page; returns at once.
    static void showExportSheet(const Vente& vente);

    // The last eight characters of the sale's id (the whole id when shorter).
    static QString numero(const Vente& vente);
    // "recu_<sale id>.pdf", the id kept to safe characters.
    static QString fileName(const Vente& vente);
};

// The receipt sheet: "Reçu", a spinner while the PDF is made, then "Partager"
// and "Imprimer", or "Erreur : <error>" when it cannot be made.
class _RecuSheet : public QFrame {
    Q_OBJECT
public:
    explicit _RecuSheet(Vente vente, QWidget* parent = nullptr);

    DocumentExport* exportDocument() const { return m_export; }
    void _share();
    void _print();

private:
    void closeSheet();

    Vente m_vente;
    DocumentExport* m_export;
    QStackedWidget* m_states;
    QLabel* m_error;
};
