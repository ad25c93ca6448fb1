// Paths, the router's lifetime, provider commands, the memory map and the
// operations a provider takes over.
#include <cstring>
#include <functional>

#include "mod_test_support.h"

using namespace modaccess;

namespace {

using ModBinding = ModTest;

TEST_F(ModBinding, RouterLivesFromTheFirstSelectUntilTheLastPathIsDestroyed) {
  // Destroying the paths in either order must unload the router only with the last path.
  for (bool firstGoesFirst : {true, false}) {
    ASSERT_EQ(ResidentRouter(), nullptr);
    MOD_Path* first = nullptr;
    MOD_Path* second = nullptr;
    ASSERT_EQ(MOD_SelectPath("parallel", &first), MOD_OK);
    ASSERT_EQ(MOD_SelectPath("serial", &second), MOD_OK);
    EXPECT_NE(ResidentRouter(), nullptr);
    EXPECT_EQ(MOD_DestroyPath(firstGoesFirst ? first : second), MOD_OK);
    EXPECT_NE(ResidentRouter(), nullptr) << "one path is still live";
    EXPECT_EQ(MOD_DestroyPath(firstGoesFirst ? second : first), MOD_OK);
    EXPECT_EQ(ResidentRouter(), nullptr) << "the second destroy unloads the router";
  }
}

// Each failure leaves no path behind and the router unloaded (checked in TearDown).
TEST_F(ModBinding, FailedSelectionsReturnTheirCodeAndLeaveNothingBehind) {
  struct Case {
    const char* mySelector;
    uint32_t myResult;
  };
  const Case cases[] = {
      {"parallel selectfail=0x2345", 0x2345},
      {"type=7", MOD_ERR_PATH_TYPE},
      {"type=3", MOD_ERR_PATH_TYPE},
      {"parallel openfail=0x77", 0x77},
      {"serial openfail=0x78", 0x78},
      {"parallel unknown-token", kSimBadSelector},
  };
  for (const Case& c : cases) {
    // The pointer starts out non-null, pointing at itself, so the test shows that a failure writes
    // null and does not leave the old value.
    MOD_Path* path = reinterpret_cast<MOD_Path*>(&path);
    EXPECT_EQ(MOD_SelectPath(c.mySelector, &path), c.myResult) << c.mySelector;
    EXPECT_EQ(path, nullptr) << c.mySelector;
    EXPECT_EQ(ResidentRouter(), nullptr) << c.mySelector;
  }
}

TEST_F(ModBinding, UserSelectionTakesTheRoutersChoice) {
  Open("parallel");
  // The router is set to answer a user selection with a serial path, selection 5 and result 0.
  mySim.mySetUserChoice("serial", 5, 0);
  uint32_t selection = 99;
  MOD_Path* chosen = nullptr;
  ASSERT_EQ(MOD_UserSelectPath(&selection, &chosen), MOD_OK);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(selection, 5u);
  EXPECT_EQ(chosen->myPathType, uint32_t(MOD_PATH_SERIAL));
  EXPECT_EQ(chosen->mySerialLink, 1);
  EXPECT_EQ(MOD_DestroyPath(chosen), MOD_OK);

  // A non-zero result stands for a cancel. The selection must become 0 and the path null, even
  // though the path held a live pointer before.
  mySim.mySetUserChoice("parallel", 7, 0x99);
  selection = 42;
  chosen = myPath;
  EXPECT_EQ(MOD_UserSelectPath(&selection, &chosen), 0x99u) << "the user cancelled";
  EXPECT_EQ(selection, 0u);
  EXPECT_EQ(chosen, nullptr);
}

TEST_F(ModBinding, ParallelOpeningSetsTheDefaultMapAndTheWaitFlag) {
  Open("parallel");
  for (uint32_t i = 0; i < kMapCount; ++i) EXPECT_EQ(myPath->myMap[i], kDefaultMap[i]) << i;
  EXPECT_EQ(myPath->myPathType, uint32_t(MOD_PATH_PARALLEL));
  EXPECT_EQ(myPath->myWaitEvent, 1);
  EXPECT_EQ(myPath->mySerialLink, 0);
  EXPECT_EQ(myPath->myTimerResolution, 1) << "1 ms timer resolution held while the path lives";
  EXPECT_EQ(myPath->myProviderContext, myHandle);
  for (void* slot : myPath->myOverrides) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(Count(kSimOverrideQueries), uint32_t(kOverrideCount)) << "every slot is asked about";
}

TEST_F(ModBinding, PathNameAndProviderCommandsGoToTheRouter) {
  Open("parallel");
  char name[64] = {};
  ASSERT_EQ(MOD_PathName(myPath, name, sizeof name), MOD_OK);
  EXPECT_STREQ(name, "Simulated parallel path");
  // A 4-byte buffer is too small for the name, and the router's error is passed on as is.
  EXPECT_EQ(MOD_PathName(myPath, name, 4), uint32_t(MOD_ERR_ARGUMENT)) << "the router's own result";

  MOD_CommandBlock block{};
  block.myCode = MOD_COMMAND_LED;
  block.myLength = 2;
  block.myData[0] = 0x12;
  block.myData[1] = 0x34;
  ASSERT_EQ(MOD_ProviderSpecificCommand(myPath, &block), MOD_OK);
  // The call itself succeeds, and the provider's status is written back into the block's code
  // field.
  EXPECT_EQ(block.myCode, uint32_t(MOD_STATUS_DONE)) << "the provider's status comes back in the block";
  EXPECT_EQ(mySim.myLedState(myHandle), 0x1234u);

  // An unknown code still returns OK from the call, but the status in the block reports it as not
  // supported.
  block.myCode = 0x77;
  block.myLength = 0;
  ASSERT_EQ(MOD_ProviderSpecificCommand(myPath, &block), MOD_OK);
  EXPECT_EQ(block.myCode, uint32_t(MOD_STATUS_NOT_SUPPORTED));
}

TEST_F(ModBinding, MemoryAddressesAreStoredOnEitherPathType) {
  for (const char* selector : {"parallel", "serial"}) {
    MOD_Path* path = nullptr;
    ASSERT_EQ(MOD_SelectPath(selector, &path), MOD_OK);
    ASSERT_EQ(MOD_SetMemoryAddress(path, 1, 2, 3, 4, 5, 6, 7, 8), MOD_OK);
    // The eight arguments are stored in order, so entry i holds i + 1.
    for (uint32_t i = 0; i < kMapCount; ++i) EXPECT_EQ(path->myMap[i], i + 1) << selector;
    EXPECT_EQ(MOD_DestroyPath(path), MOD_OK);
  }
}

TEST_F(ModBinding, DpramSizeMovesTheInAndOutAreasOnParallelPathsOnly) {
  struct Case {
    uint32_t mySize;
    uint32_t myResult;
    uint32_t myIn;
    uint32_t myOut;
  };
  const Case cases[] = {
      {4096, MOD_OK, 0x000, 0x600},
      {2048, MOD_OK, 0x800, 0xA00},
      {1024, MOD_ERR_ARGUMENT, 0x800, 0xA00},
      {0, MOD_ERR_ARGUMENT, 0x800, 0xA00},
      {8192, MOD_ERR_ARGUMENT, 0x800, 0xA00},
  };
  Open("parallel");
  for (const Case& c : cases) {
    // Each case first resets the size to 2048, so a refused size is compared against the default
    // map, not the previous case.
    MOD_SetDpramSize(myPath, 2048);
    EXPECT_EQ(MOD_SetDpramSize(myPath, c.mySize), c.myResult) << c.mySize;
    EXPECT_EQ(myPath->myMap[kMapIn], c.myIn) << c.mySize;
    EXPECT_EQ(myPath->myMap[kMapOut], c.myOut) << c.mySize;
    // Only the In and Out entries move. Every entry from the mailbox to the module onwards keeps
    // its default.
    for (uint32_t i = kMapMailboxToModule; i < kMapCount; ++i) EXPECT_EQ(myPath->myMap[i], kDefaultMap[i]);
  }

  MOD_Path* serial = nullptr;
  ASSERT_EQ(MOD_SelectPath("serial", &serial), MOD_OK);
  ASSERT_EQ(MOD_SetMemoryAddress(serial, 1, 2, 3, 4, 5, 6, 7, 8), MOD_OK);
  // A serial path accepts any size, even one refused on a parallel path, and leaves the map set by
  // MOD_SetMemoryAddress untouched.
  EXPECT_EQ(MOD_SetDpramSize(serial, 1024), MOD_OK) << "ignored on a serial path";
  EXPECT_EQ(MOD_SetDpramSize(serial, 4096), MOD_OK);
  EXPECT_EQ(serial->myMap[kMapIn], 1u);
  EXPECT_EQ(serial->myMap[kMapOut], 2u);
  EXPECT_EQ(MOD_DestroyPath(serial), MOD_OK);
}

TEST_F(ModBinding, NullArgumentsAreRefused) {
  EXPECT_EQ(MOD_SelectPath("parallel", nullptr), uint32_t(MOD_ERR_ARGUMENT));
  EXPECT_EQ(MOD_UserSelectPath(nullptr, nullptr), uint32_t(MOD_ERR_ARGUMENT));
  EXPECT_EQ(MOD_DestroyPath(nullptr), uint32_t(MOD_ERR_ARGUMENT));
  EXPECT_EQ(MOD_ReadInArea(nullptr, 0, nullptr, 0, 10), uint32_t(MOD_ERR_ARGUMENT));
  EXPECT_EQ(MOD_Reset(nullptr, 0, 10), uint32_t(MOD_ERR_ARGUMENT));
  // None of the refused calls loads the router.
  EXPECT_EQ(ResidentRouter(), nullptr);
}

// One entry per slot: the export, called on a path whose provider implements it.
struct OverrideCase {
  const char* myName;
  std::function<uint32_t(MOD_Path*)> myCall;
  uint32_t myArgument;  // what the provider saw first
};

// The order must match kOverrideNames slot by slot, as the test checks. Each call passes a
// distinct first argument, so the provider's record shows which value arrived.
const OverrideCase kOverrideCases[] = {
    {"MOD_ModuleInfo", [](MOD_Path* p) { MOD_InfoRecord r{}; return MOD_ModuleInfo(p, &r, 11); }, 11},
    {"MOD_ModuleStatus", [](MOD_Path* p) { MOD_StatusRecord r{}; return MOD_ModuleStatus(p, &r, 12); }, 12},
    {"MOD_ReadControlArea", [](MOD_Path* p) { uint8_t b[4]; return MOD_ReadControlArea(p, 3, b, 4, 9); }, 3},
    {"MOD_ReadFieldbusArea", [](MOD_Path* p) { uint8_t b[4]; return MOD_ReadFieldbusArea(p, 4, b, 4, 9); }, 4},
    {"MOD_ReadInArea", [](MOD_Path* p) { uint8_t b[4]; return MOD_ReadInArea(p, 5, b, 4, 9); }, 5},
    {"MOD_ReadOutArea", [](MOD_Path* p) { uint8_t b[4]; return MOD_ReadOutArea(p, 6, b, 4, 9); }, 6},
    {"MOD_ReceiveMail", [](MOD_Path* p) { MOD_MailMessage m{}; return MOD_ReceiveMail(p, &m, 13); }, 13},
    {"MOD_ReleaseArea", [](MOD_Path* p) { return MOD_ReleaseArea(p, 2, 9); }, 2},
    {"MOD_RequestArea", [](MOD_Path* p) { return MOD_RequestArea(p, 4, 9); }, 4},
    {"MOD_Reset", [](MOD_Path* p) { return MOD_Reset(p, 2, 9); }, 2},
    {"MOD_SendMail", [](MOD_Path* p) { MOD_MailMessage m{}; return MOD_SendMail(p, &m, 14); }, 14},
    {"MOD_SetDpramSize", [](MOD_Path* p) { return MOD_SetDpramSize(p, 4096); }, 4096},
    {"MOD_WriteControlArea", [](MOD_Path* p) { uint8_t b[4]{}; return MOD_WriteControlArea(p, 7, b, 4, 9); }, 7},
    {"MOD_WriteFieldbusArea", [](MOD_Path* p) { uint8_t b[4]{}; return MOD_WriteFieldbusArea(p, 8, b, 4, 9); }, 8},
    {"MOD_WriteInArea", [](MOD_Path* p) { uint8_t b[4]{}; return MOD_WriteInArea(p, 9, b, 4, 9); }, 9},
    {"MOD_SetMemoryAddress", [](MOD_Path* p) { return MOD_SetMemoryAddress(p, 10, 2, 3, 4, 5, 6, 7, 8); }, 10},
};

TEST_F(ModBinding, AnOperationTheProviderImplementsIsHandedOverWhole) {
  // Keeps the table's size in step with the number of override slots.
  static_assert(std::size(kOverrideCases) == kOverrideCount);
  for (uint32_t slot = 0; slot < kOverrideCount; ++slot) {
    const OverrideCase& c = kOverrideCases[slot];
    SCOPED_TRACE(c.myName);
    ASSERT_STREQ(c.myName, kOverrideNames[slot]);
    // The provider returns 0x4321, so the result can only have come from the override.
    Open(std::string("parallel overrideresult=0x4321 override=") + c.myName);
    for (uint32_t other = 0; other < kOverrideCount; ++other) {
      // Only the named slot is filled, and every other slot stays null.
      EXPECT_EQ(myPath->myOverrides[other] != nullptr, other == slot) << kOverrideNames[other];
    }
    ClearLog();
    EXPECT_EQ(c.myCall(myPath), 0x4321u);
    uint32_t argument = 0;
    EXPECT_EQ(mySim.myOverrideCalls(myHandle, c.myName, &argument), 1u);
    EXPECT_EQ(argument, c.myArgument) << "the caller's arguments reach the provider";
    // An empty log shows the library made no memory accesses of its own: no handshake and no map
    // update.
    EXPECT_TRUE(Log().empty()) << "nothing of the library's own protocol runs";
    EXPECT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

TEST_F(ModBinding, MapSettersContinueWhenTheProviderAgrees) {
  Open("parallel override=MOD_SetMemoryAddress override=MOD_SetDpramSize");
  // Both setters are overridden. When the provider returns OK, the library still applies the
  // change to its own map.
  ASSERT_EQ(MOD_SetDpramSize(myPath, 4096), MOD_OK);
  EXPECT_EQ(myPath->myMap[kMapIn], 0x000u);
  ASSERT_EQ(MOD_SetMemoryAddress(myPath, 1, 2, 3, 4, 5, 6, 7, 8), MOD_OK);
  // The eighth argument is the module register's entry.
  EXPECT_EQ(myPath->myMap[kMapModuleRegister], 8u);
  EXPECT_EQ(mySim.myOverrideCalls(myHandle, "MOD_SetDpramSize", nullptr), 1u);
  EXPECT_EQ(mySim.myOverrideCalls(myHandle, "MOD_SetMemoryAddress", nullptr), 1u);
}

TEST_F(ModBinding, WithoutProviderHandleNoOperationIsAskedAbout) {
  Open("parallel noprovider override=MOD_ReadInArea");
  // Without a provider handle, no override query is made, even though one is requested in the
  // selector.
  EXPECT_EQ(Count(kSimOverrideQueries), 0u);
  for (void* slot : myPath->myOverrides) EXPECT_EQ(slot, nullptr);
}

TEST_F(ModBinding, SerialPathsTakeNoOverrides) {
  // Serial paths never ask the provider for overrides.
  Open("serial override=MOD_SendMail");
  EXPECT_EQ(Count(kSimOverrideQueries), 0u);
  for (void* slot : myPath->myOverrides) EXPECT_EQ(slot, nullptr);
}

}  // namespace
