#pragma once

#include <QJsonObject>

class FakeBackend;

// The digital menu's settings and figures for the two demo spaces ("esp-1",
// "esp-2"): analytics over 7, 30 and 90 days with busy hours and best sellers,
// reviews, the pickup, loyalty and showcase settings, and promo codes.
void seedMenuSettings(FakeBackend& backend);
// The figures of a period of `days` days, `scale` times the orders of the
// quietest space: what GET "/event/menu/analytics" answers for it.
QJsonObject demoMenuAnalytics(int days, int scale);
