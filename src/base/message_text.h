// The operator's texts. Every message, prompt and status text exists as a pair, English
// and Simplified Chinese; one process-wide language setting picks the member shown, and
// it stays on Chinese unless a front end switches it. Pairs are defined per use: the
// same English text can belong to several pairs whose Chinese members differ (even by a
// leading blank), so each use has its own id and callers never look texts up by their
// English wording.
//
// Texts are UTF-8; "\n" inside a text is a line break of the message box.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrik {

enum class Language { Chinese, English };

// One id per use of a pair, named after its English member; a suffix tells apart the
// uses that share an English text.
enum class MessageId {
    LinesBeAssignedContour,
    NoLocatingAt,
    NoLocatingAtIndented,
    CantJoin16ColorRaster,
    CantJoin16ColorRasterLayout,
    ChangeArcAttr,
    ChangeCircleAttr,
    ChangePolygonAttr,
    ChanggingDotAttr,
    ChanggingLineAttr,
    CheckPointNumberError,
    ClickMouseLeftButtonSelectObject,
    ClickMouseLeftButtonSelectObjectNoComma,
    CodeElevation,
    CodeElevationValue,
    ContourDistIsZero,
    ContourDistM,
    ContourIsDifferent,
    ControlPointFewerThan4,
    ControlPointError,
    DefaultType,
    DefineLineAttr,
    DeleteLayer,
    DeleteVectorFile,
    DragLeftButtonSelectSpotRegion,
    DrgPointNoRepeat,
    DrgShouldHasControlPoints,
    DxPixel,
    DxfFileError,
    DyPixel,
    ExtendDist,
    Extend,
    FileNameError,
    FileNameErrorLower,
    FinishCheckContour,
    FinishCheck,
    GridFileError,
    HaveSecondContourDist,
    HaveSecondContourDistNoDot,
    HoleSize,
    InputValueError,
    LayerNameS10,
    LayerNameS10HG,
    LayerNameS8,
    LayerNameS8HG,
    LayerNameS,
    LayerNameSShort,
    LayerNameSHG,
    LayerNoError,
    LayerNoErrorLower,
    LayerNoErrorRange,
    LayerNoIsDifferent,
    Length,
    LineType,
    LoadFileError,
    LoadRasterErrorVectorFile,
    LoadRasterError,
    LoadSecondRasterError,
    LoadSecondRasterLocateFileError,
    LoadThinFileError,
    LocateFirst,
    MainVectorFile,
    MapIsNotLocated,
    MatchedVectorFile,
    MaxOffsetPixel,
    MaxScopePixel,
    MustBe256IndexMap,
    MustBe256OrBinaryRaster,
    MustBeBinaryMap,
    MustBeBinaryRaster,
    NoImagePointN,
    NoCheckPoint,
    NoFramePoint,
    NoFramePointFile,
    NoGridFile,
    NoLocateExit,
    NoMemory,
    NoMemoryTraditional,
    NoMemorySecondRaster,
    NoMemoryAllocation,
    NoMemoryJoinRaster,
    NoMemoryLower,
    NoParameterFile,
    NoRasterFile,
    NoRaster,
    NoSymbolLibFile,
    NoSymbolNameFile,
    OpenFileErrorCannotOpen,
    OpenFileError,
    OpenRasterFileError,
    OpenSecondFileError,
    OpenSecondVectorError,
    OpenSecondVectorFileError,
    OpenThinFileError,
    OpenVectorFileError,
    PleaseLocateFirst,
    PleaseLocatingFirst,
    PleaseLocation,
    PleasePostCrossFirst,
    PostCrossError,
    RasterControlPointsFewerThan4,
    RedDotBeBinaryResult,
    ReSelectLineAgain,
    RestoreLayer,
    SameLineIsAssignedDifferentContour,
    SaveControlPointFile,
    SaveE00FileError,
    SaveFileError,
    SaveIt,
    SaveMifFileError,
    SaveRasterError,
    SaveThinFile,
    SaveVectorFile,
    SaveVectorTrans,
    SaveVector,
    SecondContourDist,
    SecondContourDistNoDot,
    SecondFileIsNotRightMap,
    SecondFileIsNotDownMap,
    SecondVectorFileNameError,
    SecondVectorFileDownMap,
    SecondVectorFileRightMap,
    SecondVectorFile,
    SecondVectorNoLocated,
    SelectLineAgain,
    Selected,
    SelfDefine,
    ShouldBeBinaryRaster,
    ShouldBeBinaryRasterLower,
    ShouldBeGrayOr256IndexRaster,
    ShouldBeGrayRasterOnly,
    ShouldBeGrayRaster,
    ShouldBeThinFile,
    ShowLineContour,
    StepPixel,
    ThinRaster,
    TwoRastersAreNotSameType,
    UserIdIsDifferent,
    ValueIsZero,
    VectorAttachedTo,
    VectorFileError,
    VectorIsNotLocatedExit,
    VectorLayerError,
    VectorSaveAsTidied,
    VectorSaveAs,
    Count
};

struct MessagePair {
    MessageId id;
    std::string_view english;
    std::string_view chinese;
};

inline constexpr std::size_t kMessageCount = static_cast<std::size_t>(MessageId::Count);

// The text shown for `id` under the process-wide language setting (Chinese by default).
std::string_view MessageText(MessageId id);
// The member of the pair for an explicit language.
std::string_view MessageText(MessageId id, Language language);
// Both members of the pair.
const MessagePair& MessagePairOf(MessageId id);

// The process-wide language setting. Only a front end changes it, once at start-up.
Language MessageLanguage();
void SetMessageLanguage(Language language);

}  // namespace kestrik
