/*
 * Connects three reads of the booking-link pages to BookingLinksApi. Each provider takes the
 * shared client from apiClientProvider when it runs, builds an api object in its coroutine frame
 * and awaits a single call. The api object holds only a reference to the client, so the client
 * must outlive the wait. An exception from the call leaves the coroutine uncaught, for the
 * provider to deal with.
 */
#include "features/reservations/online/booking_link_providers.h"

#include "core/api/api_client.h"
#include "core/session/session_providers.h"
#include "features/reservations/online/booking_links_api.h"

const FutureProvider<QList<QJsonObject>> bookingLinksProvider{[](Ref ref) -> QCoro::Task<QList<QJsonObject>> {
                                                                  BookingLinksApi api(
                                                                      *ref.read(apiClientProvider));
                                                                  co_return co_await api.links();
                                                              },
                                                              {.autoDispose = true}};

// Delivers the answer as one object, not as a list, because the "anomalies" count comes with the
// occupations.
const FutureProvider<QJsonObject> occupationsProvider{[](Ref ref) -> QCoro::Task<QJsonObject> {
                                                          BookingLinksApi api(*ref.read(apiClientProvider));
                                                          co_return co_await api.occupations();
                                                      },
                                                      {.autoDispose = true}};

const FutureProvider<QList<QJsonObject>> depositsProvider{[](Ref ref) -> QCoro::Task<QList<QJsonObject>> {
                                                              BookingLinksApi api(
                                                                  *ref.read(apiClientProvider));
                                                              co_return co_await api.deposits();
                                                          },
                                                          {.autoDispose = true}};
