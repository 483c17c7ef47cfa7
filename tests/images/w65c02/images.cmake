# 65C02 programs for the core's own trace and save-state tests.
zorv_6502_image(NAME w65c02_mixed SOURCES ${IMAGE_DIR}/mixed.s)
