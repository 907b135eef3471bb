# features_hostile_tst_typed_values_kept,
# features_hostile_tst_option_copy_unread_catalogue and
# features_hostile_tst_sign_out_counts_viewed_writes
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
