#include "mod_test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace {

#if defined(_WIN32)
void* Symbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
#else
void* Symbol(void* module, const char* name) { return dlsym(module, name); }
#endif

template <typename Fn>
bool Bind(void* module, Fn*& slot, const char* name) {
  slot = reinterpret_cast<Fn*>(Symbol(module, name));
  return slot != nullptr;
}

}  // namespace

#if defined(_WIN32)
void* ResidentRouter() { return GetModuleHandleA(MODACCESS_ROUTER_FILE); }
#else
// The library loads the router from the program's folder, so that is the name
// under which it is resident.
void* ResidentRouter() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - sizeof MODACCESS_ROUTER_FILE);
  if (length <= 0) return nullptr;
  std::string file(path, size_t(length));
  file = file.substr(0, file.rfind('/') + 1) + MODACCESS_ROUTER_FILE;
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);
  return module;
}
#endif

bool BindSimHooks(SimHooks* hooks) {
  void* module = ResidentRouter();
  if (module == nullptr) return false;
  bool ok = Bind(module, hooks->myConfigure, "SimConfigure");
  ok &= Bind(module, hooks->myPeek, "SimPeek");
  ok &= Bind(module, hooks->myPoke, "SimPoke");
  ok &= Bind(module, hooks->myAccessLog, "SimAccessLog");
  ok &= Bind(module, hooks->myClearLog, "SimClearLog");
  ok &= Bind(module, hooks->myCounter, "SimCounter");
  ok &= Bind(module, hooks->myQueueMail, "SimQueueMail");
  ok &= Bind(module, hooks->myTakenMail, "SimTakenMail");
  ok &= Bind(module, hooks->myQueueSerialAnswer, "SimQueueSerialAnswer");
  ok &= Bind(module, hooks->myLastSerialRequest, "SimLastSerialRequest");
  ok &= Bind(module, hooks->myOverrideCalls, "SimOverrideCalls");
  ok &= Bind(module, hooks->myLedState, "SimLedState");
  ok &= Bind(module, hooks->mySetUserChoice, "SimSetUserChoice");
  ok &= Bind(module, hooks->myInAmount, "TP_SerialGetInAmount");
  return ok;
}

void ModTest::TearDown() {
  if (myPath != nullptr) {
    EXPECT_EQ(MOD_DestroyPath(myPath), MOD_OK);
  }
  myPath = nullptr;
  EXPECT_EQ(ResidentRouter(), nullptr) << "the router outlived the last path";
}

void ModTest::Open(const std::string& selector) {
  ASSERT_EQ(MOD_SelectPath(selector.c_str(), &myPath), MOD_OK) << selector;
  ASSERT_NE(myPath, nullptr);
  myHandle = myPath->myHandle;
  ASSERT_TRUE(BindSimHooks(&mySim));
}

void ModTest::Configure(const std::string& tokens) { ASSERT_EQ(mySim.myConfigure(myHandle, tokens.c_str()), 0u); }

Bytes ModTest::Peek(uint16_t address, uint32_t length) {
  Bytes bytes(length);
  EXPECT_EQ(mySim.myPeek(myHandle, address, bytes.data(), length), 0u);
  return bytes;
}

void ModTest::Poke(uint16_t address, const Bytes& bytes) {
  ASSERT_EQ(mySim.myPoke(myHandle, address, bytes.data(), uint32_t(bytes.size())), 0u);
}

std::vector<SimAccess> ModTest::Log() {
  std::vector<SimAccess> log(mySim.myAccessLog(myHandle, nullptr, 0));
  mySim.myAccessLog(myHandle, log.data(), uint32_t(log.size()));
  return log;
}

size_t ModTest::Accesses(uint32_t kind, uint16_t address) {
  size_t count = 0;
  for (const SimAccess& access : Log()) {
    if (access.myKind == kind && address >= access.myAddress && address < access.myAddress + access.myLength) {
      ++count;
    }
  }
  return count;
}

size_t ModTest::ExactAccesses(uint32_t kind, uint16_t address, uint32_t length) {
  size_t count = 0;
  for (const SimAccess& access : Log()) {
    if (access.myKind == kind && access.myAddress == address && access.myLength == length) ++count;
  }
  return count;
}

Bytes ModTest::LastSerialRequest() {
  Bytes frame(mySim.myLastSerialRequest(myHandle, nullptr, 0));
  mySim.myLastSerialRequest(myHandle, frame.data(), uint32_t(frame.size()));
  return frame;
}

MOD_MailMessage MakeMail(uint16_t word0, uint16_t dataLength, uint8_t seed) {
  MOD_MailMessage mail{};
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) mail.myHeader[i] = uint16_t(0x1100 * (i + 1) + seed);
  mail.myHeader[0] = word0;
  mail.myHeader[3] = dataLength;
  for (int i = 0; i < MOD_MAIL_DATA_MAX; ++i) mail.myData[i] = uint8_t(seed + 3 * i);
  return mail;
}
