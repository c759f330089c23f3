/*
 * Composes GIF frames onto 32-bit ARGB canvases for two players. DrawLayer and FillLayerRect clip
 * a frame's rectangle to the canvas and either paint its palette indices or fill it with one
 * value. GIFAnimator composes any frame of a PreviewGIFImage from a screen-sized fill by replaying
 * the earlier frames' disposals, caching the last result so that stepping forward costs one frame;
 * Tick moves its frame index and interval on. StillAnimation keeps one canvas for a GifPicture and
 * moves it forward image by image, applying each image's disposal before the next is drawn and
 * counting passes for the loop block.
 */
#include "codec/Player.h"

#include <algorithm>

namespace framora {

// ---------------------------------------------------------------- composition

void DrawLayer(Canvas& c, const FrameLayer& l) {
  if (!l.pixels) return;
  // Palette indices become colours through a 256-entry table, so every byte value has an entry;
  // indices past the palette's end draw opaque black.
  std::uint32_t lut[256];
  const std::vector<Rgb>& pal = *l.palette;
  for (int i = 0; i < 256; ++i)
    lut[i] = static_cast<std::size_t>(i) < pal.size() ? toArgb(pal[static_cast<std::size_t>(i)]) : 0xFF000000u;
  // Clipped to the canvas; a layer partly off the left or top starts at column x0 - l.left and row
  // y - l.top of its own pixels.
  const int x0 = std::max(0, l.left), x1 = std::min(c.width, l.left + l.width);
  const int y0 = std::max(0, l.top), y1 = std::min(c.height, l.top + l.height);
  // A layer wholly left or right of the canvas draws nothing; one above or below gives an empty
  // row loop.
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* src = l.pixels + static_cast<std::size_t>(y - l.top) * l.width + (x0 - l.left);
    std::uint32_t* dst = c.pixels.data() + static_cast<std::size_t>(y) * c.width + x0;
    const int n = x1 - x0;
    // key -1 means no transparent index, so every pixel is copied; otherwise pixels of the key
    // index keep what lies beneath.
    if (l.key < 0) {
      for (int x = 0; x < n; ++x) dst[x] = lut[src[x]];
    } else {
      for (int x = 0; x < n; ++x)
        if (src[x] != l.key) dst[x] = lut[src[x]];
    }
  }
}

void FillLayerRect(Canvas& c, const FrameLayer& l, std::uint32_t v) {
  const int x0 = std::max(0, l.left), x1 = std::min(c.width, l.left + l.width);
  const int y0 = std::max(0, l.top), y1 = std::min(c.height, l.top + l.height);
  if (x0 >= x1) return;  // the rectangle lies beside the screen
  for (int y = y0; y < y1; ++y)
    std::fill(c.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width + x0,
              c.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width + x1, v);
}

// ---------------------------------------------------------------- preview player

GIFAnimator::GIFAnimator() : image_(std::make_unique<PreviewGIFImage>()) {
  image_->OnChange = [this] { imageChanged(); };
}

int GIFAnimator::FrameInterval(const PreviewGIFImage& image, int frame) {
  // 0 for a still picture or a frame out of range; otherwise the frame's interval bounded to
  // 50..10000.
  if (image.Count() < 2 || frame < 0 || frame >= image.Count()) return 0;
  return std::clamp(image.Frames(frame).AnimateInterval(), 50, 10000);
}

void GIFAnimator::imageChanged() {
  // The cached composition belongs to the old frames, so it is dropped before the frame index is
  // read again.
  cacheIndex_ = -1;
  cache_ = Canvas();
  frameIndex_ = image_->FrameIndex();
  interval_ = FrameInterval(*image_, frameIndex_);
  repaint();
}

void GIFAnimator::SetAnimate(bool value) {
  if (value == animate_) return;
  animate_ = value;
  firstTickDue_ = value;
  if (!value) repaint();
}

bool GIFAnimator::Tick() {
  firstTickDue_ = false;
  if (!animate_ || !Visible || image_->Count() < 2) return false;
  // Wraps past the last frame to 0; with Loop off, animation stops right after frame 0 has been
  // painted.
  frameIndex_ = frameIndex_ + 1 >= image_->Count() ? 0 : frameIndex_ + 1;
  interval_ = FrameInterval(*image_, frameIndex_);
  repaint();
  if (frameIndex_ == 0 && !Loop) SetAnimate(false);
  return true;
}

bool GIFAnimator::coversScreen(int index) const {
  const auto& f = image_->Frames(index);
  // Covers only when placed at the origin and at least screen-sized; a frame at the origin one
  // pixel narrower still needs the frames before it.
  return f.Origin() == Point{0, 0} && f.Width() >= image_->ScreenWidth() && f.Height() >= image_->ScreenHeight();
}

FrameLayer GIFAnimator::layer(int index, bool withPixels) const {
  const auto& frame = image_->Frames(index);
  FrameLayer l;
  l.left = frame.Origin().x;
  l.top = frame.Origin().y;
  l.width = frame.Width();
  l.height = frame.Height();
  l.disposal = frame.DisposalMethod();
  // Only here is the frame decoded; the decoded bitmap's own size replaces the descriptor's for
  // drawing.
  if (withPixels) {  // decodes the frame
    const Bitmap& bmp = frame.Bitmap();
    l.width = bmp.width();
    l.height = bmp.height();
    l.pixels = bmp.data().data();
    l.palette = &bmp.palette();
    l.key = frame.TransparentIndex().value_or(-1);
  }
  return l;
}

const Canvas& GIFAnimator::Compose(int n) {
  static const Canvas kEmpty;
  const int sw = image_->ScreenWidth(), sh = image_->ScreenHeight();
  // A screen beyond the limits composes to an empty canvas, before anything is allocated.
  if (n < 0 || n >= image_->Count() || sw < 1 || sh < 1 ||
      !image_->limits.frameFits(static_cast<std::size_t>(sw), static_cast<std::size_t>(sh)))
    return kEmpty;
  if (cacheIndex_ == n) return cache_;
  // Stepping one frame forward reuses the cached canvas: with frame 4 cached and its disposal
  // Leave, composing 5 only draws 5. A RestorePrevious predecessor needs the canvas from before
  // it, which is not kept, so that case rebuilds.
  const bool reuse = cacheIndex_ >= 0 && cacheIndex_ == n - 1 &&
                     image_->Frames(n - 1).DisposalMethod() != Disposal::RestorePrevious;
  const int previous = cacheIndex_;
  cacheIndex_ = -1;  // stays invalid should a frame fail to decode
  if (reuse) {
    // The previous frame's area goes back to the fill before frame n is drawn.
    if (image_->Frames(previous).DisposalMethod() == Disposal::RestoreBackground)
      FillLayerRect(cache_, layer(previous, false), cacheFill_);
  } else {
    // Fill colour: the current frame's transparent colour, else the background colour of a
    // transparent image, else the window colour.
    std::optional<Rgb> key;
    Rgb fill = WindowColor;
    const int current = std::max(0, image_->FrameIndex());
    if (auto t = image_->Frames(current).TransparentColor()) {
      fill = *t;
      key = t;
    } else if (image_->BackgroundColor() && image_->Transparent()) {
      fill = *image_->BackgroundColor();
    }
    cache_.width = sw;
    cache_.height = sh;
    // The fill of a transparent picture is kept transparent in the alpha channel rather than by
    // its colour alone: a later frame's palette may hold that colour as an opaque one.
    cache_.transparentColor = key && Transparent ? key : std::nullopt;
    // The alpha byte is cleared only when there is a key and Transparent is on; otherwise the fill
    // is opaque.
    cacheFill_ = cache_.transparentColor ? toArgb(fill) & 0x00FFFFFFu : toArgb(fill);
    cache_.pixels.assign(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh), cacheFill_);

    // Start from the last full-screen frame that hides everything before it.
    int start = 0;
    // Frame 0 is the fallback. A covering frame with no transparent colour hides all before it;
    // one that disposes to background leaves only fill for the frames after it, so it qualifies
    // only below n.
    for (int k = n; k >= 1; --k) {
      const auto& f = image_->Frames(k);
      if (coversScreen(k) && (!f.TransparentColor() || (k < n && f.DisposalMethod() == Disposal::RestoreBackground))) {
        start = k;
        break;
      }
    }
    for (int k = start; k < n; ++k) {
      // RestorePrevious frames and any other disposal draw nothing here: their pixels are gone by
      // frame n.
      switch (image_->Frames(k).DisposalMethod()) {
      case Disposal::Undefined:
      case Disposal::Leave:
        DrawLayer(cache_, layer(k, true));
        break;
      case Disposal::RestoreBackground:
        // At start the canvas is already all fill, so only later frames need their area cleared.
        if (k > start) FillLayerRect(cache_, layer(k, false), cacheFill_);
        break;
      default:
        break;
      }
    }
  }
  DrawLayer(cache_, layer(n, true));
  cacheIndex_ = n;
  return cache_;
}

const Canvas& GIFAnimator::Picture() { return Compose(frameIndex_); }

Rect GIFAnimator::Placement(int controlWidth, int controlHeight) const {
  const int pw = image_->ScreenWidth(), ph = image_->ScreenHeight();
  // Stretch wins over Center; centring a picture larger than the control gives negative offsets.
  if (Stretch) return {0, 0, controlWidth, controlHeight};
  if (Center) return {(controlWidth - pw) / 2, (controlHeight - ph) / 2, pw, ph};
  return {0, 0, pw, ph};
}

// ---------------------------------------------------------------- still view

StillAnimation::StillAnimation(std::shared_ptr<const GifPicture> picture) : picture_(std::move(picture)) {
  if (!picture_) return;
  images_ = picture_->Images();
  const auto& frames = picture_->Raw().frames;
  int imagesBefore = 0;
  bool found = false;
  // Looks for the first application extension with a loop count; loopImage_ is the index, among
  // the images, of that frame's image, or -1 when the frame has none.
  for (std::size_t i = 0; i < frames.size() && !found; ++i) {
    for (const auto& e : frames[i].extensions)
      if (e.label == gif::kLabelApplication && e.loop) {
        loopImage_ = frames[i].hasImage ? imagesBefore : -1;
        loops_ = e.loops;
        found = true;
        break;
      }
    if (frames[i].hasImage) ++imagesBefore;
  }
  if (!found) loops_ = -1;  // no loop block: play once
  const int w = picture_->Width(), h = picture_->Height();
  // Without a canvas within the limits, show and Advance only move current_ and nothing is drawn.
  if (w > 0 && h > 0 && picture_->limits().frameFits(static_cast<std::size_t>(w), static_cast<std::size_t>(h))) {
    canvas_.width = w;
    canvas_.height = h;
    canvas_.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  }
  if (!images_.empty()) show(0);
}

int StillAnimation::DelayHundredths(int image) const {
  const auto& f = CheckedAt(picture_->Raw().frames, CheckedAt(images_, image, "image index"), "frame index");
  const int gce = f.firstGraphicControl();
  int d = gce >= 0 ? f.extensions[static_cast<std::size_t>(gce)].gc.DelayTime : 0;
  // A delay of 0 becomes 10 hundredths, and anything below 3 becomes 3, so 1 gives 3.
  if (d == 0) d = 10;
  return std::max(d, 3);
}

int StillAnimation::WaitMs(int hundredths, int speedPercent, int previousOverrunMs) {
  // A zero or negative speed counts as 100 %.
  if (speedPercent <= 0) speedPercent = 100;
  // A hundredth counts as 12 ms at 100 %, less half the last overrun: 10 hundredths with a 40 ms
  // overrun give 120 - 20 = 100 ms, and at 200 % 60 - 20 = 40 ms; a negative result becomes 0.
  const int wait = hundredths * 12 * 100 / speedPercent - previousOverrunMs / 2;
  return std::max(0, wait);
}

FrameLayer StillAnimation::layer(int image) const {
  const auto& f = picture_->Raw().frames[static_cast<std::size_t>(images_[static_cast<std::size_t>(image)])];
  FrameLayer l;
  l.left = f.descriptor.Left;
  l.top = f.descriptor.Top;
  l.width = f.descriptor.Width;
  l.height = f.descriptor.Height;
  if (f.hasPixels) l.pixels = f.pixels.data();
  l.palette = &picture_->PaletteOf(images_[static_cast<std::size_t>(image)]);
  if (const int gce = f.firstGraphicControl(); gce >= 0) {
    const GIFGCERec& gc = f.extensions[static_cast<std::size_t>(gce)].gc;
    l.disposal = gc.DisposalMethod();
    if (gc.Transparent()) l.key = gc.TransparentColorIndex;
  }
  return l;
}

void StillAnimation::show(int image) {
  current_ = image;
  if (image == loopImage_) ++passes_;
  if (canvas_.pixels.empty()) return;
  const FrameLayer l = layer(image);
  // Saved before drawing, so that Advance can put back the canvas as it was under this image.
  if (l.disposal == Disposal::RestorePrevious) saved_ = canvas_;
  DrawLayer(canvas_, l);
}

bool StillAnimation::Advance() {
  if (finished_ || !Animates()) return false;
  int next = current_ + 1;
  if (next >= ImageCount()) {
    // loops_ 0 repeats forever and -1 plays once. With loops_ 2 and the loop block on image 0,
    // show(0) in the constructor makes passes_ 1, the first wrap replays and show(0) makes it 2,
    // and the second end finishes.
    const bool again = loops_ == 0 || (loops_ > 0 && passes_ < loops_);
    if (!again) { finished_ = true; return false; }
    next = 0;
    // Each new pass starts from a canvas of all-zero pixels.
    std::fill(canvas_.pixels.begin(), canvas_.pixels.end(), 0u);
  } else if (!canvas_.pixels.empty()) {
    const FrameLayer l = layer(current_);
    // The current image's disposal is applied before the next is drawn; on a wrap it is skipped,
    // since the canvas has been cleared.
    if (l.disposal == Disposal::RestoreBackground) FillLayerRect(canvas_, l, 0);
    else if (l.disposal == Disposal::RestorePrevious && !saved_.pixels.empty()) canvas_ = saved_;
  }
  show(next);
  return true;
}

} // namespace framora
