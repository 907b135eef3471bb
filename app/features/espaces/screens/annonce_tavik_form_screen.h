#pragma once

#include "platform/image_picker.h"

#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BusyButton;
class DropDown;
class InlineError;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ProgressRing;

// The wizard's header: one bar and label per step, the steps up to the
// current one in the accent colour; a tap on a segment reports its index.
class StepHeader : public QFrame {
    Q_OBJECT
public:
    StepHeader(const QStringList& labels, QWidget* parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    // Whether the bar of `index` is marked (done or current).
    bool isMarked(int index) const;
    QWidget* segment(int index) const;

signals:
    void tapped(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> m_segments;
    QList<QFrame*> m_bars;
    QList<QLabel*> m_labels;
    int m_current = 0;
};

// "Nouvelle annonce Tavikplace": five steps (Photos, Fiche, Lieu, Prix,
// Publier) that create a marketplace listing, upload its photos one by one
// and, when asked, put it online. Closes with true once the listing exists;
// closed any other way, with no result.
class AnnonceTavikFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnnonceTavikFormScreen(QWidget* parent = nullptr);
    ~AnnonceTavikFormScreen() override;

    static const QStringList& stepLabels();
    static const QStringList& equipementLabels();

    int step() const { return m_step; }
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    QString progressText() const;
    const QList<PickedImage>& photos() const { return m_photos; }
    QStringList equipements() const { return m_equipements; }
    QString tarifType() const { return m_tarifType; }
    StepHeader* header() const { return m_header; }
    // The recap's lines, as shown: "nom", "lieu", "prix", "photos", "capacite", "equipements".
    QString recap(const QString& line) const;

    // The message that refuses `step`, none when it passes.
    std::optional<QString> _checkStep(int step) const;
    void _next();
    void _back();
    void _goTo(int step);
    QCoro::Task<> _addPhotos(ImageSource source);
    void _makeCover(int index);
    void _removePhoto(int index);
    void _toggleEquipement(const QString& label, bool on);
    void _chooseTarifType(const QString& key);
    QCoro::Task<> _submit(bool publish);
    // "150 000 FCFA": whole, plain spaces between groups of three.
    static QString _fcfa(double amount);
    // The creation body from the wizard's fields.
    QJsonObject body() const;

private:
    QWidget* _photosStep();
    QWidget* _ficheStep();
    QWidget* _lieuStep();
    QWidget* _prixStep();
    QWidget* _recapStep();
    void _refreshPhotos();
    void _refreshRecap();
    void _refresh();
    void _setError(const QString& text);
    void _setBusy(bool busy, const QString& progress = {});

    int m_step = 0;
    bool m_busy = false;
    QString m_progress;
    QList<PickedImage> m_photos;
    QStringList m_equipements;
    QString m_tarifType = QStringLiteral("soiree");
    std::unique_ptr<ImagePicker> m_picker;

    StepHeader* m_header;
    QStackedWidget* m_steps;
    InlineError* m_error;
    QWidget* m_bottom;
    QPushButton* m_backButton;
    QPushButton* m_mainButton;
    QWidget* m_busyRow;
    QLabel* m_progressLabel;
    QPushButton* m_close;

    // Photos
    QGridLayout* m_photoGrid;
    QLabel* m_photoCount;
    // Fiche
    QLineEdit* m_nom;
    DropDown* m_type;
    QPlainTextEdit* m_description;
    QLabel* m_descriptionCount;
    QLineEdit* m_capaciteMin;
    QLineEdit* m_capaciteMax;
    QLineEdit* m_superficie;
    QList<QPushButton*> m_equipChips;
    QPlainTextEdit* m_regles;
    QLineEdit* m_video;
    // Lieu
    QLineEdit* m_commune;
    QLineEdit* m_quartier;
    QLineEdit* m_adresse;
    QLineEdit* m_ouverture;
    QLineEdit* m_fermeture;
    // Prix
    QLineEdit* m_formule;
    QList<QPushButton*> m_typeChips;
    QLineEdit* m_prix;
    QLineEdit* m_heures;
    QLineEdit* m_caution;
    QLineEdit* m_acompte;
    QLineEdit* m_annulation;
    // Publier
    QWidget* m_cover;
    QLabel* m_recapNom;
    QLabel* m_recapLieu;
    QLabel* m_recapPrix;
    QLabel* m_recapPhotos;
    QLabel* m_recapCapacite;
    QLabel* m_recapEquipements;
    QWidget* m_recapEquipementsRow;
};
