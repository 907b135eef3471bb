#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class AsyncStateView;
class BusyButton;
class QLabel;
class QVBoxLayout;

// The texts of the public download page, one field per key, grouped, saved
// all at once; an empty field means the page's default text. Object names:
// the states "etats", each field "texte_<key>", the button "enregistrer",
// the failure "echec".
class AdminLandingScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminLandingScreen(QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    // The field of `key` (a QLineEdit or a QPlainTextEdit), or null.
    QWidget* field(const QString& key) const { return m_fields.value(key); }
    BusyButton* saveButton() const { return m_save; }

    void _sync(const QList<QJsonObject>& rows);
    QWidget* _field(const QJsonObject& row);
    QCoro::Task<> _save();

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);
    QString textOf(const QString& key) const;

    QHash<QString, QWidget*> m_fields;  // by key, created once, never replaced
    QHash<QString, QString> m_defaults; // by key, replaced at every load
    QWidget* m_content;
    QVBoxLayout* m_column;
    QLabel* m_failure;
    BusyButton* m_save;
    AsyncStateView* m_states;
    bool m_saving = false;
    Binding<AsyncValue<QList<QJsonObject>>> m_rows;
};
