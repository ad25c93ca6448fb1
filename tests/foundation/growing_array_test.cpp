#include "foundation/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/strings.h"

namespace {

template <typename T, uint32_t N>
std::vector<T> Values(const FND_GrowingArray<T, N>& a) {
  return std::vector<T>(a.begin(), a.end());
}

template <uint32_t N>
void FillSequence(FND_GrowingArray<int, N>& a, uint32_t count) {
  ASSERT_TRUE(a.Resize(count));
  for (uint32_t i = 0; i < count; ++i) a[i] = int(i + 1);
}

std::vector<int> Sequence(int count) {
  std::vector<int> v;
  for (int i = 1; i <= count; ++i) v.push_back(i);
  return v;
}

template <typename T>
bool AllZero(const T* items, uint32_t count) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(items);
  for (size_t i = 0; i < count * sizeof(T); ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// The layout is stored: one pointer and a 32-bit count.
static_assert(sizeof(FND_GrowingArray<int, 16>) == sizeof(void*) + (sizeof(void*) > 4 ? 8 : 4));

TEST(GrowingArrayTest, CapacityRoundsUpToTheStep) {
  struct Case {
    uint32_t count, step16, step4;
  };
  const Case cases[] = {{0, 0, 0}, {1, 16, 4}, {4, 16, 4}, {5, 16, 8}, {16, 16, 16}, {17, 32, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ((FND_GrowingArray<int, 16>::Capacity(c.count)), c.step16) << c.count;
    EXPECT_EQ((FND_GrowingArray<int, 4>::Capacity(c.count)), c.step4) << c.count;
  }
  // Near the top of the range the rounding must not wrap around to zero.
  EXPECT_EQ((FND_GrowingArray<int, 16>::Capacity(0xFFFFFFF0u)), 0xFFFFFFF0u);
  EXPECT_EQ((FND_GrowingArray<int, 3>::Capacity(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

// Each step starts from the previous one's array, as the rounding rules are
// about moving between counts.
TEST(GrowingArrayTest, ResizeReallocatesOnlyWhenTheRoundedCapacityChanges) {
  struct Step {
    uint32_t from, to;
    bool reallocates;
  };
  const Step steps[] = {
      {0, 1, true},     // first block of 16
      {1, 16, false},   // still 16
      {16, 17, true},   // 32, copies 16
      {17, 3, true},    // back to 16, copies 3
      {3, 17, true},    // 32 again
      {17, 16, true},   // shrinking to a multiple of the step
      {16, 17, true},   //
      {17, 20, false},  // still 32
      {20, 32, false},  //
      {32, 0, true},    // frees the block
  };
  FND_GrowingArray<int, 16> a;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.from << " -> " << s.to);
    ASSERT_EQ(a.Count(), s.from);
    for (uint32_t i = 0; i < s.from; ++i) a[i] = int(i + 1);
    const int* before = a.Items();

    ASSERT_TRUE(a.Resize(s.to));
    EXPECT_EQ(a.Count(), s.to);
    EXPECT_EQ(a.Items() != before, s.reallocates);
    if (s.to == 0) {
      EXPECT_EQ(a.Items(), nullptr);
      continue;
    }
    uint32_t kept = s.from < s.to ? s.from : s.to;
    for (uint32_t i = 0; i < kept; ++i) ASSERT_EQ(a[i], int(i + 1)) << i;
    // Whether a new block or the old one, items beyond the old count are zero.
    EXPECT_TRUE(AllZero(a.Items() + kept, s.to - kept));
  }
}

template <uint32_t N>
void CheckAppendReallocatesAtMultiplesOfStep() {
  SCOPED_TRACE(::testing::Message() << "step " << N);
  FND_GrowingArray<int, N> a;
  for (uint32_t i = 0; i < 3 * N + 1; ++i) {
    const int* before = a.Items();
    ASSERT_TRUE(a.Append(int(i + 1)));
    EXPECT_EQ(a.Items() != before, i % N == 0) << "append at count " << i;
  }
  EXPECT_EQ(Values(a), Sequence(int(3 * N + 1)));
}

TEST(GrowingArrayTest, AppendReallocatesExactlyAtMultiplesOfStep) {
  CheckAppendReallocatesAtMultiplesOfStep<1>();
  CheckAppendReallocatesAtMultiplesOfStep<4>();
  CheckAppendReallocatesAtMultiplesOfStep<16>();
}

TEST(GrowingArrayTest, InsertAt) {
  struct Case {
    uint32_t count;
    uint32_t index;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0, 0, {0}},
      {3, 0, {0, 1, 2, 3}},
      {3, 1, {1, 0, 2, 3}},
      {3, 3, {1, 2, 3, 0}},        // at the end appends
      {3, 99, {1, 2, 3, 0}},       // beyond the end appends
      {4, 2, {1, 2, 0, 3, 4}},     // full block: reallocates, then shifts
      {8, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << " index " << c.index);
    FND_GrowingArray<int, 4> a;
    FillSequence(a, c.count);
    ASSERT_TRUE(a.InsertAt(0, c.index));
    EXPECT_EQ(Values(a), c.expected);
  }
}

TEST(GrowingArrayTest, RemoveAtAndRemoveUnordered) {
  struct Case {
    uint32_t index;
    std::vector<int> ordered;
    std::vector<int> unordered;
  };
  const Case cases[] = {
      {0, {2, 3, 4, 5}, {5, 2, 3, 4}},
      {2, {1, 2, 4, 5}, {1, 2, 5, 4}},
      {4, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},  // out of range: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index);
    FND_GrowingArray<int, 4> ordered;
    FillSequence(ordered, 5);
    const int* block = ordered.Items();
    ordered.RemoveAt(c.index);
    EXPECT_EQ(Values(ordered), c.ordered);
    EXPECT_EQ(ordered.Items(), block);  // removing never reallocates

    FND_GrowingArray<int, 4> unordered;
    FillSequence(unordered, 5);
    unordered.RemoveUnordered(c.index);
    EXPECT_EQ(Values(unordered), c.unordered);
  }

  FND_GrowingArray<int, 4> empty;
  empty.RemoveAt(0);
  empty.RemoveUnordered(0);
  EXPECT_EQ(empty.Count(), 0u);
}

// Passing one of the array's own items must work although the item moves.
TEST(GrowingArrayTest, AddingAnItemOfTheSameArray) {
  FND_GrowingArray<int, 4> a;
  FillSequence(a, 4);
  ASSERT_TRUE(a.Append(a[0]));  // reallocates first
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 1}));
  ASSERT_TRUE(a.InsertAt(a[2], 0));  // shifts the item before storing it
  EXPECT_EQ(Values(a), (std::vector<int>{3, 1, 2, 3, 4, 1}));

  FND_GrowingArray<int, 4> full;
  FillSequence(full, 8);
  ASSERT_TRUE(full.InsertAt(full[7], 1));  // reallocates and shifts
  EXPECT_EQ(Values(full), (std::vector<int>{1, 8, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(GrowingArrayTest, NewStaticStringItemsAreZeroFilled) {
  using Name = FND_StaticString<8>;
  FND_GrowingArray<Name, 4> a;
  ASSERT_TRUE(a.Resize(3));
  EXPECT_TRUE(AllZero(a.Items(), 4));  // the whole block, spare item included

  Name filled;
  std::memset(&filled, 0x41, sizeof(filled));
  filled.Assign(u"abc");
  for (uint32_t i = 0; i < 3; ++i) a[i] = filled;
  ASSERT_TRUE(a.Append(filled));
  ASSERT_TRUE(a.Append(filled));  // the new block
  EXPECT_EQ(std::memcmp(&a[4], &filled, sizeof(Name)), 0);  // bytes after the terminator too
  EXPECT_TRUE(AllZero(a.Items() + 5, 3));

  // Shrinking and growing inside one block must not bring back old bytes.
  ASSERT_TRUE(a.Resize(1));
  ASSERT_TRUE(a.Resize(4));
  EXPECT_EQ(a.Items()[0].Length(), 3u);
  EXPECT_TRUE(AllZero(a.Items() + 1, 3));
}

TEST(GrowingArrayTest, ImpossibleCountFailsAndKeepsTheArray) {
  FND_GrowingArray<int, 16> a;
  FillSequence(a, 5);
  const int* block = a.Items();

  FND_ClearLastError();
  EXPECT_FALSE(a.Resize(0xFFFFFFFFu));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(a.Items(), block);
  EXPECT_EQ(Values(a), Sequence(5));
}

TEST(GrowingArrayTest, ClearFreesPointeesStayUntouched) {
  int pointee = 7;
  FND_GrowingArray<int*, 4> a;
  ASSERT_TRUE(a.Append(&pointee));
  a.Clear();
  EXPECT_EQ(a.Items(), nullptr);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(pointee, 7);
  ASSERT_TRUE(a.Append(&pointee));  // usable again
  EXPECT_EQ(a[0], &pointee);
}

}  // namespace
