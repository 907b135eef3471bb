#pragma once

#include "platform/image_picker.h"
#include "ui/widgets/tap_frame.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPixmap>
#include <optional>

class QToolButton;
class SheetScaffold;
class ErrorView;

// Asks where the photos come from, "Galerie" or "Appareil photo"; resolves
// with the source, none when the sheet is dismissed.
QCoro::Task<std::optional<ImageSource>> askPhotoSource(QString title);

// "Erreur de chargement" as the spaces' pages show a failed load: a muted
// no-network icon and an outlined "Réessayer" with a refresh icon.
ErrorView* loadErrorView();

// A picked photo as a square tile: the image cropped to fill it (the surface
// colour when it cannot be read), a round remove button at its top-right
// corner and, for the cover, a "Couverture" badge. A click elsewhere on the
// tile is `tapped`.
class PickedPhotoTile : public TapFrame {
    Q_OBJECT
public:
    PickedPhotoTile(const QByteArray& bytes, int side, QWidget* parent = nullptr);
    void setCover(bool cover);
    bool isCover() const { return m_cover; }
    QToolButton* removeButton() const { return m_remove; }

signals:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    QToolButton* m_remove;
    bool m_cover = false;
};

// The add tile: an add-photo icon over its text.
class AddPhotoTile : public TapFrame {
    Q_OBJECT
public:
    AddPhotoTile(const QString& text, int width, int height, QWidget* parent = nullptr);
    void setText(const QString& text);

private:
    class QLabel* m_text;
};
