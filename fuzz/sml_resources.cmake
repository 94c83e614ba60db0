# The dot-size resource and blob parsers, with the SML data and correction
# built from what they accept.
qr_fuzz_target(fuzz_sml_resources ${QR_ENGINE_SML_SOURCES})
