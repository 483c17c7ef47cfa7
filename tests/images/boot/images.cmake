# The smallest boot pair: a BIOS that hands over to a cartridge.
zorv_m68k_image(NAME boot_bios SOURCES ${IMAGE_DIR}/bios.s SIZE 4096)
zorv_m68k_image(NAME boot_cart SOURCES ${IMAGE_DIR}/cart.s SIZE 4096)
# An idle cartridge whose loop does not return to its entry.
zorv_m68k_image(NAME boot_idle_cart SOURCES ${IMAGE_DIR}/idle_cart.s SIZE 4096)
