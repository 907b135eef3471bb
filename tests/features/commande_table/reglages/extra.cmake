# features_commande_table_reglages_tst_demo_menu_figures reads the demo backend's menu figures.
target_sources(features_commande_table_reglages_tst_demo_menu_figures
               PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_menu_settings.cpp)
target_include_directories(features_commande_table_reglages_tst_demo_menu_figures
                           PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend)
