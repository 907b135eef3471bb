# features_commande_table_tables_tst_demo_menu_orders reads the demo backend's menu orders and tables.
target_sources(features_commande_table_tables_tst_demo_menu_orders
               PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_menu.cpp
                       ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_menu_catalogue.cpp
                       ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_menu_tables.cpp)
target_include_directories(features_commande_table_tables_tst_demo_menu_orders
                           PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend)
