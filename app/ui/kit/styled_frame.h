#pragma once

#include <QFrame>
#include <QMargins>
#include <QString>
#include <utility>

// A frame the application style sheet draws by one of its dynamic properties
// ("card", "infoCard", "reglagesCard"...), named for the tests, with its layout.
template <class Layout>
std::pair<QFrame*, Layout*> styledFrame(const QString& name, const char* look, QMargins margins, int spacing,
                                        QWidget* parent = nullptr) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty(look, true);
    auto* layout = new Layout(frame);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return {frame, layout};
}
