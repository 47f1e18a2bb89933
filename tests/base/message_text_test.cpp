#include "base/message_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace kestrik {
namespace {

// The whole table: 145 pairs, one per use.
TEST(MessageTextTest, TableIsCompleteAndInIdOrder) {
    EXPECT_EQ(kMessageCount, 145u);
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (std::size_t i = 0; i < kMessageCount; ++i) {
        const MessagePair& p = MessagePairOf(static_cast<MessageId>(i));
        EXPECT_EQ(static_cast<std::size_t>(p.id), i);
        EXPECT_FALSE(p.english.empty()) << i;
        EXPECT_FALSE(p.chinese.empty()) << i;
        // No pair is defined twice; uses that share both texts would need no own id.
        EXPECT_TRUE(seen.insert({p.english, p.chinese}).second) << p.english;
    }
}

TEST(MessageTextTest, ChineseIsShownByDefault) {
    ASSERT_EQ(MessageLanguage(), Language::Chinese);
    EXPECT_EQ(MessageText(MessageId::InputValueError), "输入值错!");
    EXPECT_EQ(MessageText(MessageId::InputValueError, Language::English), "Input value error.");
}

TEST(MessageTextTest, SameEnglishTextBelongsToDifferentPairs) {
    struct Case {
        MessageId id;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        // The open command: a failed raster load, and a vector file that does not open.
        {MessageId::LoadRasterError, "Load raster error.", "打开影像文件错!"},
        {MessageId::LoadRasterErrorVectorFile, "Load raster error.", "打开文件错!"},
        // Differ by a leading blank only.
        {MessageId::NoLocatingAt, "(%d, %d) No locating.", "(%d, %d) 没有定点!"},
        {MessageId::NoLocatingAtIndented, "(%d, %d) No locating.", " (%d, %d) 没有定点!"},
        // Traditional 內 in one, simplified 内 in another, an English "Chinese" member.
        {MessageId::NoMemoryTraditional, "No memory.", "內存不够!"},
        {MessageId::NoMemoryLower, "No memory.", "内存不够!"},
        {MessageId::NoMemory, "No Memory.", "内存不够!"},
        {MessageId::NoMemorySecondRaster, "No memory.", "Can't load second raster file!"},
        {MessageId::NoMemoryAllocation, "No memory.", "內存分配错!\n\n內存错!"},
        // Comma or none after the right-button clause.
        {MessageId::ClickMouseLeftButtonSelectObject, "Click mouse left button, select object.",
         "按鼠标左键选择待提取的颜色,\n按鼠标右键,选择背景色。"},
        {MessageId::ClickMouseLeftButtonSelectObjectNoComma, "Click mouse left button, select object.",
         "按鼠标左键选择待提取的颜色,\n按鼠标右键选择背景色。"},
        // Trailing blanks are part of the texts.
        {MessageId::ControlPointFewerThan4, "Control point < 4 ", "影像控制点太少!\n\n控制点数不能少于 4"},
        {MessageId::DrgPointNoRepeat, "DRG PointNo repeat.", "DRG图 点号重复: "},
        {MessageId::SaveThinFile, "Save thin file?", "保存细化影像(*.thn) ? "},
        {MessageId::LayerNameS8HG, "Layer %d  Name=%8s H=%g", "当前层=%d  名=%s H=%g"},
        {MessageId::Selected, "Selected", "unselect"},
        {MessageId::NoSymbolNameFile, "No symbol.name file.", "不能打开符号名文件(Symbol.name)!"},
        {MessageId::NoSymbolLibFile, "No Symbol.lib file.", "不能打开Symbol.lib文件!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageText(c.id, Language::English), c.english);
        EXPECT_EQ(MessageText(c.id, Language::Chinese), c.chinese);
    }
}

TEST(MessageTextTest, EnglishSettingSelectsTheEnglishMember) {
    SetMessageLanguage(Language::English);
    std::string shown(MessageText(MessageId::VectorSaveAsTidied));
    SetMessageLanguage(Language::Chinese);
    EXPECT_EQ(shown, "Vector save as:");
    EXPECT_EQ(MessageText(MessageId::VectorSaveAsTidied), "当前矢量整理保存为:");
}

}  // namespace
}  // namespace kestrik
