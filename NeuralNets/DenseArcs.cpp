#include "NeuralNets/DenseArcs.h"

#include <algorithm>

#include "Common/Check.h"
#include "NeuralNets/DoublePairs.h"

namespace mirk::detail {
namespace {

// Pairs of lanes keep the block's sums in registers; a plain loop over the
// lanes is left to memory by g++.
static_assert(kLanes == 8, "the kernels hold one block in four pairs of lanes");

// Selects lanes of a pair by two exists bits: a masked product is +0.0,
// which leaves any sum that started at +0.0 unchanged bit for bit.
constexpr V2Bits kPairMask[4] = {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}};

V2 Select(V2 product, unsigned bits) { return reinterpret_cast<V2>(reinterpret_cast<V2Bits>(product) & kPairMask[bits & 3u]); }

void Store(const V2 (&sums)[4], int block, const TDenseShape& shape, double* net) {
  const int first = block * kLanes;
  const int lanes = std::min(kLanes, shape.toSize - first);
  for (int k = 0; k < lanes; ++k) net[first + k] += sums[k / 2][k % 2];
}

// All lanes pass: the dense set has every arc.
struct AllArcs {
  explicit AllArcs(const unsigned char*) {}
  V2 operator()(V2 product, unsigned) const { return product; }
  unsigned Bits(int) const { return 0xFFu; }
};

// Lanes pass by their exists bits.
struct ExistingArcs {
  const unsigned char* bits;
  V2 operator()(V2 product, unsigned m) const { return Select(product, m); }
  unsigned Bits(int f) const { return bits[f]; }
};

// One block of destinations for one row: each lane's sum starts at +0.0 and
// takes the products in source order.
template <class Arcs>
void BlockOneRow(const double* column, Arcs arcs, int fromSize, const double* x, V2 (&s)[4]) {
  V2 s0{}, s1{}, s2{}, s3{};
  for (int f = 0; f < fromSize; ++f, column += kLanes) {
    const V2 xf = {x[f], x[f]};
    const unsigned m = arcs.Bits(f);
    s0 += arcs(Load(column) * xf, m);
    s1 += arcs(Load(column + 2) * xf, m >> 2);
    s2 += arcs(Load(column + 4) * xf, m >> 4);
    s3 += arcs(Load(column + 6) * xf, m >> 6);
  }
  s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
}

// The same for two rows that share each weight load; every lane of each row
// adds exactly what BlockOneRow adds.
template <class Arcs>
void BlockTwoRows(const double* column, Arcs arcs, int fromSize, const double* x, const double* y, V2 (&s)[4],
                  V2 (&t)[4]) {
  V2 s0{}, s1{}, s2{}, s3{}, t0{}, t1{}, t2{}, t3{};
  for (int f = 0; f < fromSize; ++f, column += kLanes) {
    const V2 xf = {x[f], x[f]};
    const V2 yf = {y[f], y[f]};
    const unsigned m = arcs.Bits(f);
    const V2 w0 = Load(column), w1 = Load(column + 2), w2 = Load(column + 4), w3 = Load(column + 6);
    s0 += arcs(w0 * xf, m);
    s1 += arcs(w1 * xf, m >> 2);
    s2 += arcs(w2 * xf, m >> 4);
    s3 += arcs(w3 * xf, m >> 6);
    t0 += arcs(w0 * yf, m);
    t1 += arcs(w1 * yf, m >> 2);
    t2 += arcs(w2 * yf, m >> 4);
    t3 += arcs(w3 * yf, m >> 6);
  }
  s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
  t[0] = t0, t[1] = t1, t[2] = t2, t[3] = t3;
}

// One block of destinations for one row over its listed sources only, in
// their increasing order.
// Source f's weights to a block of destinations times x, added to the sums.
template <class Arcs>
inline void AddListedSource(const double* column, Arcs arcs, int f, double x, V2& s0, V2& s1, V2& s2, V2& s3) {
  const double* w = column + static_cast<size_t>(f) * kLanes;
  const V2 xf = {x, x};
  const unsigned m = arcs.Bits(f);
  s0 += arcs(Load(w) * xf, m);
  s1 += arcs(Load(w + 2) * xf, m >> 2);
  s2 += arcs(Load(w + 4) * xf, m >> 4);
  s3 += arcs(Load(w + 6) * xf, m >> 6);
}

template <class Arcs>
void BlockListedSources(const double* column, Arcs arcs, const int* index, const double* value, int count,
                        V2 (&s)[4]) {
  V2 s0{}, s1{}, s2{}, s3{};
  for (int j = 0; j < count; ++j) AddListedSource(column, arcs, index[j], value[j], s0, s1, s2, s3);
  s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
}

// Two rows over their own lists at once: the rows' sums do not wait on each
// other, so one row's additions fill the other's latency. Each lane of each
// row adds exactly what BlockListedSources adds, in the same order.
template <class Arcs>
void BlockTwoListedRows(const double* column, Arcs arcs, const int* index, const double* value, int count,
                        const int* index2, const double* value2, int count2, V2 (&s)[4], V2 (&t)[4]) {
  V2 s0{}, s1{}, s2{}, s3{}, t0{}, t1{}, t2{}, t3{};
  const int both = std::min(count, count2);
  for (int j = 0; j < both; ++j) {
    const int f = index[j], g = index2[j];
    const double* w = column + static_cast<size_t>(f) * kLanes;
    const double* v = column + static_cast<size_t>(g) * kLanes;
    const V2 xf = {value[j], value[j]};
    const V2 yg = {value2[j], value2[j]};
    const unsigned m = arcs.Bits(f), n = arcs.Bits(g);
    s0 += arcs(Load(w) * xf, m);
    t0 += arcs(Load(v) * yg, n);
    s1 += arcs(Load(w + 2) * xf, m >> 2);
    t1 += arcs(Load(v + 2) * yg, n >> 2);
    s2 += arcs(Load(w + 4) * xf, m >> 4);
    t2 += arcs(Load(v + 4) * yg, n >> 4);
    s3 += arcs(Load(w + 6) * xf, m >> 6);
    t3 += arcs(Load(v + 6) * yg, n >> 6);
  }
  for (int j = both; j < count; ++j) AddListedSource(column, arcs, index[j], value[j], s0, s1, s2, s3);
  for (int j = both; j < count2; ++j) AddListedSource(column, arcs, index2[j], value2[j], t0, t1, t2, t3);
  s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
  t[0] = t0, t[1] = t1, t[2] = t2, t[3] = t3;
}

// Whether every weight of a block of destinations is finite, arc or not:
// a zero times a finite weight is a zero, times any other weight NaN, and
// NaN stays, in whatever order the products come. Two sources a step keep
// eight products in flight instead of waiting on four.
bool AllFinite(const double* column, int fromSize) {
  V2 a{}, b{}, c{}, d{}, e{}, g{}, h{}, k{};
  int f = 0;
  for (; f + 2 <= fromSize; f += 2, column += 2 * kLanes) {
    a *= Load(column);
    b *= Load(column + 2);
    c *= Load(column + 4);
    d *= Load(column + 6);
    e *= Load(column + 8);
    g *= Load(column + 10);
    h *= Load(column + 12);
    k *= Load(column + 14);
  }
  if (f < fromSize) {
    a *= Load(column);
    b *= Load(column + 2);
    c *= Load(column + 4);
    d *= Load(column + 6);
  }
  const V2 all = ((a + b) + (c + d)) + ((e + g) + (h + k));
  return all[0] == 0.0 && all[1] == 0.0;
}

// Whether every position of block b that holds a destination is an arc.
template <class Arcs>
bool AllPositionsAreArcs(Arcs arcs, int b, const TDenseShape& shape) {
  const int lanes = std::min(kLanes, shape.toSize - b * kLanes);
  const unsigned used = (1u << lanes) - 1u;
  unsigned all = used;
  for (int f = 0; f < shape.fromSize; ++f) all &= arcs.Bits(f);
  return all == used;
}

template <class Arcs>
void AggregateRows(const double* weights, const unsigned char* existsBits, const TDenseShape& shape, const double* x,
                   size_t xStride, double* net, size_t netStride, int numRows) {
  const int blocks = shape.Blocks();
  for (int b = 0; b < blocks; ++b) {
    const double* column = weights + static_cast<size_t>(b) * kLanes * shape.fromSize;
    const Arcs arcs{existsBits != nullptr ? existsBits + static_cast<size_t>(b) * shape.fromSize : nullptr};
    int r = 0;
    for (; r + 2 <= numRows; r += 2) {
      V2 s[4], t[4];
      const double* xr = x + static_cast<size_t>(r) * xStride;
      BlockTwoRows(column, arcs, shape.fromSize, xr, xr + xStride, s, t);
      double* netRow = net + static_cast<size_t>(r) * netStride;
      Store(s, b, shape, netRow);
      Store(t, b, shape, netRow + netStride);
    }
    if (r < numRows) {
      V2 s[4];
      BlockOneRow(column, arcs, shape.fromSize, x + static_cast<size_t>(r) * xStride, s);
      Store(s, b, shape, net + static_cast<size_t>(r) * netStride);
    }
  }
}

}  // namespace

void AggregateDense(const double* weights, const TDenseShape& shape, const double* x, double* net) {
  AggregateRows<AllArcs>(weights, nullptr, shape, x, 0, net, 0, 1);
}

void AggregateMasked(const double* weights, const unsigned char* existsBits, const TDenseShape& shape,
                     const double* x, double* net) {
  AggregateRows<ExistingArcs>(weights, existsBits, shape, x, 0, net, 0, 1);
}

void TSourceLists::Reserve(int numRows, int fromSize) {
  MIRK_CHECK(numRows >= 0 && fromSize >= 0);
  rowCapacity = std::max(rowCapacity, static_cast<size_t>(fromSize));
  const size_t rows = std::max(count.size(), static_cast<size_t>(numRows));
  count.resize(rows);
  allSources.resize(rows);
  index.resize(rows * rowCapacity);
  value.resize(rows * rowCapacity);
}

namespace {

// Whether the spans hold numRows rows of the given strides.
void CheckRows(const TDenseShape& shape, std::span<const double> x, size_t xStride, std::span<double> net,
               size_t netStride, int numRows) {
  const size_t last = static_cast<size_t>(numRows - 1);
  MIRK_CHECK(numRows == 1 ||
             (xStride >= static_cast<size_t>(shape.fromSize) && netStride >= static_cast<size_t>(shape.toSize)));
  MIRK_CHECK(x.size() >= last * xStride + static_cast<size_t>(shape.fromSize));
  MIRK_CHECK(net.size() >= last * netStride + static_cast<size_t>(shape.toSize));
}

// How many of x[0] to x[n - 1] are not zero (NaN counts), a pair at a time.
int CountNonzero(const double* x, int n) {
  V2Bits counts{};
  int f = 0;
  for (; f + 2 <= n; f += 2) counts -= Load(x + f) != 0.0;  // a true lane is -1
  int count = static_cast<int>(counts[0] + counts[1]);
  if (f < n) count += x[f] != 0.0 ? 1 : 0;
  return count;
}

// Lists the nonzero source values of every row (NaN counts as nonzero). A
// row with more than half of them nonzero takes every source, in the blocks
// that share their weight loads between two rows. Returns whether any row
// goes by its list.
bool ListSources(const TDenseShape& shape, const double* x, size_t xStride, int numRows, TSourceLists& lists) {
  MIRK_CHECK(lists.count.size() >= static_cast<size_t>(numRows) &&
             lists.rowCapacity >= static_cast<size_t>(shape.fromSize));
  const int fromSize = shape.fromSize;
  bool anyListed = false;
  for (int r = 0; r < numRows; ++r) {
    const double* row = x + static_cast<size_t>(r) * xStride;
    const int nonzero = CountNonzero(row, fromSize);
    const bool listed = 2 * nonzero <= fromSize;
    lists.count[static_cast<size_t>(r)] = listed ? nonzero : -1;
    if (!listed) continue;
    anyListed = true;
    int* index = lists.index.data() + static_cast<size_t>(r) * lists.rowCapacity;
    double* value = lists.value.data() + static_cast<size_t>(r) * lists.rowCapacity;
    int n = 0;
    for (int f = 0; f < fromSize; ++f) {
      // Written always, kept when nonzero: zeros come unpredictably.
      index[n] = f;
      value[n] = row[f];
      n += row[f] != 0.0 ? 1 : 0;
    }
  }
  return anyListed;
}

// Block b of destinations for every row: the listed rows over their lists
// when skipping, the others over every source, two rows at a time.
template <class Arcs>
void BlockForRows(const double* column, Arcs arcs, int b, const TDenseShape& shape, const double* x, size_t xStride,
                  double* net, size_t netStride, int numRows, TSourceLists& lists, bool skipping) {
  int numAll = 0;
  int waiting = -1;  // a listed row that waits for a second one
  const auto listed = [&](int r, const int*& index, const double*& value) {
    const size_t offset = static_cast<size_t>(r) * lists.rowCapacity;
    index = lists.index.data() + offset;
    value = lists.value.data() + offset;
    return lists.count[static_cast<size_t>(r)];
  };
  for (int r = 0; r < numRows; ++r) {
    const int count = lists.count[static_cast<size_t>(r)];
    if (!skipping || count < 0) {
      lists.allSources[static_cast<size_t>(numAll++)] = r;
      continue;
    }
    if (waiting < 0) {
      waiting = r;
      continue;
    }
    const int *index, *index2;
    const double *value, *value2;
    const int count1 = listed(waiting, index, value);
    listed(r, index2, value2);
    V2 s[4], t[4];
    BlockTwoListedRows(column, arcs, index, value, count1, index2, value2, count, s, t);
    Store(s, b, shape, net + static_cast<size_t>(waiting) * netStride);
    Store(t, b, shape, net + static_cast<size_t>(r) * netStride);
    waiting = -1;
  }
  if (waiting >= 0) {
    const int* index;
    const double* value;
    const int count = listed(waiting, index, value);
    V2 s[4];
    BlockListedSources(column, arcs, index, value, count, s);
    Store(s, b, shape, net + static_cast<size_t>(waiting) * netStride);
  }
  int i = 0;
  for (; i + 2 <= numAll; i += 2) {
    const size_t r = static_cast<size_t>(lists.allSources[static_cast<size_t>(i)]);
    const size_t q = static_cast<size_t>(lists.allSources[static_cast<size_t>(i + 1)]);
    V2 s[4], t[4];
    BlockTwoRows(column, arcs, shape.fromSize, x + r * xStride, x + q * xStride, s, t);
    Store(s, b, shape, net + r * netStride);
    Store(t, b, shape, net + q * netStride);
  }
  if (i < numAll) {
    const size_t r = static_cast<size_t>(lists.allSources[static_cast<size_t>(i)]);
    V2 s[4];
    BlockOneRow(column, arcs, shape.fromSize, x + r * xStride, s);
    Store(s, b, shape, net + r * netStride);
  }
}

// A block of destinations whose positions are all arcs needs no masks.
template <class Arcs>
void AggregateRowsSkipping(const double* weights, const unsigned char* existsBits, const TDenseShape& shape,
                           const double* x, size_t xStride, double* net, size_t netStride, int numRows,
                           TSourceLists& lists) {
  const bool anyListed = ListSources(shape, x, xStride, numRows, lists);
  for (int b = 0; b < shape.Blocks(); ++b) {
    const double* column = weights + static_cast<size_t>(b) * kLanes * shape.fromSize;
    const Arcs arcs{existsBits != nullptr ? existsBits + static_cast<size_t>(b) * shape.fromSize : nullptr};
    const bool skipping = anyListed && AllFinite(column, shape.fromSize);
    if (AllPositionsAreArcs(arcs, b, shape)) {
      BlockForRows(column, AllArcs{nullptr}, b, shape, x, xStride, net, netStride, numRows, lists, skipping);
    } else {
      BlockForRows(column, arcs, b, shape, x, xStride, net, netStride, numRows, lists, skipping);
    }
  }
}

}  // namespace

void AggregateDenseRows(const double* weights, const TDenseShape& shape, std::span<const double> x, size_t xStride,
                        std::span<double> net, size_t netStride, int numRows, TSourceLists& lists) {
  if (numRows <= 0) return;
  CheckRows(shape, x, xStride, net, netStride, numRows);
  AggregateRowsSkipping<AllArcs>(weights, nullptr, shape, x.data(), xStride, net.data(), netStride, numRows, lists);
}

void AggregateMaskedRows(const double* weights, const unsigned char* existsBits, const TDenseShape& shape,
                         std::span<const double> x, size_t xStride, std::span<double> net, size_t netStride,
                         int numRows, TSourceLists& lists) {
  if (numRows <= 0) return;
  CheckRows(shape, x, xStride, net, netStride, numRows);
  AggregateRowsSkipping<ExistingArcs>(weights, existsBits, shape, x.data(), xStride, net.data(), netStride, numRows,
                                      lists);
}

}  // namespace mirk::detail
