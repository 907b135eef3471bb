#pragma once

#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

class PageScaffold;
class QLabel;
class QVBoxLayout;
class QLineEdit;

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
    QWidget* caisseTile(const Caisse& caisse, bool deletable);
    QWidget* serveurTile(const Serveur& serveur);
    void clearSection(QVBoxLayout* section);

    PageScaffold* m_page;
    QVBoxLayout* m_caissesBox;
    QVBoxLayout* m_serveursBox;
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
