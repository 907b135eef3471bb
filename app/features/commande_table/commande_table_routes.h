#pragma once

// Registers the table-ordering pages: the orders and the kitchen display of a space.
namespace commande_table_routes {
void install();
}
