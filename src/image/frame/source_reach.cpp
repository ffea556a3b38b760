#include "image/frame/source_reach.h"

#include <bit>
#include <cstdint>

namespace zel::image {
namespace {

/// A sum kept as a rounded value and the error of its rounding, so that a point's offset from a bound
/// comes out right however large its terms are.
class ExactSum {
 public:
  /// Knuth's two-sum: the rounding error of high + term, exactly.
  void add(double term) {
    const double sum = high_ + term;
    const double termPart = sum - high_;
    low_ += (high_ - (sum - termPart)) + (term - termPart);
    high_ = sum;
  }

  /// Adds `factor` x `index` in four exact products: the factor's high 26 bits and the rest, times the
  /// index's bits from 16 up and below 16.
  void addProduct(double factor, int32_t index) {
    constexpr uint64_t kLowBits = (uint64_t{1} << 27) - 1;
    constexpr int32_t kLowIndexBits = 0xffff;
    const double factorHigh = std::bit_cast<double>(std::bit_cast<uint64_t>(factor) & ~kLowBits);
    const double factorLow = factor - factorHigh;
    const double indexHigh = index & ~kLowIndexBits;
    const double indexLow = index & kLowIndexBits;
    add(factorHigh * indexHigh);
    add(factorHigh * indexLow);
    add(factorLow * indexHigh);
    add(factorLow * indexLow);
  }

  double value() const { return high_ + low_; }

 private:
  double high_ = 0;
  double low_ = 0;
};

/// c0 x + c1 y + c2, kept exactly enough that its offset from any bound comes out right.
ExactSum pointAt(double c0, double c1, double c2, int32_t x, int32_t y) {
  ExactSum sum;
  sum.addProduct(c0, x);
  sum.addProduct(c1, y);
  sum.add(c2);
  return sum;
}

/// The point's offset from `bound`. NaN when a term is not finite.
double offset(ExactSum point, int32_t bound) {
  point.add(-static_cast<double>(bound));
  return point.value();
}

/// False for NaN.
bool within(double c0, double c1, double c2, int32_t x, int32_t y, int32_t low, int32_t high) {
  const ExactSum point = pointAt(c0, c1, c2, x, y);
  return offset(point, low) >= -kSourceMargin && offset(point, high) <= kSourceMargin;
}

bool reaches(const AffineCoeffs& m, Bounds region, int32_t x, int32_t y) {
  return within(m.c00, m.c01, m.c02, x, y, region.xMin, region.xMax) &&
         within(m.c10, m.c11, m.c12, x, y, region.yMin, region.yMax);
}

}  // namespace

bool keepWithinSource(SpanTable& table, const AffineCoeffs& back, Bounds region) {
  bool hadPixels = false;
  bool hasPixels = false;
  const int64_t rows = int64_t{table.lastRow} - table.firstRow + 1;
  for (int64_t i = 0; i < rows; ++i) {
    RowSpan& span = table.spans[static_cast<size_t>(i)];
    if (span.lastColumn < span.firstColumn) continue;
    hadPixels = true;
    const auto strays = [&, y = static_cast<int32_t>(table.firstRow + i)](int32_t x) {
      return !reaches(back, region, x, y);
    };
    // The points that reach the region form one run, so only the ends can be stray.
    while (span.firstColumn < span.lastColumn && strays(span.firstColumn)) ++span.firstColumn;
    while (span.firstColumn < span.lastColumn && strays(span.lastColumn)) --span.lastColumn;
    if (span.firstColumn == span.lastColumn && strays(span.firstColumn))
      span.lastColumn = span.firstColumn - 1;
    hasPixels |= span.firstColumn <= span.lastColumn;
  }
  return hasPixels || !hadPixels;
}

}  // namespace zel::image
