# The RHV2 object decoder (and, for reference, its coder).
qr_fuzz_target(fuzz_rhv2_decoder ${QR_ESCP3_RHV2_SOURCES})
