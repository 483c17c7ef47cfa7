# The demo cartridge: a small playable scene in which the pads move sprites
# over scrolling tilemaps, buttons play sounds and the score lives in the
# SRAM; with its 65C02 program, which reads the pads.
zorv_6502_image(NAME demo_sound SOURCES ${IMAGE_DIR}/sound.s CONFIG ${IMAGE_DIR}/sound.cfg)
zorv_m68k_image(NAME demo_cart SOURCES ${IMAGE_DIR}/demo.s SIZE 16384 IMAGES demo_sound)
