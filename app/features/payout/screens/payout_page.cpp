/*
 * Sets up the card lists of the payout screens and binds their refresh key.
 */
#include "features/payout/screens/payout_page.h"

#include <QShortcut>

namespace payout_page {

RecordList<QJsonObject>* cardList(std::unique_ptr<const RowPainter<QJsonObject>> painter,
                                  const QString& objectName, int gap,
                                  std::function<QString(const QJsonObject&)> text, QWidget* parent) {
    auto* list = new RecordList<QJsonObject>(std::move(painter), parent);
    list->setObjectName(objectName);
    list->setRowGap(gap);
    // The list grows to its rows, leaving the scrolling to the page around it.
    list->setFitsRows(true);
    list->model().setText(std::move(text));
    return list;
}

void reloadOnRefreshKey(QWidget* screen, std::function<void()> reload) {
    // The shortcut is a child of the screen and is deleted with it.
    auto* refresh = new QShortcut(QKeySequence::Refresh, screen);
    QObject::connect(refresh, &QShortcut::activated, screen, std::move(reload));
}

} // namespace payout_page
