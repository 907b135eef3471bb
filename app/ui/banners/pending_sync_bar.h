#pragma once

#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "ui/banners/tap_bar.h"

#include <QPointer>

// The number of queued writes, shown while there is one; a tap replays them
// when the device is online.
class PendingSyncBar : public TapBar {
    Q_OBJECT
public:
    explicit PendingSyncBar(QWidget* parent = nullptr);

protected:
    void onTap() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Tells the refusals kept on the device, on a snack over this bar's window.
    void tellKept();
    // Tells `text`, which names `refused`, on a snack; how many of them, from
    // the first, the user can read whole (-1: nobody sees the snack).
    qsizetype told(const QString& text, const pending_queue::Refusals& refused);

    Binding<int> m_count;
    Binding<bool> m_offline;
    // The window put away (minimised, hidden) while a snack was to tell
    // refusals: they are told once it is back.
    QPointer<QWidget> m_awaitedWindow;
};

// The refused writes, which have left the queue for good: their count, then
// up to three by their label, each with the backend's words, in their own
// direction and cut to a few lines ("2 action(s) refusée(s) par le serveur :
// Transaction Traiteur (Montant au-delà du plafond), …").
QString refusedText(const pending_queue::Refusals& refused);
