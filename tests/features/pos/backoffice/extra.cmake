# Programs of their own, so that they leave the batches as they are:
# features_pos_backoffice_tst_catalogue_concurrent_edits features_pos_backoffice_tst_pin_pad_keys
