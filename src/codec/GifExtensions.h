#pragma once
// The extension blocks a frame carries: graphic control, plain text, comment, application
// (the loop block and any other). Each block belongs to one frame and is written before its image.
#include "codec/Bitmap.h"
#include "codec/Disposal.h"
#include "codec/GifBlocks.h"
#include "codec/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace framora {

class GIFFrame;

class GIFExtension {
public:
  virtual ~GIFExtension() = default;
  virtual std::uint8_t GetExtensionType() const = 0;
  int GetVersion() const { return 2; }
  GIFFrame& Frame() const { return *frame_; }
  // The whole block from the introducer 0x21 to the terminating zero.
  virtual void SaveToBytes(std::vector<std::uint8_t>& out) const = 0;
  virtual std::unique_ptr<GIFExtension> Clone() const = 0;

protected:
  explicit GIFExtension(GIFFrame& frame) : frame_(&frame) {}
  GIFExtension(const GIFExtension&) = default;
  GIFExtension& operator=(const GIFExtension&) = default;

private:
  friend class GIFExtensionList;
  GIFFrame* frame_;
};

// The model's names of the disposal methods.
using TDisposalMethod = Disposal;
inline constexpr Disposal dmNone = Disposal::Undefined;
inline constexpr Disposal dmNoDisposal = Disposal::Leave;
inline constexpr Disposal dmBackground = Disposal::RestoreBackground;
inline constexpr Disposal dmPrevious = Disposal::RestorePrevious;

class GIFGraphicControlExtension final : public GIFExtension {
public:
  static constexpr std::uint8_t kLabel = gif::kLabelGraphicControl;
  // Appends a new block to the frame; it becomes the frame's GraphicControlExtension
  // unless the frame has one already (warning, the block is still kept and written).
  static GIFGraphicControlExtension& Create(GIFFrame& frame);

  std::uint8_t GetExtensionType() const override { return kLabel; }
  void SaveToBytes(std::vector<std::uint8_t>& out) const override;
  std::unique_ptr<GIFExtension> Clone() const override;

  GIFGCERec& Rec() { return rec_; }
  const GIFGCERec& Rec() const { return rec_; }

  int Delay() const { return rec_.DelayTime; }                 // hundredths of a second
  void SetDelay(int hundredths) { rec_.DelayTime = static_cast<std::uint16_t>(hundredths); }
  int Disposal() const { return (rec_.PackedFields >> 2) & 7; }
  void SetDisposal(int method);                                // 0..7, stored in bits 2..4
  bool UserInput() const { return rec_.PackedFields & 0x02; }
  void SetUserInput(bool value);
  bool Transparent() const { return rec_.PackedFields & 0x01; }
  // true sets the flag and applies the index rule of SetTransparentColorIndex again.
  void SetTransparent(bool value);
  int TransparentColorIndex() const { return rec_.TransparentColorIndex; }
  // An index beyond the frame's active map: equal to its size (and room left) appends a
  // black entry, otherwise the index becomes 0; both with a warning. Empty map: kept.
  void SetTransparentColorIndex(int index);
  // Colour of the transparent index in the frame's active map ("Ungültiger Farbindex" beyond it).
  Rgb TransparentColor() const;
  // Finds the colour in the active map (first entry of an optimised map, else the last) or
  // appends it ("Farbtabellenüberlauf" on a full map, nothing changed); the flag is untouched.
  void SetTransparentColor(Rgb color);

private:
  explicit GIFGraphicControlExtension(GIFFrame& frame) : GIFExtension(frame) {}
  GIFGraphicControlExtension(const GIFGraphicControlExtension&) = default;
  GIFGCERec rec_;
};

// Data sub-blocks as read, each without its length byte.
using GIFSubBlocks = std::vector<std::vector<std::uint8_t>>;

// Plain-text (0x01) and comment (0xFE) blocks are only kept from read files; written back as read.
class GIFTextExtension final : public GIFExtension {
public:
  static constexpr std::uint8_t kLabel = gif::kLabelPlainText;
  static GIFTextExtension& Create(GIFFrame& frame, GIFSubBlocks subBlocks = {});
  std::uint8_t GetExtensionType() const override { return kLabel; }
  void SaveToBytes(std::vector<std::uint8_t>& out) const override;
  std::unique_ptr<GIFExtension> Clone() const override;
  GIFSubBlocks SubBlocks; // the first one is the 12-byte text grid header

private:
  explicit GIFTextExtension(GIFFrame& frame) : GIFExtension(frame) {}
  GIFTextExtension(const GIFTextExtension&) = default;
};

class GIFCommentExtension final : public GIFExtension {
public:
  static constexpr std::uint8_t kLabel = gif::kLabelComment;
  static GIFCommentExtension& Create(GIFFrame& frame, GIFSubBlocks subBlocks = {});
  std::uint8_t GetExtensionType() const override { return kLabel; }
  void SaveToBytes(std::vector<std::uint8_t>& out) const override;
  std::unique_ptr<GIFExtension> Clone() const override;
  std::string Text() const; // all sub-blocks joined
  GIFSubBlocks SubBlocks;

private:
  explicit GIFCommentExtension(GIFFrame& frame) : GIFExtension(frame) {}
  GIFCommentExtension(const GIFCommentExtension&) = default;
};

class GIFApplicationExtension : public GIFExtension {
public:
  static constexpr std::uint8_t kLabel = gif::kLabelApplication;
  std::uint8_t GetExtensionType() const override { return kLabel; }
  void SaveToBytes(std::vector<std::uint8_t>& out) const override;
  std::string Identifier;     // 8 characters (padded/cut when written)
  std::string Authentication; // 3 bytes

protected:
  GIFApplicationExtension(GIFFrame& frame, std::string identifier, std::string authentication)
      : GIFExtension(frame), Identifier(std::move(identifier)), Authentication(std::move(authentication)) {}
  GIFApplicationExtension(const GIFApplicationExtension&) = default;
  // The sub-blocks after the identifier block, without the terminating zero.
  virtual void SaveData(std::vector<std::uint8_t>& out) const = 0;
};

// "NETSCAPE2.0" loop block ("ANIMEXTS1.0" when read so).
class GIFAppExtNSLoop final : public GIFApplicationExtension {
public:
  static GIFAppExtNSLoop& Create(GIFFrame& frame);
  std::unique_ptr<GIFExtension> Clone() const override;
  int Loops() const { return loops_; } // 0 = forever
  void SetLoops(int value) { loops_ = static_cast<std::uint16_t>(value); }
  std::uint32_t BufferSize() const { return bufferSize_; } // 0 = not written
  void SetBufferSize(std::uint32_t value) { bufferSize_ = value; }

private:
  explicit GIFAppExtNSLoop(GIFFrame& frame) : GIFApplicationExtension(frame, "NETSCAPE", "2.0") {}
  GIFAppExtNSLoop(const GIFAppExtNSLoop&) = default;
  void SaveData(std::vector<std::uint8_t>& out) const override;
  std::uint16_t loops_ = 0;
  std::uint32_t bufferSize_ = 0;
};

class GIFUnknownAppExtension final : public GIFApplicationExtension {
public:
  static GIFUnknownAppExtension& Create(GIFFrame& frame, std::string identifier, std::string authentication,
                                        GIFSubBlocks subBlocks = {});
  std::unique_ptr<GIFExtension> Clone() const override;
  GIFSubBlocks SubBlocks;

private:
  GIFUnknownAppExtension(GIFFrame& frame, std::string identifier, std::string authentication)
      : GIFApplicationExtension(frame, std::move(identifier), std::move(authentication)) {}
  GIFUnknownAppExtension(const GIFUnknownAppExtension&) = default;
  void SaveData(std::vector<std::uint8_t>& out) const override;
};

// A frame's extension blocks in file order.
class GIFExtensionList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  GIFExtension& operator[](int index) const { return *CheckedAt(items_, index, "extension index"); }
  GIFExtension& Extensions(int index) const { return (*this)[index]; }
  // Takes the block (made for this list's frame) and returns it; links a first graphic control block.
  GIFExtension& Add(std::unique_ptr<GIFExtension> extension);
  void Delete(int index);
  void Clear();
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  friend class GIFFrame;
  explicit GIFExtensionList(GIFFrame& frame) : frame_(&frame) {}
  GIFFrame* frame_;
  std::vector<std::unique_ptr<GIFExtension>> items_;
};

} // namespace framora
