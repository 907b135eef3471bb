#pragma once

#include "core/providers/provider_container.h"
#include "ui/banners/tap_bar.h"

// The number of queued writes, shown while there is one; a tap replays them
// when the device is online.
class PendingSyncBar : public TapBar {
    Q_OBJECT
public:
    explicit PendingSyncBar(QWidget* parent = nullptr);

protected:
    void onTap() override;

private:
    void refresh();

    Binding<int> m_count;
    Binding<bool> m_offline;
};
