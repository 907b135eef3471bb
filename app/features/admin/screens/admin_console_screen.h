#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class PageScaffold;
class QLabel;
class QStackedWidget;
class ToggleSwitch;

// One platform setting: a switch for an on/off setting, else its value and a
// pencil that opens the value dialog. Object names: "switch", "value", "warning".
class _SettingRow : public QFrame {
    Q_OBJECT
public:
    explicit _SettingRow(QJsonObject row, QWidget* parent = nullptr);

    QString key() const;
    bool _isPause() const;
    // The value as the row shows it: a number setting's whole number with its digits grouped.
    QString _shownValue() const;
    QCoro::Task<> _save(QString value);
    QCoro::Task<> _editNumber();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QJsonObject m_row;
    ToggleSwitch* m_switch = nullptr;
};

// The platform settings, grouped in cards by their group ("Autres" without one).
class _SettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit _SettingsPanel(QWidget* parent = nullptr);

    QList<_SettingRow*> rows() const { return findChildren<_SettingRow*>(); }
    QString errorText() const;

private:
    void show(const AsyncValue<QList<QJsonObject>>& value);

    QStackedWidget* m_stack;
    QWidget* m_failure;
    QLabel* m_error;
    QPushButton* m_retry;
    QWidget* m_groups;
    Binding<AsyncValue<QList<QJsonObject>>> m_settings;
};

// The platform administrators' home: the platform's figures, its settings and
// the management pages. Object names: the overview "apercu" (cards "carte_<n>"
// with their value "valeur"), its error "apercuErreur" and "reessayer", the
// settings "reglages" (offline, "reessayerReglages"), the tiles "tuile_<route>".
class AdminConsoleScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminConsoleScreen(QWidget* parent = nullptr);

    // Pull-to-refresh: both values load again, nothing waits for them.
    void _refresh();
    _SettingsPanel* settingsPanel() const { return m_settings; }

private:
    void showOverview(const AsyncValue<QJsonObject>& value);

    PageScaffold* m_page;
    QStackedWidget* m_overview;
    QLabel* m_overviewError;
    QList<QLabel*> m_values;
    _SettingsPanel* m_settings;
    Binding<AsyncValue<QJsonObject>> m_overviewValue;
};
