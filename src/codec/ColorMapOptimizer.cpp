// GIFImage::OptimizeColorMap: all colour maps merged into one global map ordered by use.
#include "codec/Ditherer.h"
#include "codec/GIFImage.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace framora {

namespace {

// One per colour map in use: how often each old index is used, summed over every frame that uses
// the map, and the index each old entry gets in the merged global map.
struct Histogram {
  const GIFColorMap* map = nullptr;
  std::uint64_t counts[256] = {};
  int newIndex[256] = {};
};

// One used entry of one histogram; for the first entry of a colour, count also gathers the counts
// of its later duplicates.
struct Entry {
  int histogram;
  int oldIndex;
  Rgb color;
  std::uint64_t count;
  int survivor; // entry this one was merged into, or itself
};

// Packs a colour into 24 bits, so identical colours from different maps get the same key.
std::uint32_t Key(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

} // namespace

// Runs the per-frame jobs one after another on the calling thread.
void GIFImage::OptimizeColorMap() {
  OptimizeColorMap([](int count, const std::function<void(int)>& job) {
    for (int i = 0; i < count; ++i) job(i);
  });
}

// The jobs of steps 2 and 9 each write only their own frame's pixels and counts, so forEach may
// run them in any order.
void GIFImage::OptimizeColorMap(const ForEachFrame& forEach) {
  const int frameCount = images_.Count();
  std::vector<Histogram> histograms;
  std::vector<int> frameHistogram(static_cast<std::size_t>(frameCount), -1);

  // 1. One histogram for the global map (frames without a local map), one per local map.
  int globalHistogram = -1;
  for (int i = 0; i < frameCount; ++i) {
    GIFFrame& f = images_.Frames(i);
    // Empty frames get no histogram, so steps 2 and 9 leave them alone.
    if (f.Empty()) continue;
    if (!f.ColorMap().Empty()) {
      frameHistogram[static_cast<std::size_t>(i)] = static_cast<int>(histograms.size());
      // A local map gets its own histogram even when its colours equal the global map's; step 3
      // merges such duplicates.
      histograms.emplace_back().map = &f.ColorMap();
    } else if (!GlobalColorMap().Empty()) {
      // The global histogram is created once, on first need; frames with neither a local nor a
      // global map keep -1 and are skipped everywhere.
      if (globalHistogram < 0) {
        globalHistogram = static_cast<int>(histograms.size());
        histograms.emplace_back().map = &GlobalColorMap();
      }
      frameHistogram[static_cast<std::size_t>(i)] = globalHistogram;
    }
  }

  // 2. Counting; transparent pixels are not counted but show the frame really is transparent.
  std::vector<std::array<std::uint64_t, 256>> frameCounts(static_cast<std::size_t>(frameCount));
  forEach(frameCount, [&](int i) {
    if (frameHistogram[static_cast<std::size_t>(i)] < 0) return;
    std::array<std::uint64_t, 256>& counts = frameCounts[static_cast<std::size_t>(i)];
    // Counts cover all 256 byte values, including indices beyond the map, which are handled below.
    counts.fill(0);
    for (std::uint8_t p : images_.Frames(i).Data()) ++counts[p];
  });
  std::vector<int> oldTransparent(static_cast<std::size_t>(frameCount), -1);
  bool usesTransparency = false;
  for (int i = 0; i < frameCount; ++i) {
    const int h = frameHistogram[static_cast<std::size_t>(i)];
    if (h < 0) continue;
    GIFFrame& f = images_.Frames(i);
    Histogram& hist = histograms[static_cast<std::size_t>(h)];
    const int mapCount = hist.map->Count();
    std::array<std::uint64_t, 256>& counts = frameCounts[static_cast<std::size_t>(i)];

    GIFGraphicControlExtension* gce = f.GraphicControlExtension();
    if (gce && gce->Transparent()) {
      const int t = gce->TransparentColorIndex();
      // Transparency is kept only where pixels really use the index; otherwise the flag is
      // dropped, so it never costs a palette entry.
      if (counts[t] > 0) {
        oldTransparent[static_cast<std::size_t>(i)] = t;
        usesTransparency = true;
        counts[t] = 0;
      } else {
        gce->SetTransparent(false);
        gce->Rec().TransparentColorIndex = 0;
      }
    }
    bool beyond = false;
    for (int c = mapCount; c < 256; ++c)
      if (counts[c] > 0) beyond = true;
    // Indices beyond the map are warned about and repainted to entry 0, their counts moved there;
    // e.g. with a 4-colour map a pixel of 9 becomes 0. The transparent index is exempt.
    if (beyond) {
      Warning(gsWarning, ErrorCode::ColorNotInMap);
      const int t = oldTransparent[static_cast<std::size_t>(i)];
      for (std::uint8_t& p : f.Data())
        if (p >= mapCount && p != t) p = 0;
      for (int c = mapCount; c < 256; ++c) {
        counts[0] += counts[c];
        counts[c] = 0;
      }
    }
    // Summed in this sequential loop, because several frames can share the global histogram.
    for (int c = 0; c < 256; ++c) hist.counts[c] += counts[c];
  }

  // 3./4. Used entries of all histograms, identical colours merged into the first.
  std::vector<Entry> entries;
  std::unordered_map<std::uint32_t, int> firstOfColor;
  std::vector<int> survivors;
  for (int h = 0; h < static_cast<int>(histograms.size()); ++h) {
    const Histogram& hist = histograms[static_cast<std::size_t>(h)];
    for (int c = 0; c < hist.map->Count(); ++c) {
      if (hist.counts[c] == 0) continue;
      const Rgb color = hist.map->Colors(c);
      const int id = static_cast<int>(entries.size());
      // For a colour already seen, emplace returns its first entry's id, which becomes this
      // entry's survivor.
      auto [it, fresh] = firstOfColor.emplace(Key(color), id);
      entries.push_back(Entry{h, c, color, hist.counts[c], fresh ? id : it->second});
      if (fresh) survivors.push_back(id);
      else entries[static_cast<std::size_t>(it->second)].count += hist.counts[c];
    }
  }

  // 5. Most used first; equal counts keep their list order so the result is reproducible.
  std::stable_sort(survivors.begin(), survivors.end(), [&](int a, int b) {
    return entries[static_cast<std::size_t>(a)].count > entries[static_cast<std::size_t>(b)].count;
  });
  // With transparency one slot is reserved for the transparent entry appended at the end.
  const std::size_t limit = usesTransparency ? 255 : 256;
  const std::size_t keep = std::min(limit, survivors.size());
  std::vector<Rgb> kept;
  std::vector<int> newIndexOf(entries.size(), -1);
  for (std::size_t k = 0; k < keep; ++k) {
    newIndexOf[static_cast<std::size_t>(survivors[k])] = static_cast<int>(k);
    kept.push_back(entries[static_cast<std::size_t>(survivors[k])].color);
  }

  // 6. The rest: nearest kept colour (first one on a tie); duplicates follow their survivor.
  NearestColorFinder nearest(kept);
  // Colours beyond the limit go to the nearest kept colour; kept colours are ordered by use, so a
  // tie picks the more used one.
  for (std::size_t k = keep; k < survivors.size(); ++k) {
    const Rgb c = entries[static_cast<std::size_t>(survivors[k])].color;
    newIndexOf[static_cast<std::size_t>(survivors[k])] = nearest.Find(c.r, c.g, c.b);
  }
  // Survivors come before their duplicates in entries, so their new index is already set here.
  // Unused old indices keep newIndex 0.
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const Entry& en = entries[e];
    const int idx = newIndexOf[static_cast<std::size_t>(en.survivor)];
    newIndexOf[e] = idx;
    histograms[static_cast<std::size_t>(en.histogram)].newIndex[en.oldIndex] = idx;
  }

  // 7./8. One global map, with a black transparent entry after the kept colours.
  const int transparentIndex = static_cast<int>(kept.size());
  // transparentIndex is taken before this push, so it is at most 255 because at most 255 colours
  // are kept.
  if (usesTransparency) kept.push_back(Rgb{});
  // Local maps are cleared, so every frame now reads the single global map.
  for (auto& f : images_) f->ColorMap().Clear();
  GlobalColorMap().Assign(std::move(kept));
  GlobalColorMap().SetOptimized(true);

  // 9. Remapping.
  forEach(frameCount, [&](int i) {
    const int h = frameHistogram[static_cast<std::size_t>(i)];
    if (h < 0) return;
    GIFFrame& f = images_.Frames(i);
    std::uint8_t table[256];
    for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(histograms[static_cast<std::size_t>(h)].newIndex[c]);
    const int t = oldTransparent[static_cast<std::size_t>(i)];
    if (t >= 0) {
      // Transparent pixels go to the appended black entry, not to whatever colour their old index
      // had.
      table[t] = static_cast<std::uint8_t>(transparentIndex);
      f.GraphicControlExtension()->Rec().TransparentColorIndex = static_cast<std::uint8_t>(transparentIndex);
    }
    for (std::uint8_t& p : f.Data()) p = table[p];
  });
}

} // namespace framora
