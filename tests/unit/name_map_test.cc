// The flat map of names: the first of a name stays, every name is found after the map has
// grown many times, names that share their hash slot or differ only in length are told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/name_map.h"

namespace varnoke {
namespace {

TEST(NameMapTest, TheFirstOfANameStays) {
  NameMap map;
  EXPECT_EQ(map.Find("Start"), -1) << "an empty map holds nothing";
  EXPECT_TRUE(map.Insert("Start", 3));
  EXPECT_FALSE(map.Insert("Start", 7));
  EXPECT_EQ(map.Find("Start"), 3);
  EXPECT_EQ(map.Size(), 1u);
}

TEST(NameMapTest, AnEmptyNameAndNamesThatDifferOnlyInLengthOrCaseAreTheirOwn) {
  NameMap map;
  ASSERT_TRUE(map.Insert("", 1));
  ASSERT_TRUE(map.Insert("a", 2));
  ASSERT_TRUE(map.Insert("aa", 3));
  ASSERT_TRUE(map.Insert("A", 4));
  EXPECT_EQ(map.Find(""), 1);
  EXPECT_EQ(map.Find("a"), 2);
  EXPECT_EQ(map.Find("aa"), 3);
  EXPECT_EQ(map.Find("A"), 4);
  EXPECT_EQ(map.Find("aaa"), -1);
}

TEST(NameMapTest, EveryNameIsFoundAfterGrowingWithOrWithoutRoomMadeFirst) {
  std::vector<std::string> names;
  for (int i = 0; i < 50000; ++i) names.push_back("l" + std::to_string(i));
  for (bool reserved : {false, true}) {
    NameMap map;
    if (reserved) map.Reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_TRUE(map.Insert(names[i], static_cast<uint32_t>(i))) << names[i];
    }
    for (size_t i = 0; i < names.size(); i += 7) {
      ASSERT_FALSE(map.Insert(names[i], 0)) << "a name is there once: " << names[i];
    }
    EXPECT_EQ(map.Size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(map.Find(names[i]), static_cast<int64_t>(i)) << names[i];
    }
    EXPECT_EQ(map.Find("l50000"), -1);
    EXPECT_EQ(map.Find("l"), -1);
    map.Clear();
    EXPECT_EQ(map.Find("l0"), -1);
    EXPECT_EQ(map.Size(), 0u);
  }
}

}  // namespace
}  // namespace varnoke
