/*
 * Stateless text-only adapter, so callers can depend on the Clipboard interface.
 */
#pragma once

#include "platform/clipboard.h"

// The desktop's clipboard (QGuiApplication::clipboard()).
class SystemClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};
