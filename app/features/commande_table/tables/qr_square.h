#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A link's QR code on a white rounded square (white in both themes, as a
// camera needs), drawn in whole pixels per module; blank for an empty link.
class QrSquare : public QWidget {
public:
    QrSquare(const QString& url, int side, QWidget* parent = nullptr);

    // The link's symbol at one pixel per module, no margin; null when none.
    static QImage codeImage(const QString& url);
    const QImage& code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_code;
};
