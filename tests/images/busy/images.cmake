# The busy cartridge: every chip working in every frame (the benchmark's,
# soak and determinism tests' workload), with its 65C02 program.
zorv_6502_image(NAME busy_sound SOURCES ${IMAGE_DIR}/sound.s CONFIG ${IMAGE_DIR}/sound.cfg)
zorv_m68k_image(NAME busy_cart SOURCES ${IMAGE_DIR}/busy.s SIZE 8192 IMAGES busy_sound)
# The rest of a test BIOS set beside boot_bios: a sound-processor image
# (used for both 8 KiB halves) and the UMC6650 table.
zorv_6502_image(NAME bios_sound_idle SOURCES ${IMAGE_DIR}/idle.s)
zorv_m68k_image(NAME bios_umc6650 SOURCES ${IMAGE_DIR}/umc6650.s SIZE 16)
