#pragma once

#include "features/pos/pos_models.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCoroTask>
#include <optional>

class ListView;
class QLineEdit;
class QStackedWidget;
template <class Record> class RecordList;

// What the customer sheet closed with.
struct ClientChoice {
    enum class Kind { None, Remove, Client };
    Kind kind = Kind::None;
    PosClient client; // Client: the name and phone, either possibly empty
};

// "Client de la vente": a new customer typed in, one remembered from earlier
// sales on this device (with a search), or "Retirer" the order's customer.
class _ClientSelectorSheet : public SheetScaffold {
    Q_OBJECT
public:
    // `clientNom`: the order's customer name, none when it has no customer.
    explicit _ClientSelectorSheet(std::optional<QString> clientNom, QWidget* parent = nullptr);

    // Opens the sheet on the navigator and gives what it closed with.
    static QCoro::Task<ClientChoice> choose(std::optional<QString> clientNom);

    bool loading() const { return m_loading; }
    // The remembered customers the search keeps, in remembered order.
    QList<PosClient> shown() const;

    static constexpr auto kRemove = "REMOVE";

private:
    void loadClients();
    void redraw();

    QLineEdit* m_nom;
    QLineEdit* m_tel;
    QLineEdit* m_search;
    QPushButton* m_use;
    QStackedWidget* m_body;
    QWidget* m_spinner;
    QLabel* m_empty;
    RecordList<PosClient>* m_list;
    QList<PosClient> m_clients;
    bool m_loading = true;
};
