#pragma once

#include "features/espaces/espace_record.h"

#include <QCoroTask>
#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;
class IconLabel;

// The switch that puts a listing online on Tavikplace or takes it offline
// (PUT "/event/espaces/<id>" {"visibleSurTavik"}). The backend decides whether
// a listing may go online; its refusal is told in a snack bar and the switch
// keeps the stored value. After a change, `onChanged` reloads the space.
class MarketplaceVisibilityCard : public QFrame {
    Q_OBJECT
public:
    MarketplaceVisibilityCard(const EspaceRecord& espace, QString espaceId, std::function<void()> onChanged,
                              QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_switch; }
    bool isBusy() const { return m_busy; }
    QCoro::Task<> _toggle(bool value);

private:
    void show(bool online);

    QString m_id;
    std::function<void()> m_onChanged;
    bool m_value;
    bool m_busy = false;
    IconLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QCheckBox* m_switch;
};
