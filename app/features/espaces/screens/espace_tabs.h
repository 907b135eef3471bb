#pragma once

#include "features/espaces/espace_record.h"

#include <QWidget>
#include <functional>

class QPushButton;

// The "Infos", "Tarifs" and "Équipements" tabs of a space's page. Each is
// built from the loaded space; `refresh` reloads it after a change.
namespace espace_tabs {

// Below a tab's last row: the height of a floating button and its margins.
inline constexpr int kFloatingButtonRoom = 88;

QWidget* infosTab(const EspaceRecord& espace, const QString& id, std::function<void()> refresh);

// A list of cards (or the empty view) with a floating add button at the bottom right.
class ListTab : public QWidget {
    Q_OBJECT
public:
    ListTab(QWidget* content, const QString& addText, const QString& addName, QWidget* parent = nullptr);
    QPushButton* addButton() const { return m_add; }

signals:
    void addClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_add;
};

ListTab* tarifsTab(const QList<TarifRecord>& tarifs, const QString& id, std::function<void()> refresh);
ListTab* equipementsTab(const QList<EquipementRecord>& items, const QString& id,
                        std::function<void()> refresh);

// The icon of an equipment category; a storage box for any other value.
char32_t categoryIcon(const QString& categorie);
// The quantity shown for an item: available, else total, else 1.
int shownQuantity(const EquipementRecord& item);

} // namespace espace_tabs
