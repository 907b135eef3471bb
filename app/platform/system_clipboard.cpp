/*
 * Forwards both calls to Qt's application-wide clipboard, looked up on each call, keeping no copy.
 */
#include "platform/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}
