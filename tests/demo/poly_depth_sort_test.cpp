#include <random>
#include <utility>
#include <vector>

#include "demo/poly/depth_list.h"
#include "demo/poly/depth_sort.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

using Entries = std::vector<demo::DepthEntry>;

Entries Sorted(const Entries& entries, int16_t first, int16_t last) {
  for (size_t i = 0; i < entries.size(); ++i) demo::DepthList[i] = entries[i];
  demo::SortDepthList(first, last);
  return Entries(demo::DepthList, demo::DepthList + entries.size());
}

std::vector<uint16_t> Faces(const Entries& entries) {
  std::vector<uint16_t> faces;
  for (const demo::DepthEntry& e : entries) faces.push_back(e.face);
  return faces;
}

// The order of equal keys is part of the picture: it decides which of two
// equally deep faces is painted last.
TEST(PolyDepthSort, OrdersFarthestFirstWithItsOwnTieOrder) {
  struct Case {
    const char* name;
    Entries entries;
    int16_t first, last;
    std::vector<uint16_t> faces;
  };
  const Case cases[] = {
      {"no visible face", {{5, 7}, {1, 8}}, 0, -1, {7, 8}},
      {"one entry", {{5, 7}, {1, 8}}, 1, 1, {7, 8}},
      {"three equal keys", {{5, 0}, {5, 1}, {5, 2}}, 0, 2, {1, 0, 2}},
      {"four equal keys", {{5, 0}, {5, 1}, {5, 2}, {5, 3}}, 0, 3, {2, 3, 0, 1}},
      {"mixed keys", {{3, 0}, {9, 1}, {3, 2}, {7, 3}}, 0, 3, {1, 3, 0, 2}},
      {"signed keys", {{-1, 0}, {32767, 1}, {-32768, 2}, {0, 3}}, 0, 3, {1, 3, 0, 2}},
      {"only the range moves", {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, 1, 2, {0, 2, 1, 3}},
  };
  DemoProbe probe;
  probe.Run([&] {
    demo::AllocDepthList(16);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Faces(Sorted(c.entries, c.first, c.last)), c.faces);
    }
    demo::FreeDepthList();
  });
}

// Whatever the keys, the partitioning leaves every entry in place once and the
// keys falling.
TEST(PolyDepthSort, SortsLargeListsOfFewAndManyDistinctKeys) {
  DemoProbe probe;
  probe.Run([&] {
    demo::AllocDepthList(3000);
    std::mt19937 random(12);
    for (int spread : {1, 4, 100, 65536}) {
      SCOPED_TRACE(spread);
      Entries entries;
      for (uint16_t i = 0; i < 3000; ++i) {
        entries.push_back({int16_t(int(random() % uint32_t(spread)) - spread / 2), i});
      }
      Entries sorted = Sorted(entries, 0, 2999);
      std::vector<bool> seen(3000);
      for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) {
          EXPECT_GE(sorted[i - 1].key, sorted[i].key) << i;
        }
        EXPECT_EQ(sorted[i].key, entries[sorted[i].face].key);
        EXPECT_FALSE(seen[sorted[i].face]);
        seen[sorted[i].face] = true;
      }
    }
    demo::FreeDepthList();
  });
}

// The partitioning step by step, both halves by recursion, on plain ints.
void PartitionSort(Entries& list, int first, int last) {
  if (last < first) return;
  int pivot = list[size_t(int16_t(first + last) >> 1)].key;
  int i = first;
  int j = last;
  do {
    while (list[size_t(i)].key > pivot) ++i;
    while (list[size_t(j)].key < pivot) --j;
    if (i <= j) {
      std::swap(list[size_t(i)], list[size_t(j)]);
      ++i;
      --j;
    }
  } while (i < j);
  if (first < j) PartitionSort(list, first, j);
  if (i < last) PartitionSort(list, i, last);
}

// Every list of up to ten entries over three keys (so every pattern of ties
// a short range can hold), many lists of 17 to 80 entries over two to four
// keys (where longer ranges end their partitions in every way), then long
// lists of few and of many keys: the sort leaves each entry exactly where the
// partitioning steps put it.
TEST(PolyDepthSort, EveryTieEndsWhereThePartitioningPutsIt) {
  std::vector<Entries> lists;
  for (int n = 1; n <= 10; ++n) {
    int patterns = 1;
    for (int k = 0; k < n; ++k) patterns *= 3;
    for (int pattern = 0; pattern < patterns; ++pattern) {
      Entries entries;
      for (int k = 0, rest = pattern; k < n; ++k, rest /= 3) {
        entries.push_back({int16_t(rest % 3 - 1), uint16_t(k)});
      }
      lists.push_back(entries);
    }
  }
  std::mt19937 random(7);
  for (int size = 17; size <= 80; ++size) {
    for (int list = 0; list < 60; ++list) {
      Entries entries;
      for (int k = 0; k < size; ++k) {
        entries.push_back({int16_t(random() % uint32_t(2 + list % 3)), uint16_t(k)});
      }
      lists.push_back(entries);
    }
  }
  for (int spread : {2, 3, 16, 500, 65536}) {
    for (int size : {40, 500, 3000}) {
      Entries entries;
      for (int k = 0; k < size; ++k) {
        entries.push_back({int16_t(int(random() % uint32_t(spread)) - spread / 2), uint16_t(k)});
      }
      lists.push_back(entries);
    }
  }
  DemoProbe probe;
  probe.Run([&] {
    demo::AllocDepthList(3000);
    for (const Entries& entries : lists) {
      Entries expected = entries;
      PartitionSort(expected, 0, int(entries.size()) - 1);
      Entries sorted = Sorted(entries, 0, int16_t(entries.size() - 1));
      ASSERT_EQ(Faces(sorted), Faces(expected)) << entries.size() << " entries";
    }
    demo::FreeDepthList();
  });
}

TEST(PolyDepthList, AnEntryPastTheCapacityIsAnInternalError) {
  struct Case {
    const char* name;
    uint16_t capacity;  // 0: no list allocated
    int16_t entry;
    int exitCode;
  };
  const Case cases[] = {
      {"last entry", 3, 2, 0},
      {"one past", 3, 3, 255},
      {"no list", 0, 0, 255},
      {"negative", 3, -1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoProbe probe;
    int code = probe.RunUntilExit([&] {
      if (c.capacity) demo::AllocDepthList(c.capacity);
      demo::PutDepthEntry(c.entry, 11, 22);
      EXPECT_EQ(demo::DepthList[c.entry].key, 11);
      EXPECT_EQ(demo::DepthList[c.entry].face, 22);
      demo::FreeDepthList();
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(probe.console, c.exitCode ? "Error interno\r\n" : "");
  }
}

}  // namespace
}  // namespace demo_test
