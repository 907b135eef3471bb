#pragma once

#include "core/providers/provider_container.h"

#include <QWidget>

class QLabel;

// The number of queued writes, shown while there is one; a tap replays them
// when the device is online.
class PendingSyncBar : public QWidget {
    Q_OBJECT
public:
    explicit PendingSyncBar(QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void onTap();

    QLabel* m_text;
    Binding<int> m_count;
    Binding<bool> m_offline;
};
