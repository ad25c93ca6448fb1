/*
 * Tests PLT_AcquireInstanceSlot, which hands out one of kPLT_InstanceSlots named-mutex slots per
 * tool name. Slots are taken from 7 downward. When all are held, the call returns -1 and a null
 * handle, and closing a handle frees its slot for the next caller.
 */
#include "framework/instance_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/os/os.h"

namespace {

// A name of this test run only, so parallel runs never share slots.
std::string UniqueToolName() {
  // Adds the low 16 bits of a function address to the clock value to make the name more distinct.
  return "brovextest_" + std::to_string(FND_OsMilliseconds()) + "_" +
         std::to_string(reinterpret_cast<uintptr_t>(&UniqueToolName) & 0xFFFF);
}

TEST(InstanceLimit, EightSlotsFromSevenDownAFreedSlotIsTakenAgain) {
  std::string tool = UniqueToolName();
  void* handles[kPLT_InstanceSlots] = {};
  for (int expected = 7; expected >= 0; --expected) {
    void* handle = nullptr;
    EXPECT_EQ(PLT_AcquireInstanceSlot(tool.c_str(), &handle), expected);
    ASSERT_NE(handle, nullptr);
    handles[expected] = handle;
  }

  // Starts non-null so the test can see the failed call clear it.
  void* ninth = reinterpret_cast<void*>(1);
  EXPECT_EQ(PLT_AcquireInstanceSlot(tool.c_str(), &ninth), -1);
  EXPECT_EQ(ninth, nullptr);

  // Slot 5 is the only free one, so the next acquire must find it, even though higher slots are
  // held.
  FND_OsCloseNamedMutex(handles[5]);
  void* again = nullptr;
  EXPECT_EQ(PLT_AcquireInstanceSlot(tool.c_str(), &again), 5);
  handles[5] = again;

  for (void* handle : handles) FND_OsCloseNamedMutex(handle);
  void* first = nullptr;
  // With every handle closed, the search starts at 7 again.
  EXPECT_EQ(PLT_AcquireInstanceSlot(tool.c_str(), &first), 7) << "all freed";
  FND_OsCloseNamedMutex(first);
}

}  // namespace
