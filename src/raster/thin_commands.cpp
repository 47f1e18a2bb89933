/*
 * Implements the two thinning commands on the document's raster and skeleton buffer. Both run
 * runThinChain on the raster's own pixel rows and then copy the result into `thinBuffer`; an empty
 * `thinBuffer` means the document has no skeleton. thinRasterCommand leaves the thinned pixels in
 * the raster. ensureThinned first tries a buffer that is already filled, then the thin file. Only
 * when it thins does it back up the rows and restore them afterwards. allocateThinBuffer must
 * succeed before anything is read or copied into the buffer.
 */
#include "raster/thin_commands.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "base/message_text.h"
#include "base/operator.h"
#include "raster/thin_chain.h"

namespace kestrik {

namespace {

constexpr const char* kSpurPrompt = "删毛刺长度(0-40):";
constexpr const char* kNoRaster = "No raster file";
constexpr const char* kNoMemory = "No memory.";
constexpr const char* kLoadError = "Load thin file error.";
constexpr const char* kThinQuestion = "Thin raster?";

// Allocates the skeleton buffer; false when memory runs out (the buffer is then empty).
bool allocateThinBuffer(std::vector<uint8_t>& thinBuffer, const BitPlane& pixels) {
    try {
        // Emptying the buffer first frees the old storage, so the old and the new buffer are never
        // held at the same time.
        std::vector<uint8_t>().swap(thinBuffer);
        thinBuffer.assign(thinBufferSize(pixels), 0);
        return true;
    } catch (const std::bad_alloc&) {
        // The swap leaves the buffer empty after a failure. Callers rely on that, because a
        // non-empty buffer counts as a skeleton.
        std::vector<uint8_t>().swap(thinBuffer);
        return false;
    }
}

void releaseThinBuffer(std::vector<uint8_t>& thinBuffer) { std::vector<uint8_t>().swap(thinBuffer); }

// The spur length typed by the operator: truncated, and brought into 0..40.
std::optional<int16_t> parseSpurLength(const std::string& text) {
    // strtod reads only a leading number, so "12.9px" gives 12 and "-3" gives 0. "abc" gives
    // nullopt, "nan" is rejected and "inf" becomes 40.
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || std::isnan(v)) return std::nullopt;
    if (v < 0) return int16_t{0};
    if (v > 40) return int16_t{40};
    return static_cast<int16_t>(v);
}

}  // namespace

// The copies below fill only the first byteSize() bytes, so the extra 10 bytes keep their zeroed
// contents.
size_t thinBufferSize(const BitPlane& pixels) { return pixels.byteSize() + 10; }

bool thinRasterCommand(Operator& op, const ThinRasterTarget* raster, std::vector<uint8_t>& thinBuffer,
                       ThinSettings& settings) {
    // If the operator cancels, the command returns false before a missing raster is even checked.
    const std::optional<std::string> answer = op.prompt(kSpurPrompt, "15");
    if (!answer) return false;
    const std::optional<int16_t> spur = parseSpurLength(*answer);
    if (!spur) return false;
    if (!raster) return false;
    if (raster->bitsPerPixel != 1) {
        op.message(MessageText(MessageId::ShouldBeThinFile), MessageIcon::Warning);
        return false;
    }
    if (!allocateThinBuffer(thinBuffer, raster->pixels)) {
        op.message(kNoMemory, MessageIcon::Error);
        return false;
    }
    // Spur length and region mode are written into the shared settings before each run.
    settings.regionMode = 0;
    settings.spurLength = *spur;
    {
        WaitCursor wait(op);
        runThinChain(raster->pixels, thinBuffer, settings, &op);
    }
    // The chain thinned the raster in place, so the skeleton is copied out of it. True is returned
    // whether or not the file is saved, because the raster has changed.
    std::memcpy(thinBuffer.data(), raster->pixels.bits, raster->pixels.byteSize());
    if (op.askYesNo(MessageText(MessageId::SaveThinFile))) {
        // A failed save is not reported: the skeleton is in memory, and the next
        // tracing session offers to thin again when the file is missing.
        (void)writeThinFile(thinFilePath(raster->path), raster->pixels, raster->header);
    }
    return true;
}

bool ensureThinned(Operator& op, const ThinRasterTarget* raster, std::vector<uint8_t>& thinBuffer,
                   ThinSettings& settings, const std::function<void()>& repaint) {
    if (!raster) {
        op.message(kNoRaster, MessageIcon::Warning);
        return false;
    }
    // A filled buffer is taken as the skeleton without comparing its size with the raster.
    if (!thinBuffer.empty()) return true;
    // Only a 1-bit raster has pixel rows that the thinning steps understand.
    if (raster->bitsPerPixel != 1) {
        op.message(MessageText(MessageId::ShouldBeThinFile), MessageIcon::Warning);
        return false;
    }
    if (!allocateThinBuffer(thinBuffer, raster->pixels)) {
        op.message(kNoMemory, MessageIcon::Error);
        return false;
    }
    // A view with the raster's geometry makes readThinFile check the file length against the
    // raster's row size.
    const BitPlane skeleton{thinBuffer.data(), raster->pixels.width, raster->pixels.height, raster->pixels.stride};
    const ThinFileResult read = readThinFile(thinFilePath(raster->path), skeleton);
    if (read.ok()) return true;
    // Only a missing file is reported. A wrong length or a short read goes straight to the
    // question, and the partly filled buffer is later overwritten or released.
    if (read.status == ThinFileStatus::CannotOpen) op.message(kLoadError, MessageIcon::Warning);
    if (!op.askYesNo(kThinQuestion)) {
        releaseThinBuffer(thinBuffer);
        return false;
    }

    std::vector<uint8_t> backup;
    try {
        backup.assign(raster->pixels.bits, raster->pixels.bits + raster->pixels.byteSize());
    } catch (const std::bad_alloc&) {
        // The buffer holds no skeleton: keeping it would pass it off as one.
        releaseThinBuffer(thinBuffer);
        op.message(kNoMemory, MessageIcon::Error);
        return false;
    }
    settings.regionMode = 0;
    settings.spurLength = 10;
    {
        WaitCursor wait(op);
        runThinChain(raster->pixels, thinBuffer, settings, &op);
    }
    (void)writeThinFile(thinFilePath(raster->path), raster->pixels, raster->header);
    // The order matters: the skeleton must be copied out of the raster before the backup
    // overwrites it. The write above also has to happen while the raster still holds the skeleton.
    std::memcpy(thinBuffer.data(), raster->pixels.bits, raster->pixels.byteSize());
    std::memcpy(raster->pixels.bits, backup.data(), backup.size());
    if (repaint) repaint();
    return true;
}

}  // namespace kestrik
