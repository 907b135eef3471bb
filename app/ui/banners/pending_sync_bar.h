#pragma once

#include "core/offline/pending_write.h"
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

// The refused writes, which have left the queue for good: their count, then
// up to three by their label, each with the backend's words, in their own
// direction and cut to a few lines ("2 action(s) refusée(s) par le serveur :
// Transaction Traiteur (Montant au-delà du plafond), …").
QString refusedText(const pending_queue::Refusals& refused);
