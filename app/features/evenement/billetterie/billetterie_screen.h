#pragma once

#include "core/providers/provider_container.h"
#include "features/evenement/billetterie/billetterie_api.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncStateView;
class BusyButton;
class QLabel;
class CaptionedField;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The online ticketing events. Object names: the list "evenements", the
// states "etats", "nouvelEvenement", the empty state's "creerEvenement",
// the refresh action "actualiser".
class BilletterieScreen : public QWidget {
    Q_OBJECT
public:
    explicit BilletterieScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }

    QCoro::Task<> _createSheet();
    QCoro::Task<> _openDetail(QString id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show(const AsyncValue<QList<QJsonObject>>& value);

    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    QPushButton* m_fab;
    Binding<AsyncValue<QList<QJsonObject>>> m_events;
};

// One ticket type row of the creation sheet ("nom", "prix", "quota", "retirer").
class _TypeRow : public QWidget {
    Q_OBJECT
public:
    explicit _TypeRow(QWidget* parent = nullptr);
    // A row left whole empty is no type; any other is complete or refused under its field.
    bool blank() const;
    // Checks every field; the first refusal named for the sheet's message, empty when none.
    QString validate();
    QLineEdit* nom;
    QLineEdit* prix;
    QLineEdit* quota;
    QPushButton* retirer;

private:
    QList<CaptionedField*> m_fields;
};

// The sheet that creates an online event. Object names: "titre", "lieu",
// "date", rows "typeRow", "ajouterType", "message", "creer".
class _CreateSheet : public SheetScaffold {
    Q_OBJECT
public:
    explicit _CreateSheet(QWidget* parent = nullptr);

    const std::optional<QDate>& date() const { return m_date; }
    QList<_TypeRow*> rows() const { return m_rows; }
    void _addRow();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _save();

private:
    void updateRows();

    QLineEdit* m_titre;
    QLineEdit* m_lieu;
    QPushButton* m_dateTile;
    QVBoxLayout* m_rowsLayout;
    QList<_TypeRow*> m_rows;
    QLabel* m_message;
    BusyButton* m_creer;
    std::optional<QDate> m_date;
    bool m_busy = false;
};

// One online event: its public link and share button, the sale opened or
// closed, its ticket types and the tickets sold. Object names: "etats",
// "titre", "lieu", "lien", "partager", "basculer", rows "type" with "nom",
// "ventes", "prix"; "enteteTickets", the list "tickets", "aucunTicket".
class BilletterieEventScreen : public QWidget {
    Q_OBJECT
public:
    explicit BilletterieEventScreen(QString id, QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }

    QCoro::Task<> _load();
    QCoro::Task<> _toggle();

private:
    void redraw();

    QString m_id;
    AsyncStateView* m_states;
    QVBoxLayout* m_column;
    std::optional<QJsonObject> m_event;
};
