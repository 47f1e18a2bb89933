// The commands of the raster menu that work on the open raster as a whole (turns,
// mirrors, filters, inversion, thinning, resampling, cropping, grey normalisation)
// and the two raster saves of the file menu.
//
// Each does nothing without a raster. A command that changes the raster's size stores
// the new size in the vector file header and has the view reset its scroll range;
// every command that changes pixels has the view drop its reduced copies.
#pragma once

namespace kestrik {

class CommandRegistry;

namespace cmd {
inline constexpr int kRasterSaveAs = 32871;
inline constexpr int kSaveRaster = 57603;
inline constexpr int kRotate90 = 32909;   // a quarter turn clockwise
inline constexpr int kRotate180 = 33033;  // a half turn
inline constexpr int kRotate270 = 33034;  // three quarter turns clockwise: one anticlockwise
inline constexpr int kRotateByAngle = 32997;
inline constexpr int kMirror = 32837;  // left-right
inline constexpr int kFlip = 33032;    // top-bottom
inline constexpr int kDilate = 33023;
inline constexpr int kErode = 33024;
inline constexpr int kMedian = 33025;
inline constexpr int kSharpen = 33026;
inline constexpr int kContrast = 33027;
inline constexpr int kBrighten = 33028;
inline constexpr int kDarken = 33029;
inline constexpr int kSmooth = 33030;
inline constexpr int kInvert = 32807;
inline constexpr int kThin = 32810;
inline constexpr int kEdgeDetect = 33021;
inline constexpr int kResample = 33031;
inline constexpr int kGreyNormalise = 32848;
inline constexpr int kCrop = 32882;
}  // namespace cmd

// The prompts of the commands that ask for a value.
inline constexpr const char* kResamplePrompt = "拉伸因子：";
inline constexpr const char* kRotateAnglePrompt = "顺时针旋转角(0-360):";

void AddRasterCommands(CommandRegistry& registry);

}  // namespace kestrik
