#pragma once

#include "core/providers/provider_container.h"
#include "features/commande_table/tables/menu_link_sheet.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncStateView;
class ListView;
class QToolButton;
template <class Record> class RecordList;

// The tables of one space for table ordering: a card per table with its state
// and the QR code of its menu link, creation of several tables at once,
// deletion, a sheet per table (copy, send, A5 poster) and the A4 sheet of
// every code for the print dialog.
//
// Object names: "imprimerQr", "generer", "tables" (the grid; painted parts
// "titre", "partager", "supprimer", "statut", "commandes").
class MenuTablesScreen : public QWidget {
    Q_OBJECT
public:
    MenuTablesScreen(QString espaceId, QString nom, QWidget* parent = nullptr);

    QCoro::Task<> _genererDialog();
    QCoro::Task<> _confirmDelete(QJsonObject table);
    QCoro::Task<> _print(QList<QJsonObject> tables);
    QCoro::Task<QByteArray> _generatePdf(QList<QJsonObject> tables) const;
    // Opens the sheet of the table shown at `row`.
    void openSheet(int row);

    ListView* grid() const;
    AsyncStateView* states() const { return m_states; }
    // The organisation's logo address while the branding is loaded.
    std::optional<QString> logoUrl() const;

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);
    void activated(int row);
    void reload();

    QString m_espaceId;
    QString m_nom;
    Binding<AsyncValue<QList<QJsonObject>>> m_tables;
    Binding<AsyncValue<QJsonObject>> m_branding;
    RecordList<QJsonObject>* m_grid;
    AsyncStateView* m_states;
    QToolButton* m_print;
};

// One table's menu link: its QR code, copied, sent on WhatsApp, or
// downloaded as an A5 poster with the table's label.
class _TableQrSheet : public MenuLinkSheet {
    Q_OBJECT
public:
    _TableQrSheet(QJsonObject table, QString nom, std::optional<QString> logoUrl, QWidget* parent = nullptr);

    QString _url() const;
    QString _numero() const;
    QCoro::Task<QByteArray> _qrPdf() const;

protected:
    QCoro::Task<QByteArray> poster() const override;

private:
    QJsonObject m_table;
    QString m_nom;
    std::optional<QString> m_logoUrl;
};
