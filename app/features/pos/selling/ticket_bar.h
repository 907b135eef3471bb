#pragma once

#include "features/pos/pos_session.h"

#include <QFrame>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QScrollArea;

// The tabs of the till's open orders, under the app bar: one tab per order
// (label, item count, an arrow on the current one), and "+" always in reach.
// A tap on another tab switches to it; on the current one it opens its menu.
class _TicketBar : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> switchTicket;
        std::function<void()> addTicket;
        std::function<void(int)> renameTicket;
        std::function<void(int)> closeTicket;
    };
    explicit _TicketBar(Actions actions, QWidget* parent = nullptr);

    void setTickets(const QList<PosTicket>& tickets, int current);
    QList<QPushButton*> tabs() const { return m_tabs; }

    // The current tab's menu: "Renommer", and "Fermer cette commande" with two orders or more.
    void openMenu(int index);

private:
    Actions m_actions;
    QScrollArea* m_scroll;
    QHBoxLayout* m_row;
    QList<QPushButton*> m_tabs;
    int m_current = 0;
    int m_count = 0;
};
