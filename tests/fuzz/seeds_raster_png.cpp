// Writes seed PNG files made by our own encoder into the directory given.
#include "seeds_raster_images.h"

int main(int argc, char** argv) { return kestrik::fuzz::writeSeeds(argc, argv, kestrik::ImageFormatCode::Png, "png"); }
