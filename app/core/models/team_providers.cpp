/*
 * Supplies team data from two sources: the team list comes from the backend through EquipeApi,
 * while invitations and employee records are loaded through employee_model. Creating an invitation
 * asks the backend first, then publishes the invitation list as read again.
 */
#include "core/models/team_providers.h"

#include "core/api/api_client.h"

const FutureProvider<QList<EquipeMembre>> equipeProvider{[](Ref) -> QCoro::Task<QList<EquipeMembre>> {
                                                             EquipeApi api(apiClient());
                                                             co_return co_await api.lister();
                                                         },
                                                         {.autoDispose = true}};

QCoro::Task<QList<Invitation>> InvitationsNotifier::build() {
    co_return employee_model::loadInvitations();
}

QCoro::Task<Invitation> InvitationsNotifier::creer(QString nom, EmployeeRole role,
                                                   std::optional<QString> espaceId,
                                                   std::optional<QString> espaceNom,
                                                   std::optional<QString> telephone) {
    // Held in the coroutine frame so that the notifier outlives the suspensions below.
    const auto keep = keepAlive();
    // A failed first load throws here, before the backend is asked for a code.
    co_await future();
    // Named locals across the suspension: GCC 12 mishandles temporaries there.
    EquipeApi api(apiClient());
    // The telephone comes before the two espace values here but after them in the parameters; all
    // three have the same type, so a swap would still compile.
    EquipeApi::NouvelleInvitation demande{std::move(nom), role, std::move(telephone), std::move(espaceId),
                                          std::move(espaceNom)};
    const Invitation invitation = co_await api.creerInvitation(std::move(demande));
    setState(AsyncValue<QList<Invitation>>::fromData(employee_model::loadInvitations()));
    co_return invitation;
}

const AsyncNotifierProvider<InvitationsNotifier> invitationsProvider;

QCoro::Task<QList<Employee>> EmployeesNotifier::build() {
    co_return employee_model::loadEmployees();
}

const AsyncNotifierProvider<EmployeesNotifier> employeesProvider;
