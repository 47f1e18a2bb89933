// kestrik-cli convert IN OUT: reads a raster in any supported format and writes it in
// the format of OUT's extension, through the same load and save as the workstation.
#include <cstdio>

#include "cli/cli_command.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"

namespace kestrik::cli {

namespace {

int convertRaster(const std::vector<std::string>& args) {
    Args a(args);
    const auto pos = a.positionals();
    if (pos.size() != 2) {
        std::fprintf(stderr, "usage: kestrik-cli convert IN OUT\n");
        return 2;
    }
    ImageFormatCode in, out;
    if (!rasterFormatForPath(pos[0], in)) {
        std::fprintf(stderr, "%s: not a raster file name\n", pos[0].c_str());
        return 1;
    }
    if (!rasterFormatForPath(pos[1], out) || out == ImageFormatCode::Metafile) {
        std::fprintf(stderr, "%s: cannot write a raster with this extension\n", pos[1].c_str());
        return 1;
    }
    std::string error;
    RasterImage img;
    if (!loadImage(pos[0], in, img, error)) {
        std::fprintf(stderr, "%s: %s\n", pos[0].c_str(), error.c_str());
        return 1;
    }
    if (!saveImage(img, pos[1], out, error)) {
        std::fprintf(stderr, "%s: %s\n", pos[1].c_str(), error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("convert", "convert IN OUT",
                    "convert a raster sheet between BMP, TIFF, PNG, JPEG, GIF, PCX, TGA, WBMP, ICO", convertRaster);

}  // namespace kestrik::cli
