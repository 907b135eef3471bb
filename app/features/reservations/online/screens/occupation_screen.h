#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

class AsyncStateView;
class QLabel;
template <class Record> class RecordList;

// "Contrôle d'occupation": the dates a space was seen in use, each checked by
// the backend against the reservations (an anomaly when none covers it), with
// the count of anomalies; a date is added through a sheet and deleted at once.
//
// Object names for tests: "resume", "aucuneDate", "occupations" (painted part
// "supprimer"), "dateOccupee"; the sheet "ajoutOccupation" with "espace",
// "jour", "note", "enregistrer".
class OccupationScreen : public QWidget {
    Q_OBJECT
public:
    explicit OccupationScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }
    QString summaryText() const;
    // A tile's first line: "<space> · <day>".
    static QString _tileTitle(const QJsonObject& occupation);

    QCoro::Task<> _add();
    QCoro::Task<> _delete(QString id);

private:
    void show(const AsyncValue<QJsonObject>& value);

    AsyncStateView* m_states;
    QLabel* m_summary;
    QLabel* m_none;
    RecordList<QJsonObject>* m_list;
    Binding<AsyncValue<QJsonObject>> m_value;
};
