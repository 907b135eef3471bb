#pragma once

#include "features/espaces/espace_record.h"

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <functional>

class QLabel;
class QHBoxLayout;
class PhotoView;

// The small display pieces of a space's detail page.
namespace espace_detail {

// A rounded pill: its label (and icon) in its tone's colour on a light tint.
// Tones: "info", "accent", "success", "warning", "muted".
QLabel* badge(const QString& label, const QString& tone, QWidget* parent = nullptr);

// The header above the tabs: the type pill, "<n> rés.", the name and the commune.
class EspaceHeader : public QFrame {
    Q_OBJECT
public:
    explicit EspaceHeader(QWidget* parent = nullptr);
    void setEspace(const EspaceRecord& espace);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lays the name out on at most two lines of the label's width.
    void fitName();

    QLabel* m_type;
    QLabel* m_count;
    QString m_fullName;
    QLabel* m_nom;
    QLabel* m_commune;
};

// The band of photos: the add tile, then the thumbnails (or "Aucune photo disponible").
class PhotoStrip : public QFrame {
    Q_OBJECT
public:
    explicit PhotoStrip(QWidget* parent = nullptr);
    void setPhotos(const QList<PhotoRecord>& photos);
    QList<PhotoView*> thumbnails() const { return m_thumbs; }

signals:
    void open(int index);
    void add();

private:
    QHBoxLayout* m_row;
    QList<PhotoView*> m_thumbs;
};

// Rows of an icon, a muted label and a value, in one card.
class InfoCard : public QFrame {
    Q_OBJECT
public:
    struct Row {
        char32_t icon;
        QString label;
        QString value;
    };
    explicit InfoCard(const QList<Row>& rows, QWidget* parent = nullptr);
    // The values shown, by label (tests).
    QString value(const QString& label) const;
    QStringList labels() const;

private:
    QList<std::pair<QString, QLabel*>> m_values;
};

// "Espace de gestion interne": the status card of a management space.
QFrame* gestionInterneCard(QWidget* parent = nullptr);

// What an empty tab shows.
QWidget* emptyTab(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

// A service included in a rate.
QLabel* serviceChip(const QString& label, QWidget* parent = nullptr);

// A chip that flips between on and off when tapped.
class ToggleChip : public QPushButton {
    Q_OBJECT
public:
    ToggleChip(const QString& label, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return isChecked(); }

private:
    void restyle();
};

} // namespace espace_detail
