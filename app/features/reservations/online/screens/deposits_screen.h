#pragma once

#include "core/providers/provider.h"
#include "ui/theme/app_colors.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QWidget>

class AsyncStateView;
template <class Record> class RecordList;

// "Séquestres d'acompte": the deposits customers paid through booking links,
// with their state; a held deposit is released or refunded from its card.
// A card's buttons do nothing while its request runs, so a double click
// moves the money once.
//
// Object names for tests: "acomptes" (painted parts "liberer", "rembourser").
class DepositsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepositsScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    RecordList<QJsonObject>* list() const { return m_list; }
    bool isRunning(const QString& id) const { return m_running.contains(id); }

    QCoro::Task<> _action(QString id, QString action);

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);

    RecordList<QJsonObject>* m_list;
    AsyncStateView* m_states;
    QSet<QString> m_running;
    Binding<AsyncValue<QList<QJsonObject>>> m_value;
};

namespace deposits_screen {
// "En attente de paiement", "Détenu", "Libéré", "Remboursé", "Échoué", else the status itself.
QString _statutLabel(const QString& status);
QColor _statutColor(const QString& status, const AppColorsData& colors);
} // namespace deposits_screen
