// The resampling entry points that choose an engine: ResampleBitmap (pixels and alpha plane),
// ResampleFiltered, ResampleGray8 and Resample1Bit. Pairs no engine serves are refused before
// anything is touched, so a caller never takes unwritten pixels for a result.
#include "imaging/proc/resample/resample_channels.h"
#include "imaging/proc/resample/resample_common.h"
#include "imaging/proc/resample/resample_engines.h"
#include "imaging/proc/resample/resample_kernel_engine.h"
#include "imaging/proc/resample/resample_kernels.h"

namespace calmora {

namespace {

bool IsAreaFilter(TResampleFilter filter) { return filter == rfBilinear || filter == rfBicubic; }
bool IsProjection(TResampleFilter filter) { return filter == rfProjectBW || filter == rfProjectWB; }
bool IsEngineFilter(TResampleFilter filter) {
  return filter >= rfTriangle && filter <= rfProjectWB;
}

// The pairs ResampleFiltered has an engine for. Every engine but the projections writes the
// source's format, so it needs a destination of that format. One-channel planes take the
// projections as the fast-linear filter.
bool FilteredServes(TPVPixelFormat source, TPVPixelFormat destination, TResampleFilter filter) {
  if (IsAreaFilter(filter) &&
      (source == pv24RGB || source == pv8g || source == pvRGB48 || source == pv16g))
    return destination == source;
  if (source == pv24RGB && IsProjection(filter)) return true;
  return (source == pv8g || source == pv16g || source == pv24RGB) && destination == source &&
         IsEngineFilter(filter);
}

// The pairs ResampleBitmap serves: a pv1g source gets the destination format it needs, and so
// does a palette one, resampled as colour; the formats no engine reads whole go channel by
// channel.
bool BitmapServes(TPVPixelFormat source, TPVPixelFormat destination, TResampleFilter filter) {
  if (filter == rfNone) return source != pvNoFormat && destination == source;
  if (source == pv1g || source == pv8p) return IsEngineFilter(filter);
  if (FilteredServes(source, destination, filter)) return true;
  return ResampledByChannels(source) && destination == source && IsEngineFilter(filter);
}

// A palette picture is resampled as the colours of its pixels: smooth filters make colours
// its palette may not hold, so the destination becomes pv24RGB (pv1g for the projections).
bool TakeColours(TPVBitmap& Source, TPVBitmap& colours, TPVBitmap& Destination) {
  colours.Location = Source.Location == pvTBitmap ? pvMemory : Source.Location;
  colours.FileThreshold = Source.FileThreshold;
  return colours.Allocate(Source.GetWidth(), Source.GetHeight(), pv24RGB) &&
         colours.ConvertFrom(Source) && Destination.SetPixelFormat(pv24RGB);
}

}  // namespace

bool ResampleFiltered(TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter,
                      TObject* Sender, const TPVProgressEvent& OnProgress) {
  const TPVPixelFormat format = Source.GetPixelFormat();
  if (!FilteredServes(format, Destination.GetPixelFormat(), Filter)) return false;
  const bool bicubic = Filter == rfBicubic;
  if (IsAreaFilter(Filter))
    return format == pv24RGB || format == pv8g
               ? ResampleArea8(Source, Destination, bicubic, Sender, OnProgress)
               : ResampleArea16(Source, Destination, bicubic, Sender, OnProgress);
  if (format == pv8g) return ResampleGray8(Source, Destination, Filter);
  if (format == pv16g)
    return IsKernelFilter(Filter)
               ? resample::KernelResample(Source, Destination, Filter, nullptr)
               : ResampleLinear16(Source, Destination, Sender, OnProgress);
  switch (Filter) {
    case rfFastLinear: return ResampleFastLinear24(Source, Destination, Sender, OnProgress);
    case rfProjectBW: return Project24To1Bit(Source, Destination, false, Sender, OnProgress);
    case rfProjectWB: return Project24To1Bit(Source, Destination, true, Sender, OnProgress);
    default: {
      const resample::ProgressReporter reporter(Sender, OnProgress);
      return resample::KernelResample(Source, Destination, Filter, &reporter);
    }
  }
}

bool ResampleGray8(TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter) {
  if (Filter >= rfFastLinear && Filter <= rfProjectWB)
    return ResampleLinear8(Source, Destination, nullptr, nullptr);
  return Source.GetPixelFormat() == pv8g &&
         resample::KernelResample(Source, Destination, Filter, nullptr);
}

bool Resample1Bit(TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter) {
  switch (Filter) {
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic: return ResampleLinear1Bit(Source, Destination, nullptr, nullptr);
    case rfProjectBW: return Project1Bit(Source, Destination, false, nullptr, nullptr);
    case rfProjectWB: return Project1Bit(Source, Destination, true, nullptr, nullptr);
    default:
      return Source.GetPixelFormat() == pv1g &&
             resample::KernelResample(Source, Destination, Filter, nullptr);
  }
}

bool ResampleBitmap(TPVBitmap& Source, TPVBitmap& Destination, TResampleFilter Filter,
                    TObject* Sender, const TPVProgressEvent& OnProgress) {
  const TPVPixelFormat format = Source.GetPixelFormat();
  const resample::Sizes size(Source, Destination);
  if (resample::Refused(Source, Destination, size) ||
      !BitmapServes(format, Destination.GetPixelFormat(), Filter))
    return false;
  TPVBitmap* sourceAlpha = Source.AlphaBitmap.get();
  TPVBitmap colours;
  const bool palette = format == pv8p && Filter != rfNone;
  if (palette && !TakeColours(Source, colours, Destination)) return false;
  TPVBitmap& from = palette ? colours : Source;
  const TPVPixelFormat fromFormat = from.GetPixelFormat();
  // Colours are weighted by their alpha wherever a filter mixes pixels into a picture of their
  // own kind; nearest neighbour mixes nothing, and 1-bit results have no colours to weigh.
  const bool weighted = sourceAlpha && Filter != rfNone && !IsProjection(Filter) &&
                        ResampledByChannels(fromFormat);

  bool done = false;
  if (Filter == rfNone) {
    done = ResampleNearest(from, Destination, Sender, OnProgress) != nullptr;
  } else if (format == pv1g) {
    done = Destination.SetPixelFormat(IsProjection(Filter) ? pv1g : pv24RGB) &&
           Resample1Bit(from, Destination, Filter);
  } else if (!weighted && FilteredServes(fromFormat, Destination.GetPixelFormat(), Filter)) {
    done = ResampleFiltered(from, Destination, Filter, Sender, OnProgress);
  } else {
    // The weights resampled with the colours become the destination's alpha, so the two agree.
    TPVBitmap* alpha = weighted ? Destination.GetAlphaChannel() : nullptr;
    if (weighted && !alpha) return false;
    done = ResampleByChannels(from, Destination, Filter, weighted ? sourceAlpha : nullptr, alpha,
                              Sender, OnProgress);
  }
  if (!done || !sourceAlpha) return done;

  TPVBitmap* alpha = Destination.GetAlphaChannel();
  if (!alpha) return false;
  const bool alphaDone = weighted || (Filter == rfNone
                                          ? ResampleNearest(*sourceAlpha, *alpha, nullptr,
                                                            nullptr) != nullptr
                                          : ResampleGray8(*sourceAlpha, *alpha, Filter));
  alpha->Opaque = sourceAlpha->Opaque;
  return alphaDone;
}

}  // namespace calmora
