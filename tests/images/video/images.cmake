# The golden-frame cartridge: every layer, sprites through sprite DMA,
# rotation/zoom and a mid-frame change through a line request.
zorv_m68k_image(NAME video_golden_cart SOURCES ${IMAGE_DIR}/golden.s SIZE 8192)
