# The busy cartridge and its sound program, for the saved-state tests.
zorv_m68k_image(NAME state_busy_cart SOURCES ${IMAGE_DIR}/busy_cart.s SIZE 4096)
zorv_6502_image(NAME state_busy_sound SOURCES ${IMAGE_DIR}/busy_sound.s CONFIG ${IMAGE_DIR}/sound16k.cfg)
