#pragma once

#include "core/modules/sector_info.h"
#include "ui/widgets/tap_frame.h"

class IconLabel;

// One business sector as a tappable card: its icon, its label in bold, its
// description, and at the right a radio mark or a check box, filled when the
// sector is selected. A selected card is tinted with the accent colour and has
// a thicker accent border. Shown by registration and by the business activity.
class SectorCard : public TapFrame {
    Q_OBJECT
public:
    enum class Mark { Radio, CheckBox };

    SectorCard(const SectorInfo& sector, Mark mark, QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

private:
    QString m_key;
    IconLabel* m_markOn;
    IconLabel* m_markOff;
    bool m_selected = false;
};
