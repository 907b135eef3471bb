#pragma once

#include "core/models/equipe_api.h"
#include "core/providers/provider.h"

// The team as the backend lists it (dropped when no screen watches it).
extern const FutureProvider<QList<EquipeMembre>> equipeProvider;

// The invitations created on this device, newest last.
class InvitationsNotifier : public AsyncNotifier<QList<Invitation>> {
public:
    QCoro::Task<QList<Invitation>> build() override;
    // Asks the backend for a code, stores the invitation and returns it.
    QCoro::Task<Invitation> creer(QString nom, EmployeeRole role,
                                  std::optional<QString> espaceId = std::nullopt,
                                  std::optional<QString> espaceNom = std::nullopt,
                                  std::optional<QString> telephone = std::nullopt);
};
extern const AsyncNotifierProvider<InvitationsNotifier> invitationsProvider;

// The employee records kept on the device (read only).
class EmployeesNotifier : public AsyncNotifier<QList<Employee>> {
public:
    QCoro::Task<QList<Employee>> build() override;
};
extern const AsyncNotifierProvider<EmployeesNotifier> employeesProvider;
