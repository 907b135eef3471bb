# The real keychain test again, inside a private D-Bus session with its own
# keyring (gnome-keyring).
add_test(NAME platform_keychain_private_session
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/private_keyring.sh
                 $<TARGET_FILE:platform_tst_keychain_credential_store>)
set_tests_properties(platform_keychain_private_session PROPERTIES ENVIRONMENT "${TAVIK_TEST_ENV}" TIMEOUT 120)

# Programs of their own, so that they leave the batches as they are:
# platform_tst_keychain_stash_leftovers

# The real keychain's lock, asked of the Secret Service.
if(TARGET Qt6::DBus)
    target_link_libraries(platform_tst_keychain_credential_store PRIVATE Qt6::DBus)
endif()
