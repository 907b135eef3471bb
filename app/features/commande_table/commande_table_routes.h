#pragma once

// Registers the table-ordering pages: the kitchen display of a space.
namespace commande_table_routes {
void install();
}
