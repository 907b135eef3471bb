#pragma once

#include "core/modules/feature_flags.h"
#include "core/providers/async_value.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class PageScaffold;
class ProgressRing;
class ToggleSwitch;

// One module's card: its label, what it does, its switch, and a spinner in
// front while its change is being sent.
class _ModuleCard : public QFrame {
    Q_OBJECT
public:
    _ModuleCard(const QString& key, const QString& label, const QString& description,
                QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    ToggleSwitch* toggle() const { return m_switch; }
    bool isBusy() const;
    // Shows the position and the busy mark (switch disabled, spinner shown).
    void showState(bool on, bool busy);

signals:
    // The user turned the switch to `on`; the card keeps showing the old position.
    void turned(const QString& key, bool on);

private:
    QString m_key;
    ToggleSwitch* m_switch;
    ProgressRing* m_ring;
};

// "Modules": the organisation's optional modules, each turned on or off on the
// backend at once.
class ModulesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModulesScreen(QWidget* parent = nullptr);

    struct Module {
        const char* key;
        const char* label;
        const char* description;
    };
    static const QList<Module>& modules();

    const QList<_ModuleCard*>& cards() const { return m_cards; }
    std::optional<QString> busyKey() const { return m_busyKey; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<> _toggle(QString key, bool on);

private:
    void showFeatures(const AsyncValue<FeatureMap>& features);
    void refresh();

    PageScaffold* m_page;
    QList<_ModuleCard*> m_cards;
    std::optional<FeatureMap> m_features;
    std::optional<QString> m_busyKey;
    bool m_loading = true;
};
