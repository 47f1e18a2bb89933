/*
 * Static description of the program's menus, tool buttons, main tool bar and keyboard
 * accelerators. Each menu is a constexpr array of CommandEntry values (id, Chinese label, English
 * label, shortcut text) with kSep marking separators, and kMenus gives the menus' order. Tools
 * carry an id, a name and a hint. The front end reads everything through the span accessors, while
 * FindCommand and FindTool search the tables linearly by id. The ids are the numbers the command
 * registry uses, so what an entry does is whatever handler is registered under its id.
 */
#include "app/command_table.h"

#include <array>

namespace kestrik {

namespace {

// A default-constructed CommandEntry serves as the separator between groups in a menu.
constexpr CommandEntry kSep{};

// std::array deduces its size from the list, so adding an entry needs no count change; separators
// count as elements.
constexpr std::array kFile = {
    CommandEntry{33002, "打开影像和矢量文件", "Open Raster and Vector", "Ctrl+O"},
    CommandEntry{32824, "配置", "Config", ""},
    kSep,
    CommandEntry{32871, "影像保存为", "Raster save as", ""},
    CommandEntry{57603, "保存影像文件", "Save Raster", ""},
    CommandEntry{32948, "影像与矢量保存为", "Raster&Vector save as", ""},
    CommandEntry{32836, "影像与矢量叠加输出", "Output Overlay_ Vector_Raster", ""},
    kSep,
    CommandEntry{32842, "打开套合的矢量文件", "Open Matched Vector File", ""},
    CommandEntry{32981, "打开定位格网文件", "Open Located Grid File", ""},
    CommandEntry{32928, "叠加矢量文件", "Overlay Vector and Raster", ""},
    kSep,
    CommandEntry{32869, "当前矢量整理保存为", "Pack Vector", ""},
    CommandEntry{32932, "矢量保存为", "Vector save as", ""},
    CommandEntry{32803, "保存矢量文件", "Save Vector", ""},
    kSep,
    CommandEntry{57607, "打印", "Print", "Ctrl+P"},
    CommandEntry{57609, "打印预览", "Print Preview", ""},
    CommandEntry{57606, "打印设置", "Print Setup", ""},
    kSep,
    CommandEntry{57665, "退出", "Exit", ""},
};

// 32982 here is the layer transformation form that the attribute commands register.
constexpr std::array kLayer = {
    CommandEntry{32907, "显示/关闭层", "Control Layer", ""},
    CommandEntry{32933, "删除层", "Delete Layer", ""},
    CommandEntry{32935, "恢复层", "Restore Layer", ""},
    CommandEntry{32934, "改变层", "Change Layer", ""},
    kSep,
    CommandEntry{32956, "改变单一线的层号", "Change Layer of Single Lines", ""},
    CommandEntry{32959, "改变已有属性多边形的层号", "Change Layer of Attributed Polygons", ""},
    CommandEntry{32961, "改变无属性多边形的层号", "Change Layer of Unattributed Polygons", ""},
    CommandEntry{32960, "改变无属性矢量的层号", "Change Layer of Unattributed Vectors", ""},
    CommandEntry{32982, "变换属性", "Trans. Layer", ""},
};

constexpr std::array kVector = {
    CommandEntry{32775, "自动矢量化", "Auto Vectorizing", ""},
    CommandEntry{32827, "交互式矢量化", "Trance Line", ""},
    kSep,
    CommandEntry{32923, "输出MIF文件", "Export MIF", ""},
    CommandEntry{32776, "输出单精度E00文件", "Export E00 (single precision)", ""},
    CommandEntry{32946, "输出双精度E00文件", "Export E00 (double precision)", ""},
    CommandEntry{32780, "输出DXF文件", "Export DXF", ""},
    CommandEntry{32878, "输出dat文本(x,y)", "Export dat text x,y", ""},
    CommandEntry{32947, "输出检查点文本", "Export check-point text", ""},
    CommandEntry{32926, "输出界址点文件", "Export boundary-point file", ""},
    CommandEntry{32995, "输出测绘系统文件(szt)", "Export surveying-system file (szt)", ""},
    kSep,
    CommandEntry{32962, "Dxf --> Vec file", "Dxf --> Vec file", ""},
    CommandEntry{32974, "导入*.dat文件", "Import *.dat file", ""},
    kSep,
    CommandEntry{32839, "删除内存所有矢量图形", "Delete Current Vector", ""},
    CommandEntry{32840, "删除矢量文件", "Delete Vector File", ""},
    CommandEntry{32870, "当前矢量和细化影像依附到", "Current Vector attach to", ""},
    kSep,
    CommandEntry{32863, "选择检查点", "Select Check Point", ""},
    CommandEntry{32864, "中误差", "Middle error", ""},
    kSep,
    CommandEntry{32936, "定义裁剪框", "Define Clip Rectangle", ""},
    CommandEntry{32937, "矢量延伸", "Vector Extend", ""},
    CommandEntry{32938, "矢量裁剪", "Clip Vector", ""},
    kSep,
    CommandEntry{32943, "叠加矢量文件(右图)", "Load second vector file(right map)", ""},
    CommandEntry{32944, "叠加矢量文件(下图)", "Load second vector file(down map)", ""},
    CommandEntry{32945, "接边线的属性要求", "Define join attribute", ""},
    CommandEntry{33018, "图幅接边: 接边参数", "Edge Matching: Options", ""},
    CommandEntry{32940, "矢量自动接边", "Auto vector join", ""},
    CommandEntry{32941, "保存主矢量文件", "Save main vector file", ""},
    CommandEntry{32942, "保存从矢量文件", "Save second vector file", ""},
};

// The binarization block uses the ids of the cmd constants in binarize_commands.h. Their handlers
// need an open raster, except the sample-file, weight, training and clear entries.
constexpr std::array kRaster = {
    CommandEntry{32909, "影像旋转90度", "Rotate 90", ""},
    CommandEntry{33033, "影像旋转180度", "Rotate 180", ""},
    CommandEntry{33034, "影像旋转270度", "Rotate 270", ""},
    CommandEntry{32997, "影像任意角旋转", "Rotate by Angle", ""},
    CommandEntry{32837, "影像左右镜像", "Mirror", ""},
    CommandEntry{33032, "影像上下镜像", "Flip", ""},
    kSep,
    CommandEntry{33023, "膨胀", "Dilate", ""},
    CommandEntry{33024, "腐蚀", "Erode", ""},
    CommandEntry{33025, "中值滤波", "Median", ""},
    CommandEntry{33026, "锐化", "Sharpen", ""},
    CommandEntry{33027, "对比度", "Contrast", ""},
    CommandEntry{33028, "增亮", "Brighten", ""},
    CommandEntry{33029, "变暗", "Darken", ""},
    CommandEntry{33030, "平滑", "Smooth", ""},
    kSep,
    CommandEntry{32807, "影像反色", "Decolor Raster", ""},
    CommandEntry{32810, "细化", "Thin", ""},
    CommandEntry{33021, "边缘检测", "Edge Detection", ""},
    CommandEntry{33031, "重采样", "Resample", ""},
    CommandEntry{32848, "灰度归一化", "Grey Normalisation", ""},
    CommandEntry{33020, "批处理取真彩色RGB值", "Get RGB", ""},
    kSep,
    CommandEntry{33040, "转换为8位影像", "Convert to 8 Bits", ""},
    CommandEntry{32992, "选择采样点(彩图分层)", "Select Sample Points (Colour Map)", ""},
    CommandEntry{32980, "导出训练样本(采样点)文件", "Export Sample File", ""},
    CommandEntry{32986, "导入训练样本(采样点)文件", "Import Sample File", ""},
    CommandEntry{32990, "清除所有采样点", "Clear resample point(Color map)", ""},
    CommandEntry{32991, "清除最后一个采样点", "Clear Last Sample Point", ""},
    CommandEntry{32889, "空间聚类二值化（彩图分层）", "Binary(Color map)", ""},
    CommandEntry{32988, "训练权值", "Train Weights", ""},
    CommandEntry{32987, "神经元二值化", "Neural Binarization", ""},
    CommandEntry{32989, "导出已训练好的权值文件", "Export Weight File", ""},
    CommandEntry{32984, "导入已训练好的权值文件", "Import Weight File", ""},
    CommandEntry{32985, "空间聚类+神经元 二值化", "Clustering + Neural Binarization", ""},
    CommandEntry{32993, "二值化灰度影像", "Binarize Gray Raster", ""},
    CommandEntry{33041, "自动二值化(局部阈值)", "Automatic Binarization (Local Threshold)", ""},
    CommandEntry{32891, "保存二值化结果", "Save binary file", ""},
    kSep,
    CommandEntry{32919, "二值影像填空洞", "Fill hole in binary map", ""},
    CommandEntry{32918, "二值影像去污点", "Delete spot in binary map", ""},
    CommandEntry{32977, "细化影像去背景", "Delete background of Binary_map", ""},
    kSep,
    CommandEntry{33043, "选择镶嵌控制点", "Select Mosaic Control Points", ""},
    CommandEntry{32881, "影像拼接", "Mosaic", ""},
    CommandEntry{32882, "影像裁剪", "Crop", ""},
};

constexpr std::array kLocate = {
    CommandEntry{33003, "54/80坐标图号定点", "Locate by Sheet Number", ""},
    CommandEntry{33019, "绘制梯形图廓线", "Draw Sheet Frame", ""},
    kSep,
    CommandEntry{32773, "图幅定点", "Locate", ""},
    CommandEntry{32774, "多点坐标变换", "Trans. Coordinate", ""},
    CommandEntry{32800, "清除定点", "Clear Locating Point", ""},
    CommandEntry{32801, "设比例尺", "Set Scale", ""},
};

// The symbolized and plain display entries both carry the label F7. Shortcut text is only a label;
// key bindings come from kAccelerators, which has no F7 entry.
constexpr std::array kDisplay = {
    CommandEntry{32795, "1:1显示", "1:1", "End"},
    CommandEntry{32796, "全图显示", "Whole Sheet", "Home"},
    CommandEntry{32797, "放大", "Zoom In", "PgDown"},
    CommandEntry{32798, "缩小", "Zoom Out", "PgUp"},
    kSep,
    CommandEntry{32812, "显示影像", "Show Raster", ""},
    CommandEntry{32813, "关闭影像", "Hide Raster", ""},
    CommandEntry{32814, "显示矢量", "Show Vectors", ""},
    CommandEntry{32815, "关闭矢量", "Hide Vectors", ""},
    CommandEntry{32845, "符号化显示矢量", "Symbolized Display", "F7"},
    CommandEntry{32846, "线划显示矢量", "Plain Display", "F7"},
    CommandEntry{32929, "显示点高程和端点", "Show Elevations and End Points", ""},
    CommandEntry{32930, "关闭点高程和端点", "Hide Elevations and End Points", ""},
    CommandEntry{32954, "显示单一线", "Show Single Line", ""},
    kSep,
    CommandEntry{32922, "重画", "Redraw", "F1"},
    CommandEntry{32952, "动态显示线高程", "Show Contour in moving", ""},
    CommandEntry{33017, "显示属性和层工具条", "Attribute and Layer Bar", ""},
};

constexpr std::array kPostprocess = {
    CommandEntry{33001, "删除字符", "Delete Characters", ""},
    CommandEntry{32772, "删除短线", "Delete short_line", ""},
    CommandEntry{32781, "连接断线", "Connect break_line", ""},
    CommandEntry{32983, "连接零距离断线", "Connect break_line of zero dist. ", ""},
    CommandEntry{32953, "直线化", "Straight line", ""},
    CommandEntry{32957, "合并端点", "Join EndPoint", ""},
    kSep,
    CommandEntry{32958, "产生叠压点", "Create overlay point", ""},
    CommandEntry{32955, "构建多边形", "Construct polygon", ""},
    CommandEntry{32998, "产生交叉点上的界址点", "Boundary points at crossings", ""},
    CommandEntry{32999, "产生折线上的界址点", "Boundary points on polylines", ""},
};

// 32879 (map type) is the only entry in any menu that sets the fifth field of CommandEntry.
constexpr std::array kAttribute = {
    CommandEntry{32802, "开始检查线高程值", "Start check line contour", ""},
    CommandEntry{32808, "继续检查线高程值", "Continue check line contour", "F2"},
    CommandEntry{32950, "开始检查点线高程矛盾", "Start check point_line contour", ""},
    CommandEntry{32951, "继续检查点线高程矛盾", "Continue check point_line contour", "F8"},
    CommandEntry{33120, "图幅质量报告", "Sheet quality report", ""},
    kSep,
    CommandEntry{32949, "设置高程颜色和属性", "Set Contour and Color ", ""},
    CommandEntry{32847, "颜色属性", "Colour Attribute", "F5"},
    CommandEntry{32853, "线型和线宽", "Line Type and Width", ""},
    CommandEntry{32879, "地图类型", "Map Type", "", true},
};

// Undo and redo can also be reached through kAccelerators with Ctrl+Z, Alt+Backspace and Ctrl+Y.
constexpr std::array kEdit = {
    CommandEntry{57643, "撤消", "Undo", "Ctrl+Z"},
    CommandEntry{57644, "重做", "Redo", "Ctrl+Y"},
};

// The text form, registered under 32831 by the attribute commands.
constexpr std::array kText = {
    CommandEntry{32831, "文字", "Text", "F9"},
};

// F11 and F12 are only labels here; kAccelerators binds neither.
constexpr std::array kRegistration = {
    CommandEntry{32849, "选择套合控制点", "Select Join Point", ""},
    CommandEntry{32872, "控制点恢复", "Restore Control Points", ""},
    CommandEntry{32838, "配准参数求解", "Solve Registration Parameters", ""},
    CommandEntry{32851, "粗差检测", "Gross-Error Detection", ""},
    kSep,
    CommandEntry{32859, "选择影像检查点", "Image Check Points", "F11"},
    CommandEntry{32860, "选择地形图检查点", "Map Check Points", "F12"},
    CommandEntry{32861, "套合中误差", "Registration RMS Error", ""},
    CommandEntry{32862, "清除检查点", "Clear Check Points", ""},
    CommandEntry{32875, "显示检查点", "Show Check Points", ""},
};

// The order in this array, not the order of the definitions above, is the sequence MenuTable
// returns; Edit comes second although its array is defined later.
constexpr std::array kMenus = {
    MenuDefinition{"文件", "File", kFile},
    MenuDefinition{"编辑", "Edit", kEdit},
    MenuDefinition{"层", "Layer", kLayer},
    MenuDefinition{"矢量", "Vector", kVector},
    MenuDefinition{"影像", "Raster", kRaster},
    MenuDefinition{"定位", "Locate", kLocate},
    MenuDefinition{"显示", "Display", kDisplay},
    MenuDefinition{"后处理", "Post-processing", kPostprocess},
    MenuDefinition{"属性", "Attribute", kAttribute},
    MenuDefinition{"文字", "Text", kText},
    MenuDefinition{"配准", "Registration", kRegistration},
};

// Tool ids form a list separate from the menu entries. 32793 and 32927 share the name 点属性 and
// differ only in their hints.
constexpr std::array kTools = {
    ToolDefinition{32968, "放大缩小", "左键放大,右键缩小"},
    ToolDefinition{32965, "移动图纸", "移动图纸"},
    ToolDefinition{32823, "选定范围", "选定范围"},
    ToolDefinition{32782, "定位", "定位"},
    ToolDefinition{32792, "矢量删除", "矢量删除或恢复: 左键对线, 右键对点"},
    ToolDefinition{32793, "点属性", "点属性:左键赋属性,右键赋当前属性"},
    ToolDefinition{32794, "矢量属性", "矢量属性:左键赋属性,右键赋当前属性"},
    ToolDefinition{32927, "点属性", "点属性:左键捕捉赋属性,右键赋属性"},
    ToolDefinition{32788, "交互跟踪", "左键跟踪曲线(交叉处停),  右键画线"},
    ToolDefinition{32898, "惯性跟踪", "左键曲线跟踪(交叉处不停, 沿惯性跟踪), 右键画线"},
    ToolDefinition{33013, "虚线跟踪", "左键跟踪虚线,右键画线"},
    ToolDefinition{33014, "点线跟踪", "左键跟踪点线,右键画线"},
    ToolDefinition{33015, "直线跟踪", "左键跟踪直线, 右键画线"},
    ToolDefinition{32877, "添加线段", "添加线段"},
    ToolDefinition{32790, "矢量笔", "左键画线,右键连点"},
    ToolDefinition{32789, "矢量擦子", "矢量擦子:左键擦矢量,右键拖矩形擦矢量"},
    ToolDefinition{32804, "栅格擦子", "栅格擦子:左键擦栅格,右键拖矩形擦栅格"},
    ToolDefinition{32805, "栅格笔", "栅格笔:栅格画线"},
    ToolDefinition{32786, "选定方向", "左键查看方向,右键改变方向"},
    ToolDefinition{32806, "选定角度", "选定角度"},
    ToolDefinition{32830, "输入文字", " 左键输入文字或定角度, 右键定字高"},
    ToolDefinition{32970, "编辑文字", "编辑文字"},
    ToolDefinition{32835, "选定对象", "选定对象, 拖动对象, Delete键删除对象，i键复制对象，"},
    ToolDefinition{32897, "矩形", "左键画矩形"},
    ToolDefinition{32931, "圆", "左键画圆,右键赋属性"},
    ToolDefinition{32967, "弧", "左键画弧,右键赋属性"},
    ToolDefinition{32964, "点符号方向", "改变点符号方向"},
    ToolDefinition{32905, "多边形跟踪", "左键多边形跟踪, 右键多边形赋值"},
    ToolDefinition{32914, "整理交点", "左键先删后整理交点, 右键整理交点"},
    ToolDefinition{33004, "整理直线交点", "整理直线交点: 左键是交点,  右键用直线求交点"},
    ToolDefinition{32924, "合并矢量", "合并矢量: 左键跟踪矢量线, 右键画线"},
    ToolDefinition{33012, "连接两线段", " 左键选第一线段, 右键选第二线段"},
    ToolDefinition{32791, "延伸到边界", " 左键选边界线, 右键选延伸线"},
    ToolDefinition{33006, "在边界处截断", " 左键选边界线, 右键选截断线"},
    ToolDefinition{33007, "删除线段", " 左键选待删除的线段, 右键确认"},
    ToolDefinition{33009, "插入顶点", " 左键选线段, 右键选待查入的点"},
    ToolDefinition{33011, "移动顶点", " 左键选线, 右键拖动待移动的顶点"},
    ToolDefinition{33016, "删除线上顶点", " 左键选线上待删除的点, 右键确认删除"},
    ToolDefinition{32969, "颜色采样", "左键采目标颜色,右键采背景(非目标)颜色"},
};

// Main tool bar ids in button order. 0 marks a gap between groups, and FindCommand returns null
// for it; every other id here has a menu entry.
constexpr std::array kMainBar = {33002, 32803, 0,     32797, 32798, 32795, 32796, 32922, 0,
                                 32812, 32813, 32814, 32815, 32845, 0,     32907, 32775};

// Key bindings, independent of the shortcut labels: Ctrl+Z and Alt+Backspace both give undo.
// 57634, 57635, 57637, 57680 and 57681 have no menu entry, so FindCommand returns null for them.
constexpr std::array kAccelerators = {
    Accelerator{"Ctrl+O", 33002},    Accelerator{"Ctrl+Z", 57643},    Accelerator{"Alt+Backspace", 57643},
    Accelerator{"Ctrl+X", 57635},    Accelerator{"Shift+Del", 57635}, Accelerator{"Ctrl+Ins", 57634},
    Accelerator{"Shift+Ins", 57637}, Accelerator{"F5", 32847},        Accelerator{"F6", 57680},
    Accelerator{"Shift+F6", 57681}, Accelerator{"Ctrl+Y", 57644},
};

}  // namespace

// The spans view static constexpr arrays, so the spans and the pointers returned by FindCommand
// and FindTool stay valid for the whole program.
std::span<const MenuDefinition> MenuTable() { return kMenus; }
std::span<const ToolDefinition> ToolTable() { return kTools; }
std::span<const int> MainToolBar() { return kMainBar; }
std::span<const Accelerator> AcceleratorTable() { return kAccelerators; }

// Id 0 is refused at once, which covers the tool bar gaps. Otherwise the menus are searched in
// kMenus order and the first entry with the id is returned.
const CommandEntry* FindCommand(int id) {
    if (id == 0) return nullptr;
    for (const MenuDefinition& m : kMenus)
        for (const CommandEntry& c : m.commands)
            if (c.id == id) return &c;
    return nullptr;
}

// Linear search of the tool list only; returns null for any id not listed there, including ids
// that appear only in a menu.
const ToolDefinition* FindTool(int id) {
    for (const ToolDefinition& t : kTools)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace kestrik
