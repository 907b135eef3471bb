#pragma once

#include "features/pos/pos_models.h"
#include "features/pos/screens/pos_tile_list.h"
#include "ui/documents/document.h"

#include <QHash>
#include <QImage>
#include <QWidget>

// `_QrTableCard`: "Table <n>" and the status badge in the status colour, the
// table's QR code on white and its code below ("titre", "statut", "code").
class QrTableCardPainter : public RowPainter<TableResto> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const TableResto& table) const override;

    // The cells' width, from the list's: two a row.
    const QWidget* list = nullptr;

private:
    mutable QHash<int, QImage> m_codes; // by table number
};

// One QR code per restaurant table, on screen and as an A4 sheet to print and
// place on the tables. It shows the tables as handed to it and changes nothing.
class _QrTablesScreen : public QWidget {
    Q_OBJECT
public:
    explicit _QrTablesScreen(QList<TableResto> tables, QWidget* parent = nullptr);

    // What a table's QR code carries: "TAVIK_TABLE_" and its number.
    static QString _qrData(int numero);
    // The sheet: a header on every page, then four cards a row, page after page.
    static Document _generatePdf(const QList<TableResto>& tables);

    // Builds the sheet and hands it to the print dialog; a failure is said in a snack bar.
    void imprimer();

private:
    QList<TableResto> m_tables;
};
