# features_hostile_tst_typed_values_kept,
# features_hostile_tst_sign_out_write_in_flight,
# features_hostile_tst_restock_meets_till_sync,
# features_hostile_tst_option_copies_overlap,
# features_hostile_tst_option_copy_unread_catalogue,
# features_hostile_tst_sign_out_counts_viewed_writes,
# features_hostile_tst_restock_same_total_again,
# features_hostile_tst_split_sales_whole,
# features_hostile_tst_stored_address_kept,
# features_hostile_tst_gate_unseen_agent,
# features_hostile_tst_unseen_required_names and
# features_hostile_tst_file_names_apart
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
