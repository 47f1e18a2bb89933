// The binarization and binary clean-up commands of the raster menu, and the hooks of
// the tools that belong to them (colour sampling, the delete-spot rectangle, the raster
// eraser and pen).
//
// Binarization works on an 8-bit raster; on a 24- or 4-bit raster the commands and the
// sampling tool offer "转换为8位影像" first instead of refusing. The result is a plane of
// its own, painted red over the raster until "Save binary file" writes it; the raster
// itself is never changed by a binarization.
#pragma once

#include <optional>
#include <vector>

#include "raster/binarize_network.h"
#include "raster/sample_list.h"
#include "view/binarize_overlay.h"

namespace kestrik {

class CommandRegistry;
class ToolSet;
struct CommandHost;

namespace cmd {
inline constexpr int kSampleTool = 32992;         // 选择采样点(彩图分层)
inline constexpr int kExportSamples = 32980;      // 导出训练样本(采样点)文件
inline constexpr int kImportSamples = 32986;      // 导入训练样本(采样点)文件
inline constexpr int kClearSamples = 32990;       // 清除所有采样点
inline constexpr int kClearLastSample = 32991;    // 清除最后一个采样点
inline constexpr int kClusterBinarize = 32889;    // 空间聚类二值化（彩图分层）, method 0
inline constexpr int kTrainNetwork = 32988;       // 训练权值
inline constexpr int kNeuralBinarize = 32987;     // 神经元二值化, method 1
inline constexpr int kExportWeights = 32989;      // 导出已训练好的权值文件
inline constexpr int kImportWeights = 32984;      // 导入已训练好的权值文件
inline constexpr int kCombinedBinarize = 32985;   // 空间聚类+神经元 二值化, method 2
inline constexpr int kGrayBinarize = 32993;       // 二值化灰度影像, method 3
inline constexpr int kSaveBinaryResult = 32891;   // 保存二值化结果
inline constexpr int kFillHoles = 32919;          // 二值影像填空洞
inline constexpr int kDeleteSpots = 32918;        // 二值影像去污点
inline constexpr int kDeleteBackground = 32977;   // 细化影像去背景
inline constexpr int kConvertTo8Bit = 33040;      // 转换为8位影像
inline constexpr int kAutoBinarize = 33041;       // 自动二值化(局部阈值)
}  // namespace cmd

// The prompts of the automatic binarization.
inline constexpr const char* kAutoWindowPrompt = "局部窗口(像素,3-4001):";
inline constexpr const char* kAutoKPrompt = "灵敏度k(0-1):";

// What lives for the whole session: the samples (with the sheet pixel each was clicked
// at, for drawing; imported colour samples have none) and the network once created.
struct BinarizeSession {
    SampleList samples;
    std::vector<SamplePoint> points;  // parallel to the samples; x < 0 when not known
    std::optional<BinarizeNetwork> network;
    void clear() {
        samples.clear();
        points.clear();
    }
};
BinarizeSession& TheBinarizeSession();

void AddBinarizeCommands(CommandRegistry& registry);
// Installs the hooks of the sampling tool, the delete-spot rectangle and the raster
// eraser and pen (called from AddAppTools).
void InstallBinarizeTools(ToolSet& tools, CommandHost& host);

}  // namespace kestrik
