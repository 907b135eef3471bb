#pragma once

#include <QString>

// Sends a text through WhatsApp's click-to-chat link (to `phone` when given).
// Where WhatsApp cannot open, the text goes to the clipboard, to be pasted
// wherever the user sends it, and a snack says so, naming what was copied
// (`copied`: "le reçu", "le rapport"). True when WhatsApp opened.
bool sendByWhatsApp(const QString& text, const QString& copied, const QString& phone = {});
