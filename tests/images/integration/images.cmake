# Whole-machine test programs, each a cartridge with its 65C02 program
# (loaded at 0x1000 like the busy cartridge's): the sound integration
# cartridge with its tone program, and the sound-RAM exchange cartridge.
zorv_6502_image(NAME tone_sound SOURCES ${IMAGE_DIR}/tone6502.s CONFIG ${IMAGE_DIR}/../busy/sound.cfg)
zorv_m68k_image(NAME integration_tone_cart SOURCES ${IMAGE_DIR}/tone.s SIZE 4096 IMAGES tone_sound)
zorv_6502_image(NAME exchange_sound SOURCES ${IMAGE_DIR}/exchange6502.s CONFIG ${IMAGE_DIR}/../busy/sound.cfg)
zorv_m68k_image(NAME exchange_cart SOURCES ${IMAGE_DIR}/exchange.s SIZE 4096 IMAGES exchange_sound)
