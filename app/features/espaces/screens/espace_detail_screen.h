#pragma once

#include "core/modules/feature_flags.h"
#include "core/providers/provider.h"
#include "features/espaces/espace_record.h"

#include <QCoroTask>
#include <QWidget>

class AppBar;
class ErrorView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class CalendrierTab;
namespace espace_detail {
class EspaceHeader;
class PhotoStrip;
} // namespace espace_detail

// The page of one space: its header and photos, then the tabs "Infos",
// "Tarifs", "Équipements" and "Calendrier". Opened with the space's id and
// name; the name titles the page while it loads and when it cannot load.
class EspaceDetailScreen : public QWidget {
    Q_OBJECT
public:
    EspaceDetailScreen(QString id, QString nom, QWidget* parent = nullptr);

    QString id() const { return m_id; }
    // "loading", "error" or "data".
    QString bodyState() const;
    QTabWidget* tabs() const { return m_tabs; }
    espace_detail::PhotoStrip* photoStrip() const { return m_strip; }
    QPushButton* commandeTableButton() const { return m_menu; }
    // The space shown (empty before it loads).
    const EspaceRecord& espace() const { return m_espace; }

    void _refresh();
    // Adds photos from the picker, up to 12 on a listing and 5 on a management space.
    QCoro::Task<> _addPhoto();
    void _openPhoto(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show(const AsyncValue<EspaceRecord>& value);
    void _build(const EspaceRecord& espace);
    void _placeMenuButton();

    QString m_id;
    EspaceRecord m_espace;
    Binding<AsyncValue<EspaceRecord>> m_value;
    Binding<AsyncValue<FeatureMap>> m_features;
    AppBar* m_bar;
    QStackedWidget* m_body;
    QWidget* m_loading;
    ErrorView* m_error;
    QWidget* m_data;
    espace_detail::EspaceHeader* m_header;
    espace_detail::PhotoStrip* m_strip;
    QTabWidget* m_tabs;
    CalendrierTab* m_calendar = nullptr;
    QPushButton* m_menu;
    bool m_adding = false;
};
