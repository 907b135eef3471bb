# features_hostile_tst_typed_values_kept
# features_hostile_tst_stored_address_kept
# features_hostile_tst_gate_unseen_agent
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
