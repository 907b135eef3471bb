#pragma once

#include "core/providers/provider_container.h"
#include "features/academie/academie_providers.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// One built-in how-to topic.
struct _Sujet {
    char32_t icon;
    QColor AppColorsData::*colour;
    QString title;
    QString intro;
    QString example;
    QStringList steps;
};

// The ten built-in topics, in their order.
QList<_Sujet> _sujets();

// A topic that opens in place: its intro, "COMMENT FAIRE", its numbered steps
// and its example. Object names: the head "entete", the body "contenu".
class _SujetTile : public QFrame {
    Q_OBJECT
public:
    explicit _SujetTile(_Sujet sujet, QWidget* parent = nullptr);

    bool isOpen() const;
    void toggle();

private:
    QWidget* m_body;
    class IconLabel* m_arrow;
};

// A remote guide's card: book icon, title, two lines of excerpt, chevron; a
// click opens the guide page.
class _GuideCard : public QFrame {
    Q_OBJECT
public:
    explicit _GuideCard(GuideSummary guide, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open();
    GuideSummary m_guide;
};

// The application's user guide: the remote guides when there are any, else
// the built-in topics. Object names: the header "entete", the content "contenu".
class AcademieScreen : public QWidget {
    Q_OBJECT
public:
    explicit AcademieScreen(QWidget* parent = nullptr);

    QList<_SujetTile*> topics() const { return findChildren<_SujetTile*>(); }
    QList<_GuideCard*> guides() const { return findChildren<_GuideCard*>(); }

private:
    void show(const AsyncValue<QList<GuideSummary>>& value);

    QVBoxLayout* m_content;
    bool m_showingGuides = false;
    bool m_built = false;
    Binding<AsyncValue<QList<GuideSummary>>> m_guides;
};
