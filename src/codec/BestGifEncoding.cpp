#include "codec/BestGifEncoding.h"

#include "codec/GifBlocks.h"
#include "codec/Ditherer.h"
#include "codec/LzwEncoder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace framora {

using namespace gif;

namespace {

constexpr int kMaxCode = 4095;
// The error budget at quality 0 (an RGB distance), falling linearly to a small one near 100.
constexpr double kBudgetAtZero = 70;
// A pixel whose colour before the frame lies within this share of the budget of its source may be
// left see-through at that error (a slow pan keeps most of its picture so), where it lies in a run
// of at least kNearRun such or unchanged pixels along a row: scattered ones cost more bits than
// they save, and farther ones leave smooth pictures standing in old colours a blur shows. In a
// frame that is nearly still throughout (a pan, a fade) the whole budget is taken and shorter
// runs do: there the old colours are what a viewer expects. What a blur shows of them (the mean
// of their error over 3x3 pixels, as a blur of sigma 1 sees it) still stays within kNearShare:
// textured pictures leave errors that a blur evens out, smooth ones errors that it shows.
constexpr double kNearShare = 0.4;
constexpr double kStillNearShare = 1.0;
constexpr std::size_t kNearRun = 64, kStillNearRun = 16;
// A frame later frames keep nearly as it is (PlacedFrame::lasting) is encoded this share of the
// way from the quality asked for to full quality: its error is seen on every frame that keeps it
// (a slow pan at quality 50: 1.9 dB more over the clip for 19 % more bytes).
constexpr int kLastingShare = 4, kLastingOf = 5;
// In a frame where few pixels moved, a pixel left see-through drifts on with the picture: near
// the edge of the budget it goes stale within a frame or two and is then drawn alone, among
// see-through ones, the dearest way. Its error is weighed up the nearer it lies to that edge (up
// to 1 + this at the edge), so that it is drawn while it can still join a run.
constexpr double kStaleWeight = 8;

// What may be written at a pixel: a colour near its own, only the transparent index (a
// see-through pixel), or either (the pixel shows what is already on the screen, so the
// transparent index shows it exactly).
enum class Slot : std::uint8_t { Colour, Key, Either };

struct Carry {
  float r = 0, g = 0, b = 0;
};

// LZW whose matches may differ from the pixels within an error budget. At every code it looks
// along the dictionary for the strings that fit the pixels ahead and takes the one whose bits
// saved outweigh the error it adds, weighed by `lambda_`. A pixel may always keep the colour
// the reduction chose, or the table's nearest to its source where that lies within the budget
// (the reduction's dither is noise the dictionary cannot follow). The error a chosen colour
// makes is carried to the pixels right and below as Floyd–Steinberg dithering does (damped), and
// errors are measured as squared RGB distance, the space PSNR is taken in. Pixels that show what
// is already there take the transparent index at no error and pass no error on, so still areas
// keep their pixels from frame to frame. A full dictionary is kept while its codes cover more
// pixels per bit than it did while filling.
class LossyLzw {
public:
  // `fewMoved`: the frame draws few pixels, scattered among see-through ones.
  LossyLzw(const std::vector<Rgb>& table, int usable, std::optional<std::uint8_t> key, int width, int quality,
           bool fewMoved)
      : table_(table), usable_(usable), key_(key ? int(*key) : -1), width_(std::max(1, width)) {
    const double budget = LossyErrorBudget(quality);
    budget2_ = float(budget * budget);
    lambda_ = float(kBitsPerBudget / std::max(1.0, budget * budget));
    damp_ = fewMoved ? 0.0f : kDamp * float(std::clamp((quality - 50) / 20.0, 0.0, 1.0));
    for (int c = 0; c < usable_; ++c)
      if (c != key_) {
        entryOf_.push_back(std::uint8_t(c));
        entries_.push_back(table_[std::size_t(c)]);
      }
    // Which colours may stand for which (twice the budget: it holds from the source, and the
    // reduced colour lies off the source too), and for each the list of them.
    near_.assign(std::size_t(usable_) * std::size_t(usable_), 0);
    neighbours_.resize(std::size_t(usable_));
    for (int a = 0; a < usable_; ++a)
      for (int b = 0; b < usable_; ++b) {
        const Rgb& p = table_[std::size_t(a)];
        const Rgb& q = table_[std::size_t(b)];
        const float dr = float(p.r) - q.r, dg = float(p.g) - q.g, db = float(p.b) - q.b;
        if (a != key_ && b != key_ && (a == b || dr * dr + dg * dg + db * db <= 4 * budget2_)) {
          near_[std::size_t(a) * std::size_t(usable_) + std::size_t(b)] = 1;
          neighbours_[std::size_t(a)].push_back(std::uint8_t(b));
        }
      }
    // Nearest first; the search starts from the few nearest only.
    for (int a = 0; a < usable_; ++a) {
      auto& list = neighbours_[std::size_t(a)];
      const Rgb& p = table_[std::size_t(a)];
      const auto distance = [&](std::uint8_t b) {
        const Rgb& q = table_[b];
        return (p.r - q.r) * (p.r - q.r) + (p.g - q.g) * (p.g - q.g) + (p.b - q.b) * (p.b - q.b);
      };
      std::stable_sort(list.begin(), list.end(), [&](std::uint8_t x, std::uint8_t y) { return distance(x) < distance(y); });
      if (list.size() > kStarts) list.resize(kStarts);
    }
  }

  // `source`: the pixels' true colours (RGB), or nullptr. `written`: the index written at
  // each pixel.
  // `keyErrors`: per pixel, the error of leaving it see-through where its slot allows that (or
  // nullptr: none).
  void Encode(const std::uint8_t* indices, const std::uint8_t* source, const Slot* slots, const float* keyErrors,
              std::size_t count, int minCodeSize, std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& written) {
    indices_ = indices;
    keyErrors_ = keyErrors;
    source_ = source;
    slots_ = slots;
    count_ = count;
    written_ = &written;
    written.resize(count);
    wants_.assign(indices, indices + count);
    if (source && !entries_.empty()) {
      NearestColorFinder finder(entries_);
      for (std::size_t k = 0; k < count; ++k) {
        if (slots[k] != Slot::Colour || indices[k] >= usable_) continue;
        const std::uint8_t* p = source + 3 * k;
        const std::uint8_t c = entryOf_[std::size_t(finder.Find(p[0], p[1], p[2]))];
        const Rgb& q = table_[c];
        const float dr = float(q.r) - p[0], dg = float(q.g) - p[1], db = float(q.b) - p[2];
        if (dr * dr + dg * dg + db * db <= budget2_) wants_[k] = c;
      }
    }
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    downThis_.assign(std::size_t(width_) + 2, {});
    downNext_.assign(std::size_t(width_) + 2, {});
    row_ = 0;
    LzwCodeWriter writer(out);
    int width = minCodeSize + 1;
    int nextCode = endCode + 1;
    const auto emit = [&](int code) {
      writer.Put(code, width);
      if (nextCode > (1 << width) - 1 && width < 12) ++width;
    };
    const auto reset = [&] {
      std::fill(std::begin(child_), std::end(child_), -1);
      for (int c = 0; c < clearCode; ++c) {
        pixel_[c] = std::uint8_t(c);
        parent_[c] = -1;
      }
    };
    reset();
    emit(clearCode);
    int previous = -1;
    Carry carry;
    std::size_t i = 0;
    // Bits and pixels since the last clear, and since the full dictionary was last judged.
    long long fillBits = 0, fillPixels = 0, frozenBits = 0, frozenPixels = 0, frozenCodes = 0;
    while (i < count) {
      if (previous >= 0 && nextCode >= kMaxCode && frozenCodes >= kJudgeEvery) {
        if (frozenBits * fillPixels > fillBits * frozenPixels) {
          emit(clearCode);
          reset();
          nextCode = endCode + 1;
          width = minCodeSize + 1;
          previous = -1;
          fillBits = fillPixels = 0;
        }
        frozenBits = frozenPixels = frozenCodes = 0;
      }
      const Choice m = search(i, carry);
      if (previous >= 0 && nextCode < kMaxCode) {
        // What the reader adds on this code: the previous string and this one's first pixel.
        const std::uint8_t first = pixel_[rootOf(m.code)];
        if (!childWith(previous, first)) {
          pixel_[nextCode] = first;
          parent_[nextCode] = std::int16_t(previous);
          sibling_[nextCode] = child_[previous];
          child_[previous] = std::int16_t(nextCode);
        }
        ++nextCode;
      }
      emit(m.code);
      carry = commit(i, m, carry);
      bits_ += width;
      pixels_ += m.length;
      if (nextCode < kMaxCode) {
        fillBits += width;
        fillPixels += m.length;
      } else {
        frozenBits += width;
        frozenPixels += m.length;
        ++frozenCodes;
      }
      i += m.length;
      previous = m.code;
    }
    emit(endCode);
    writer.Finish();
  }

private:
  // Bits a pixel at the full budget's error is worth.
  static constexpr double kBitsPerBudget = 8.0;
  // Share of a pixel's error passed on (down to none at low quality, where the error is large
  // and passing it on costs more bits than it buys PSNR; less than this lets smooth pictures
  // band where a blur shows it; none in a frame where few pixels moved, whose few drawn pixels
  // would only pass it to each other as noise), and how many strings one code may look at:
  // enough to see all that fit.
  static constexpr float kDamp = 0.3f;
  static constexpr int kVisits = 1000;
  static constexpr int kJudgeEvery = 256;
  static constexpr std::size_t kStarts = 64;

  struct Choice {
    int code = 0;
    std::uint32_t length = 1;
  };
  struct Step {
    int code;
    std::uint32_t length;
    float error;
    Carry carry;
  };

  int rootOf(int code) const {
    while (parent_[code] >= 0) code = parent_[code];
    return code;
  }
  bool childWith(int code, std::uint8_t p) const {
    for (int c = child_[code]; c >= 0; c = sibling_[c])
      if (pixel_[c] == p) return true;
    return false;
  }

  // The error passed down to pixel k from the rows above, as far as it is known.
  Carry below(std::size_t k) const {
    const std::size_t y = k / std::size_t(width_), x = k % std::size_t(width_) + 1;
    if (y == row_) return downThis_[x];
    if (y == row_ + 1) return downNext_[x];
    return {};
  }

  // Whether colour c may stand at pixel k, the error it adds there, and the error it passes on.
  bool fits(std::size_t k, int c, const Carry& in, float& error, Carry& out) const {
    const Slot s = slots_[k];
    if (c == key_ && s != Slot::Colour) {
      error = keyErrors_ ? keyErrors_[k] : 0;
      out = {};
      return true;
    }
    const int want = wants_[k];
    const bool own = c == want || c == indices_[k];
    if (s == Slot::Key || c >= usable_ || want >= usable_ || !(own || near_[std::size_t(want) * std::size_t(usable_) + std::size_t(c)]))
      return false;
    const Rgb& have = table_[std::size_t(c)];
    // The error is taken against the source where it is known, else against the reduced colour.
    const Rgb& reduced = table_[std::size_t(want)];
    const std::uint8_t asReduced[3] = {reduced.r, reduced.g, reduced.b};
    const std::uint8_t* ref = source_ ? source_ + 3 * k : asReduced;
    // A pixel the table holds exactly (drawn content: text, lines, flat fills) keeps its colour:
    // there every error shows.
    if (!own && source_ && ref[0] == reduced.r && ref[1] == reduced.g && ref[2] == reduced.b) return false;
    const float dr = float(have.r) - ref[0], dg = float(have.g) - ref[1], db = float(have.b) - ref[2];
    if (!own && dr * dr + dg * dg + db * db > budget2_) return false;
    const Carry d = below(k);
    const bool rowStart = k % std::size_t(width_) == 0;
    const float er = (rowStart ? 0 : in.r) + d.r - dr, eg = (rowStart ? 0 : in.g) + d.g - dg,
                eb = (rowStart ? 0 : in.b) + d.b - db;
    error = er * er + eg * eg + eb * eb;
    if (!own && error > budget2_) return false;
    out = {er * damp_ * 7 / 16, eg * damp_ * 7 / 16, eb * damp_ * 7 / 16};
    return true;
  }

  Choice search(std::size_t i, const Carry& in) {
    const float bitsPerPixel = float(bits_ + 3 * kPrior) / float(pixels_ + kPrior);
    const float perPixel = bitsPerPixel + lambda_ * float(error_ / double(pixels_ + kPrior));
    Choice best{indices_[i], 1};
    float bestScore = -1e30f;
    stack_.clear();
    float e;
    Carry out;
    if (key_ >= 0 && key_ < usable_ && fits(i, key_, in, e, out)) stack_.push_back({key_, 1, e, out});
    if (wants_[i] < usable_)
      for (const std::uint8_t c : neighbours_[wants_[i]])
        if (fits(i, c, in, e, out)) stack_.push_back({c, 1, e, out});
    if (indices_[i] != wants_[i] && indices_[i] < usable_ && indices_[i] != key_ && fits(i, indices_[i], in, e, out))
      stack_.push_back({indices_[i], 1, e, out});
    int visits = 0;
    while (!stack_.empty()) {
      const Step s = stack_.back();
      stack_.pop_back();
      const float score = float(s.length) * perPixel - lambda_ * s.error;
      if (score > bestScore) {
        bestScore = score;
        best = {s.code, s.length};
      }
      const std::size_t k = i + s.length;
      if (k >= count_ || visits > kVisits) continue;
      for (int c = child_[s.code]; c >= 0; c = sibling_[c]) {
        ++visits;
        if (fits(k, pixel_[c], s.carry, e, out)) stack_.push_back({c, s.length + 1, s.error + e, out});
      }
    }
    return best;
  }

  // Writes down the errors of the chosen string's pixels; the carry to the pixel after it.
  Carry commit(std::size_t i, const Choice& m, Carry carry) {
    std::uint8_t string[4096];
    int n = int(m.length);
    for (int c = m.code; c >= 0; c = parent_[c]) string[--n] = pixel_[c];
    for (std::uint32_t j = 0; j < m.length; ++j) {
      const std::size_t k = i + j;
      while (k / std::size_t(width_) > row_) {
        downThis_.swap(downNext_);
        std::fill(downNext_.begin(), downNext_.end(), Carry{});
        ++row_;
      }
      (*written_)[k] = string[j];
      float e;
      Carry out;
      if (!fits(k, string[j], carry, e, out)) {
        // The error carried from the row above differs from what the search knew: the colour
        // stays (within the budget of its source) and passes nothing on.
        e = 0;
        out = {};
      }
      error_ += e;
      carry = out;
      // The rest of the error goes to the row below: 3, 5 and 1 sixteenths.
      const std::size_t x = k % std::size_t(width_) + 1;
      const float f = 1.0f / 7;
      downNext_[x - 1] = {downNext_[x - 1].r + out.r * 3 * f, downNext_[x - 1].g + out.g * 3 * f, downNext_[x - 1].b + out.b * 3 * f};
      downNext_[x] = {downNext_[x].r + out.r * 5 * f, downNext_[x].g + out.g * 5 * f, downNext_[x].b + out.b * 5 * f};
      downNext_[x + 1] = {downNext_[x + 1].r + out.r * f, downNext_[x + 1].g + out.g * f, downNext_[x + 1].b + out.b * f};
    }
    return carry;
  }

  static constexpr int kPrior = 64;

  const std::vector<Rgb>& table_;
  int usable_;
  int key_;
  int width_;
  float budget2_ = 0, lambda_ = 0, damp_ = 0;
  const std::uint8_t* indices_ = nullptr;
  const std::uint8_t* source_ = nullptr;
  const Slot* slots_ = nullptr;
  const float* keyErrors_ = nullptr;
  std::size_t count_ = 0;
  std::int16_t child_[4096], sibling_[4096], parent_[4096];
  std::uint8_t pixel_[4096];
  std::vector<std::uint8_t>* written_ = nullptr;
  std::vector<std::uint8_t> entryOf_;  // the table index of each of entries_
  std::vector<Rgb> entries_;           // the colours but the key
  std::vector<std::uint8_t> wants_;    // per pixel: what it may always take
  std::vector<std::uint8_t> near_;  // usable x usable: may b stand for a
  std::vector<std::vector<std::uint8_t>> neighbours_;
  std::vector<Step> stack_;
  std::vector<Carry> downThis_, downNext_;
  std::size_t row_ = 0;
  long long bits_ = 0, pixels_ = 0;
  double error_ = 0;
};

// An entry stays where at least one in this many of its pixels are its colour exactly.
constexpr std::uint64_t kExactShare = 4;

void AddToFit(TableFit& fit, const std::vector<Rgb>& table, std::uint8_t c, const std::uint8_t* p, std::uint64_t weight) {
  if (fit.sum.size() < table.size()) {
    fit.sum.resize(table.size());
    fit.count.resize(table.size());
    fit.exact.resize(table.size());
  }
  auto& s = fit.sum[c];
  s[0] += double(p[0] * weight), s[1] += double(p[1] * weight), s[2] += double(p[2] * weight);
  fit.count[c] += weight;
  if (table[c] == Rgb{p[0], p[1], p[2]}) fit.exact[c] += weight;
}

} // namespace

std::vector<Rgb> FittedTable(const std::vector<Rgb>& table, const TableFit& fit, std::optional<std::uint8_t> transparent) {
  std::vector<Rgb> out = table;
  for (std::size_t c = 0; c < std::min(table.size(), fit.sum.size()); ++c) {
    const std::uint64_t n = fit.count[c];
    if (n == 0 || c == transparent || fit.exact[c] * kExactShare >= n) continue;
    const auto mean = [&](int j) { return std::uint8_t(std::lround(fit.sum[c][std::size_t(j)] / double(n))); };
    out[c] = Rgb{mean(0), mean(1), mean(2)};
  }
  return out;
}

namespace {
// What pixel i of the frame's rectangle showed before the frame minus its source, in channel k
// (0: red).
float BeforeMinusSource(const PlacedFrame& f, std::size_t i, std::size_t k) {
  return float((f.before[i] >> (16 - 8 * k)) & 0xFF) - f.source[3 * i + k];
}

// Per pixel of the rectangle, the squared length of the mean over its 3x3 neighbourhood (within
// the rectangle) of what it showed before minus its source; pixels that showed nothing count as
// no error.
std::vector<float> BlurredErrors(const PlacedFrame& f) {
  const std::size_t w = std::size_t(f.rect.width), h = std::size_t(f.rect.height);
  std::vector<float> out(w * h);
  // Each row's means over three pixels across, for the rows above, at and below the one done.
  std::vector<float> across(3 * 3 * w);
  const auto fill = [&](std::size_t y) {
    float* to = &across[(y % 3) * 3 * w];
    for (std::size_t x = 0; x < w; ++x)
      for (std::size_t k = 0; k < 3; ++k) {
        float sum = 0;
        int n = 0;
        for (std::size_t xx = x == 0 ? 0 : x - 1; xx <= std::min(x + 1, w - 1); ++xx, ++n) {
          const std::size_t i = y * w + xx;
          if (f.before[i] != 0) sum += BeforeMinusSource(f, i, k);
        }
        to[3 * x + k] = sum / float(n);
      }
  };
  if (h > 0) fill(0);
  for (std::size_t y = 0; y < h; ++y) {
    if (y + 1 < h) fill(y + 1);
    const std::size_t top = y == 0 ? 0 : y - 1, bottom = std::min(y + 1, h - 1);
    for (std::size_t x = 0; x < w; ++x) {
      float d2 = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        float sum = 0;
        for (std::size_t yy = top; yy <= bottom; ++yy) sum += across[(yy % 3) * 3 * w + 3 * x + k];
        const float m = sum / float(bottom - top + 1);
        d2 += m * m;
      }
      out[y * w + x] = d2;
    }
  }
  return out;
}
} // namespace

double LossyErrorBudget(int quality) {
  if (quality >= kLosslessQuality) return 0;
  return kBudgetAtZero * (kLosslessQuality - std::max(0, quality)) / kLosslessQuality + 3;
}

std::vector<std::uint8_t> EncodePlacedFrame(const PlacedFrame& f, const std::vector<Rgb>& clipTable, int quality,
                                            std::vector<std::uint8_t>* written) {
  if (written) written->clear();
  if (f.lasting && quality < kLosslessQuality)
    quality += (kLosslessQuality - std::max(0, quality)) * kLastingShare / kLastingOf;
  const std::vector<Rgb>& table = f.global ? clipTable : f.palette;
  const int bits = TableBits(std::max<std::size_t>(2, table.size()));
  // The code size need only cover the indices the frame uses: the common colours come first
  // in every table, so a frame of few colours gets shorter codes.
  int codeSize = 0;
  std::vector<std::uint8_t> best;
  bool keyed = false;
  const std::vector<std::uint8_t>* bestIndices = nullptr;  // what `best` writes at each pixel
  const auto keep = [&](std::vector<std::uint8_t> out, int size, bool usesKey, const std::vector<std::uint8_t>& px) {
    if (best.empty() || out.size() < best.size()) {
      best = std::move(out);
      codeSize = size;
      keyed = usesKey;
      bestIndices = &px;
    }
  };
  const auto sizeFor = [](const std::vector<std::uint8_t>& px) {
    return std::max(2, TableBits(static_cast<std::size_t>(*std::max_element(px.begin(), px.end())) + 1));
  };
  const auto consider = [&](const std::vector<std::uint8_t>& px, bool usesKey) {
    const int size = sizeFor(px);
    std::vector<std::uint8_t> out;
    LzwEncode(px.data(), px.size(), size, 1 << size, out);
    keep(std::move(out), size, usesKey, px);
  };
  // Where most of the rectangle is unchanged, drawing it all never wins: that one is not tried.
  if (f.unchanged.empty() || !f.mostlyUnchanged) consider(f.drawn, false);
  std::vector<std::uint8_t> withKey;
  if (!f.unchanged.empty()) {
    withKey = f.drawn;
    for (std::size_t i = 0; i < withKey.size(); ++i)
      if (f.unchanged[i]) withKey[i] = *f.transparentIndex;
    if (!f.fewUnchanged) consider(withKey, true);
  }
  std::vector<std::uint8_t> lossyIndices;
  if (quality < kLosslessQuality) {
    // The lossy coder reads the frame's own indices and chooses between the key and a colour at
    // every unchanged pixel itself; it is kept only where it comes out smaller.
    const bool usesKey = !f.unchanged.empty();
    const int size = sizeFor(usesKey ? withKey : f.drawn);
    std::vector<Slot> slots(f.drawn.size(), Slot::Colour);
    std::vector<float> keyErrors;  // of leaving a pixel see-through; empty: none near
    const bool near = usesKey && !f.before.empty() && !f.source.empty();
    if (near) keyErrors.assign(f.drawn.size(), 0.0f);
    const double nearBy = (f.nearlyStill ? kStillNearShare : kNearShare) * LossyErrorBudget(quality);
    const double blurredBy = kNearShare * LossyErrorBudget(quality);
    const std::vector<float> blurred = near && f.nearlyStill ? BlurredErrors(f) : std::vector<float>();
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (usesKey && f.unchanged[i]) {
        slots[i] = Slot::Either;
      } else if (f.transparentIndex && f.drawn[i] == *f.transparentIndex) {
        slots[i] = Slot::Key;
      } else if (near && f.before[i] != 0) {
        float d2 = 0;
        for (std::size_t k = 0; k < 3; ++k) {
          const float d = BeforeMinusSource(f, i, k);
          d2 += d * d;
        }
        if (d2 <= nearBy * nearBy && (blurred.empty() || blurred[i] <= blurredBy * blurredBy)) {
          slots[i] = Slot::Either;
          keyErrors[i] = f.fewMoved ? float(d2 * (1 + kStaleWeight * d2 / (nearBy * nearBy))) : d2;
        }
      }
    if (near) {
      const std::size_t width = std::size_t(f.rect.width);
      for (std::size_t row = 0; row < slots.size(); row += width)
        for (std::size_t i = row; i < row + width;) {
          std::size_t end = i;
          while (end < row + width && slots[end] == Slot::Either) ++end;
          if (end - i < (f.nearlyStill ? kStillNearRun : kNearRun))
            for (std::size_t k = i; k < end; ++k)
              if (!f.unchanged[k]) slots[k] = Slot::Colour;
          i = std::max(end, i + 1);
        }
    }
    const int usable = static_cast<int>(std::min<std::size_t>(table.size(), std::size_t{1} << size));
    std::vector<std::uint8_t> out;
    std::make_unique<LossyLzw>(table, usable, f.transparentIndex, f.rect.width, quality, f.fewMoved)
        ->Encode(f.drawn.data(), f.source.empty() ? nullptr : f.source.data(), slots.data(),
                 keyErrors.empty() ? nullptr : keyErrors.data(), f.drawn.size(), size, out, lossyIndices);
    keep(std::move(out), size, usesKey, lossyIndices);
  }
  std::vector<Rgb> ownTable;
  if (quality < kLosslessQuality && !f.source.empty()) {
    if (!f.global) {
      TableFit fit;
      for (std::size_t k = 0; k < bestIndices->size(); ++k)
        if ((*bestIndices)[k] != f.transparentIndex && (*bestIndices)[k] < table.size())
          AddToFit(fit, table, (*bestIndices)[k], &f.source[3 * k], 1);
      ownTable = FittedTable(table, fit, f.transparentIndex);
    }
    if (written) *written = *bestIndices;
  }
  const bool anyClear =
      f.transparentIndex && (keyed || std::find(f.drawn.begin(), f.drawn.end(), *f.transparentIndex) != f.drawn.end());

  std::vector<std::uint8_t> d;
  GIFGCERec control;
  control.PackedFields = static_cast<std::uint8_t>((f.disposal << 2) | (anyClear ? kTransparentFlag : 0));
  control.DelayTime = static_cast<std::uint16_t>(f.delay);
  control.TransparentColorIndex = anyClear ? *f.transparentIndex : 0;
  PutGraphicControl(d, control);
  ImageDescriptor descriptor;
  descriptor.Left = static_cast<std::uint16_t>(f.rect.x);
  descriptor.Top = static_cast<std::uint16_t>(f.rect.y);
  descriptor.Width = static_cast<std::uint16_t>(f.rect.width);
  descriptor.Height = static_cast<std::uint16_t>(f.rect.height);
  descriptor.PackedFields = f.global ? 0 : static_cast<std::uint8_t>(kColorTableFlag | (bits - 1));
  PutImageDescriptor(d, descriptor);
  if (!f.global) PutColorTable(d, ownTable.empty() ? table : ownTable, bits);
  PutImageData(d, codeSize, best);
  return d;
}

ShownColours::ShownColours(int width, int height, const std::vector<Rgb>& clipTable, std::optional<std::uint8_t> transparent,
                           int quality)
    : width_(std::max(1, width)), table_(&clipTable), transparent_(transparent), quality_(quality),
      budget2_(LossyErrorBudget(quality) * LossyErrorBudget(quality)),
      index_(std::size_t(width_) * std::size_t(std::max(1, height)), transparent.value_or(0)),
      source_(index_.size() * 3), shownSum_(clipTable.size()), shownCount_(clipTable.size()),
      shownExact_(clipTable.size()) {
  if (quality < kLosslessQuality) colour_.assign(index_.size(), 0);
}

std::vector<std::size_t> ShownColours::stale(const PlacedFrame& f) const {
  std::vector<std::size_t> out;
  if (colour_.empty() || f.unchanged.empty() || f.source.empty()) return out;
  const std::vector<Rgb>& table = f.global ? *table_ : f.palette;
  const Rect& r = f.rect;
  // Pixels whose colour before was only near their source may have been left see-through too
  // (those the frame itself shows see-through are meant to be).
  const bool near = !f.before.empty();
  for (std::size_t k = 0; k < f.unchanged.size(); ++k) {
    if (!f.unchanged[k] && (!near || (f.transparentIndex && f.drawn[k] == *f.transparentIndex))) continue;
    const std::uint32_t shown = colour_[std::size_t(r.y + int(k) / r.width) * std::size_t(width_) + std::size_t(r.x + int(k) % r.width)];
    if (f.drawn[k] < table.size() && shown == ShownPixel(table[f.drawn[k]])) continue;
    if (shown == 0) {
      if (!f.unchanged[k]) out.push_back(k);
      continue;
    }
    if (f.drawn[k] >= table.size()) continue;
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
      const double d = double((shown >> (16 - 8 * i)) & 0xFF) - f.source[3 * k + std::size_t(i)];
      d2 += d * d;
    }
    if (d2 > budget2_) out.push_back(k);
  }
  return out;
}

bool EncodedInOrder(const PlacedFrame& f, int quality) {
  return quality < kLosslessQuality && f.nearlyStill && !f.before.empty();
}

std::vector<std::uint8_t> ShownColours::Add(PlacedFrame f, std::vector<std::uint8_t> bytes,
                                            std::vector<std::uint8_t> written) {
  const auto draw = [](PlacedFrame& frame, const std::vector<std::size_t>& pixels) {
    for (std::size_t k : pixels) {
      frame.unchanged[k] = 0;
      if (!frame.before.empty()) frame.before[k] = 0;
    }
  };
  if (bytes.empty()) {
    if (!colour_.empty() && !f.before.empty())
      for (int y = 0; y < f.rect.height; ++y)
        std::copy_n(&colour_[std::size_t(f.rect.y + y) * std::size_t(width_) + std::size_t(f.rect.x)], f.rect.width,
                    &f.before[std::size_t(y) * std::size_t(f.rect.width)]);
    draw(f, stale(f));  // drawn from the start, not found after the encoding
    bytes = EncodePlacedFrame(f, *table_, quality_, &written);
  }
  const std::vector<std::size_t> old = stale(f);
  if (std::any_of(old.begin(), old.end(), [&](std::size_t k) { return written[k] == *f.transparentIndex; })) {
    PlacedFrame drawn = f;
    draw(drawn, old);
    bytes = EncodePlacedFrame(drawn, *table_, quality_, &written);
    show(drawn, written);
  } else {
    show(f, written);
  }
  return bytes;
}

void ShownColours::count(std::size_t c, int sign) {
  const std::uint8_t i = index_[c];
  if (i == *transparent_ || i >= table_->size()) return;
  const std::uint8_t* p = &source_[3 * c];
  const auto d = std::uint64_t(std::int64_t(sign));  // wraps for -1: the sums stay exact
  for (std::size_t k = 0; k < 3; ++k) shownSum_[i][k] += d * p[k];
  shownCount_[i] += d;
  if ((*table_)[i] == Rgb{p[0], p[1], p[2]}) shownExact_[i] += d;
}

void ShownColours::show(const PlacedFrame& f, const std::vector<std::uint8_t>& written) {
  if (written.empty() || !transparent_) return;
  const Rect& r = f.rect;
  if (!colour_.empty()) {
    const std::vector<Rgb>& table = f.global ? *table_ : f.palette;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const std::uint8_t i = written[std::size_t(y) * std::size_t(r.width) + std::size_t(x)];
        std::uint32_t& c = colour_[std::size_t(r.y + y) * std::size_t(width_) + std::size_t(r.x + x)];
        if (f.disposal == 2)
          c = 0;
        else if (i != f.transparentIndex && i < table.size())
          c = ShownPixel(table[i]);
      }
  }
  const std::uint8_t none = *transparent_;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::size_t k = std::size_t(y) * std::size_t(r.width) + std::size_t(x);
      const std::size_t c = std::size_t(r.y + y) * std::size_t(width_) + std::size_t(r.x + x);
      count(c, -1);
      // A see-through pixel shows what was there, now against this frame's source.
      if (!f.transparentIndex || written[k] != *f.transparentIndex) {
        index_[c] = f.global ? written[k] : none;
        lossy_ = lossy_ || written[k] != f.drawn[k];
      }
      std::copy_n(&f.source[3 * k], 3, &source_[3 * c]);
      count(c, 1);
    }
  // Every pixel shown counts for as long as the frame shows.
  const auto weight = std::uint64_t(std::max(1, f.delay));
  for (std::size_t i = 0; i < shownCount_.size(); ++i) {
    if (shownCount_[i] == 0) continue;
    if (fit_.sum.size() < table_->size()) {
      fit_.sum.resize(table_->size());
      fit_.count.resize(table_->size());
      fit_.exact.resize(table_->size());
    }
    for (std::size_t k = 0; k < 3; ++k) fit_.sum[i][k] += double(shownSum_[i][k] * weight);
    fit_.count[i] += shownCount_[i] * weight;
    fit_.exact[i] += shownExact_[i] * weight;
  }
  if (f.disposal == 2)
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const std::size_t c = std::size_t(r.y + y) * std::size_t(width_) + std::size_t(r.x + x);
        count(c, -1);
        index_[c] = none;
      }
}

std::vector<std::uint8_t> BestGifHead(const BestGifOptions& options, const std::vector<Rgb>& clipTable) {
  std::vector<std::uint8_t> d;
  PutSignature(d, true);
  LogicalScreenDescriptor screen;
  screen.ScreenWidth = static_cast<std::uint16_t>(std::max(1, options.width));
  screen.ScreenHeight = static_cast<std::uint16_t>(std::max(1, options.height));
  const int bits = TableBits(std::max<std::size_t>(2, clipTable.size()));
  screen.PackedFields = static_cast<std::uint8_t>(clipTable.empty() ? kColorResolution8 : kColorTableFlag | kColorResolution8 | (bits - 1));
  PutScreenDescriptor(d, screen);
  if (!clipTable.empty()) PutColorTable(d, clipTable, bits);
  if (options.loop) PutNetscapeLoop(d, static_cast<std::uint16_t>(options.loopCount));
  return d;
}

std::vector<std::uint8_t> AssembleBestGif(const BestGifOptions& options, const std::vector<Rgb>& clipTable,
                                          const std::vector<std::vector<std::uint8_t>>& encodedFrames) {
  std::vector<std::uint8_t> d = BestGifHead(options, clipTable);
  std::size_t size = d.size() + 1;
  for (const auto& e : encodedFrames) size += e.size();
  d.reserve(size);
  for (const auto& e : encodedFrames) d.insert(d.end(), e.begin(), e.end());
  PutTrailer(d);
  return d;
}

} // namespace framora
