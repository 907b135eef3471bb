# features_hostile_tst_typed_values_kept and
# features_hostile_tst_option_copy_unread_catalogue
# are programs of their own, so that adding them leaves the other programs'
# batches as they were.
