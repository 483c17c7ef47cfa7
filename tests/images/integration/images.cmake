# Whole-machine test programs: the sound integration cartridge and its
# 65C02 tone program (loaded at 0x1000 like the busy cartridge's).
zorv_6502_image(NAME tone_sound SOURCES ${IMAGE_DIR}/tone6502.s CONFIG ${IMAGE_DIR}/../busy/sound.cfg)
zorv_m68k_image(NAME integration_tone_cart SOURCES ${IMAGE_DIR}/tone.s SIZE 4096 IMAGES tone_sound)
