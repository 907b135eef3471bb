/*
 * Turns failure texts into what the screen shows, by plain string edits.
 */
#include "ui/widgets/error_text.h"

#include <QRegularExpression>

QString cleanErrorText(const QString& errorText) {
    QString text = errorText;
    static const QString prefix = QStringLiteral("ApiException(");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0) {
        text.remove(at, prefix.size());
        // Only the parenthesis that closes the prefix goes, not one from another message.
        const qsizetype close = text.indexOf(QLatin1Char(')'), at);
        if (close >= 0)
            text.remove(close, 1);
    }
    // Anchored at the start, so digits inside the message stay. "409: Complet" becomes "Complet",
    // even when no prefix was found above.
    static const QRegularExpression status(QStringLiteral("^\\d+: "));
    text.remove(status);
    return text;
}

QString erreurMessage(const QString& errorText) {
    return QStringLiteral("Erreur : ") + errorText;
}
