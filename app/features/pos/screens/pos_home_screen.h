#pragma once

#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/pos/screens/pos_tile_list.h"

class PageScaffold;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QStackedLayout;

// A till of the home's list, with whether it may be deleted (two tills or more listed).
struct CaisseTileRecord {
    Caisse caisse;
    bool supprimable = false;
};

// `_CaisseTile`: the till's icon, its nom ("nom"), "Appuyer pour ouvrir"
// ("hint"), a delete button ("supprimer") when it may be deleted, a forward arrow.
class CaisseTilePainter : public RowPainter<CaisseTileRecord> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const CaisseTileRecord& tile) const override;
};

// `_ServeurTile`: a person icon, the nom ("nom"), "PIN : ••••" ("pin") and a
// delete button ("supprimer").
class ServeurTilePainter : public RowPainter<Serveur> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const Serveur& serveur) const override;
};

// Today's figures over every listed till.
struct ResumeJour {
    double ca = 0;
    int nbVentes = 0;
    double panierMoyen() const { return nbVentes ? ca / nbVentes : 0; }
};

namespace pos_home {
// The figures of one till's stored sales (the UTF-8 JSON array they are
// stored as): those of `day`, cancelled ones left out. None when the text is
// not a list of sales whole: loadVentesCaisse then sets the unreadable part
// aside. Pure, so that it runs on a worker thread.
std::optional<ResumeJour> resumeDuTexte(const QByteArray& stored, const QDate& day);
// Sales of `now`'s local calendar day, cancelled ones left out, over the tills
// listed now. One till a turn of the event loop, its stored list read and its
// sales counted on a worker (the list is read on this thread only where the
// store cannot be read from another); a till's list unchanged since the last
// summary of the same day is not counted again. Ends early, with no figures,
// once `wanted` says so. Throws what failed, on this thread or the worker.
QCoro::Task<ResumeJour> calculerResumeJour(QDateTime now, std::function<bool()> wanted);
// The till's sales still waiting for the ledger.
int ventesEnAttente(const QString& caisseId);
// The sale was recorded on `day` (local time), cancelled or not.
bool venteDuJour(const Vente& vente, const QDate& day);
// The question asked before the till named `nomCaisse` is deleted.
QString questionSuppression(const QString& nomCaisse);
// What the user is told when `count` sales of the till named `nomCaisse`
// could not be sent before its deletion.
QString ventesNonEnvoyees(int count, const QString& nomCaisse);
} // namespace pos_home

// The entry of the point of sale: today's figures, the restaurant and dashboard
// tiles, the device's tills (each opens the selling screen) and its servers.
class PosHomeScreen : public QWidget {
    Q_OBJECT
public:
    enum class Place { Page, Tab };
    explicit PosHomeScreen(Place place = Place::Page, QWidget* parent = nullptr);

    QList<Caisse> caisses() const { return m_caisses; }
    QList<Serveur> serveurs() const { return m_serveurs; }
    PosTileList<CaisseTileRecord>* caissesList() const { return m_caissesList; }
    PosTileList<Serveur>* serveursList() const { return m_serveursList; }
    ResumeJour resume() const { return m_resume; }
    // The figures are being computed: the progress indicator stands in their place.
    bool resumeEnCours() const;

    void _showAddCaisse();
    void _showAddServeur();
    QCoro::Task<> _openCaisse(Caisse caisse, QList<Serveur> serveurs);
    QCoro::Task<> supprimerCaisse(Caisse caisse);
    void supprimerServeur(const Serveur& serveur);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rechargerCaisses();
    void rechargerServeurs();
    QCoro::Task<> rechargerResume();
    void afficherResume(bool pret);
    void caisseActivated(int row);
    void serveurActivated(int row);

    PageScaffold* m_page;
    PosTileList<CaisseTileRecord>* m_caissesList;
    QLabel* m_caissesErreur;
    PosTileList<Serveur>* m_serveursList;
    QWidget* m_aucunServeur;
    QLabel* m_ca;
    QLabel* m_nb;
    QLabel* m_nbLabel;
    QLabel* m_panier;
    QStackedLayout* m_resumePile;
    QWidget* m_figures;
    QWidget* m_calcul;
    // Each summary started; one that a later one has overtaken shows nothing.
    int m_resumeDemande = 0;
    bool m_resumeApresPeinture = false;
    QList<Caisse> m_caisses;
    QList<Serveur> m_serveurs;
    bool m_serveursLus = false;
    ResumeJour m_resume;
    bool m_deleting = false;
};
