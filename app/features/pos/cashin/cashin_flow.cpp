#include "features/pos/cashin/cashin_flow.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/cashin/pos_recu_generator.h"
#include "features/pos/cashin/remise_sheet.h"
#include "features/pos/cashin/tickets_screen.h"
#include "features/pos/cashin/whatsapp_recu_dialog.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/selling/pos_screen.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace cashin {

namespace {

QString reservationPath(const QString& id) {
    return u"/event/reservations/"_s + pathSegment(id);
}

std::optional<QString> telephoneOf(const QJsonValue& answer) {
    const QJsonValue tel = answer.toObject().value(u"client"_s).toObject().value(u"telephone"_s);
    return tel.isString() ? std::optional(tel.toString()) : std::nullopt;
}

void showFailure(std::exception_ptr error) {
    showSnackBar(erreurMessage(std::move(error)), SnackKind::Error);
}

// Empties the cart of the order cashed in and drops its discount; its label,
// customer and reservation stay.
void viderCommande(const OrdreEncaisse& ordre, PosScreen* screen) {
    const std::shared_ptr<PosSession> session = PosSessions::instance()[ordre.caisseId];
    if (!session || ordre.index >= session->tickets.size())
        return;
    auto change = [&] {
        session->tickets[ordre.index].panier.clear();
        session->tickets[ordre.index].remise.reset();
    };
    if (screen) {
        screen->refresh(change);
    } else {
        change();
        PosSessions::instance().changed();
    }
}

// Offline the waiting sales are counted again; online they are sent. Neither is waited for.
void relancerSync(PosScreen* screen) {
    const bool offline = screen ? screen->offline() : platform::connectivity().isOffline();
    if (!offline) {
        PosScreen::_synchroniserVentes();
        return;
    }
    try {
        providers().read(ventesNonSyncProvider.notifier())->rafraichir();
    } catch (const std::exception&) {
        // The count shows it: nothing to tell here.
    }
}

} // namespace

void install() {
    PosScreen::setRemiseFlow(&_showRemiseDialog);
    PosScreen::setEncaisserFlow(&_showEncaisser);
}

void _showRemiseDialog(PosScreen& screen) {
    QList<Serveur> serveurs;
    try {
        serveurs = pos_models::loadServeurs();
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    const PosTicket& t = screen._t();
    RemiseInputs in{screen._totalBrut(), screen.serveur(), serveurs, t.remise, t.remise.has_value()};
    // The sheet is modal: the order current now is still current when it closes.
    [](QPointer<PosScreen> s, RemiseInputs inputs) -> QCoro::Task<> {
        const RemiseChoice choice = co_await _RemiseSheet::choose(std::move(inputs));
        if (!s || choice.kind == RemiseChoice::Kind::None)
            co_return;
        s->refresh([&] {
            PosTicket& current = s->_t();
            if (choice.kind == RemiseChoice::Kind::Apply)
                current.remise = choice.remise;
            else
                current.remise.reset();
        });
    }(&screen, std::move(in));
}

void _showEncaisser(PosScreen& screen) {
    const PosTicket& t = screen._t();
    if (t.panier.isEmpty())
        return;
    EncaisserInputs in;
    in.panier = t.panier.lignes();
    in.totalBrut = screen._totalBrut();
    in.totalNet = screen._totalNet();
    in.remise = t.remise;
    if (screen.serveur())
        in.serveurNom = screen.serveur()->nom;
    in.caisseId = screen.caisse().id;
    in.reservationId = t.reservationId;
    in.clientNom = t.clientNom;
    in.clientTel = t.clientTel;
    const QPointer<PosScreen> self(&screen);
    const int index = screen._ticketIdx();
    _EncaisserSheet::open(in, [self, index, in](const Vente& vente) {
        if (!self)
            return;
        _apresVente(self, vente, OrdreEncaisse{in.caisseId, index, in.panier});
    });
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<> _apresVente(QPointer<PosScreen> screen, Vente vente, OrdreEncaisse ordre) {
    const QString caisseId = ordre.caisseId;
    // 1. The sale is stored before anything else; when it cannot be, the cart stays as it was.
    try {
        // The one-time marking of older sales runs first, so that it never takes this sale for one.
        providers().read(posSyncServiceProvider)->migrerHistoriqueSiNecessaire();
        pos_models::ajouterVente(caisseId, vente);
    } catch (...) {
        showFailure(std::current_exception());
        co_return;
    }
    // 2. The customer. The sale is stored by now: a failure here must not keep
    // the cart full, or the same sale would be cashed in twice.
    if (vente.clientNom || vente.clientTel) {
        try {
            pos_models::upsertClient(vente.clientNom.value_or(QString()), vente.clientTel);
        } catch (...) {
            showFailure(std::current_exception());
        }
    }
    // 3. The order cashed in is emptied before anything waits on the network.
    viderCommande(ordre, screen);
    // 4. The stock of tracked products is lowered by the sales sync, from the
    // products as read then, with the sale's ledger entry: kept with the sale, it
    // is written once even when the backend cannot be reached now.
    // 5. The waiting sales.
    relancerSync(screen);
    if (screen)
        co_await _afterEncaissement(screen, vente);
}

QCoro::Task<> _afterEncaissement(QPointer<PosScreen> screen, Vente vente) {
    std::optional<QString> tel = vente.clientTel;
    if ((!tel || tel->isEmpty()) && vente.reservationId) {
        const QString path = reservationPath(*vente.reservationId);
        try {
            const QJsonValue answer = co_await apiClient().get(path);
            tel = telephoneOf(answer);
        } catch (...) {
        }
    }
    if (screen)
        co_await _showWhatsAppDialog(screen, vente, tel);
}

QCoro::Task<> _showWhatsAppDialog(QPointer<PosScreen> screen, Vente vente, std::optional<QString> tel) {
    const QString caisseId = vente.caisseId.value_or(screen ? screen->caisse().id : QString());
    auto* dialog = new _WhatsAppRecuDialog(vente, caisseId, tel);
    const QVariant done = co_await dialog->openAsDialog(true);
    // Closed by a tap outside: nothing follows.
    if (!done.toBool() || !screen)
        co_return;
    QList<LigneVente> tickets;
    for (const LigneVente& l : vente.lignes)
        if (l.categorie == CategorieProduit::ticket)
            tickets.append(l);
    if (tickets.isEmpty())
        PosRecuGenerator::showExportSheet(vente);
    else if (Navigator* nav = Navigator::instance())
        nav->push(new _TicketsScreen(vente, tickets));
}

} // namespace cashin
