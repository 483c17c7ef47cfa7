# BIOS and cartridge variants for the machine session's boot, fault and
# interrupt tests.
zorv_m68k_image(NAME session_bios_low_only SOURCES ${IMAGE_DIR}/bios_low_only.s SIZE 4096)
zorv_m68k_image(NAME session_bios_no_cart_read SOURCES ${IMAGE_DIR}/bios_no_cart_read.s SIZE 4096)
zorv_m68k_image(NAME session_cart_dma_fault SOURCES ${IMAGE_DIR}/cart_dma_fault.s SIZE 4096)
zorv_m68k_image(NAME session_cart_interrupts SOURCES ${IMAGE_DIR}/cart_interrupts.s SIZE 4096)
zorv_m68k_image(NAME session_cart_halt SOURCES ${IMAGE_DIR}/cart_halt.s SIZE 4096)
zorv_m68k_image(NAME session_cart_timer SOURCES ${IMAGE_DIR}/cart_timer.s SIZE 4096)
