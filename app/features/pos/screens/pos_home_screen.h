#pragma once

#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "features/pos/screens/pos_tile_list.h"

class PageScaffold;
class QLabel;
class QVBoxLayout;
class QLineEdit;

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
// Sales of `now`'s local calendar day, cancelled ones left out, over the tills listed now.
ResumeJour calculerResumeJour(const QDateTime& now);
// The till's sales still waiting for the ledger.
int ventesEnAttente(const QString& caisseId);
// The sale was recorded on `day` (local time), cancelled or not.
bool venteDuJour(const Vente& vente, const QDate& day);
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

    void _showAddCaisse();
    void _showAddServeur();
    QCoro::Task<> _openCaisse(Caisse caisse, QList<Serveur> serveurs);
    QCoro::Task<> supprimerCaisse(Caisse caisse);
    void supprimerServeur(const Serveur& serveur);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rechargerCaisses();
    void rechargerServeurs();
    void rechargerResume();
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
    QList<Caisse> m_caisses;
    QList<Serveur> m_serveurs;
    bool m_serveursLus = false;
    ResumeJour m_resume;
    bool m_deleting = false;
};
