#include "core/models/team_providers.h"

#include "core/api/api_client.h"

const FutureProvider<QList<EquipeMembre>> equipeProvider{
    [](Ref) -> QCoro::Task<QList<EquipeMembre>> { co_return co_await EquipeApi(apiClient()).lister(); },
    {.autoDispose = true}};

const Provider<std::shared_ptr<EquipeApi>> equipeApiProvider{
    [](Ref) { return std::make_shared<EquipeApi>(apiClient()); }};

QCoro::Task<QList<Invitation>> InvitationsNotifier::build() {
    co_return employee_model::loadInvitations();
}

QCoro::Task<Invitation> InvitationsNotifier::creer(QString nom, EmployeeRole role,
                                                   std::optional<QString> espaceId,
                                                   std::optional<QString> espaceNom,
                                                   std::optional<QString> telephone) {
    const auto keep = keepAlive();
    co_await future();
    const Invitation invitation = co_await EquipeApi(apiClient())
                                      .creerInvitation({std::move(nom), role, std::move(telephone),
                                                        std::move(espaceId), std::move(espaceNom)});
    setState(AsyncValue<QList<Invitation>>::fromData(employee_model::loadInvitations()));
    co_return invitation;
}

const AsyncNotifierProvider<InvitationsNotifier> invitationsProvider;

QCoro::Task<QList<Employee>> EmployeesNotifier::build() {
    co_return employee_model::loadEmployees();
}

const AsyncNotifierProvider<EmployeesNotifier> employeesProvider;
