// The module-chain walk on hand-made chains and on fixture E-series images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nic/module_walk.h"
#include "platform/sdk_sim/sim_control.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/sim_machine.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_fixture;

namespace {

struct Module {
  uint16_t type;
  uint16_t length;
};

constexpr uint16_t kCallerMac = 0xAAAA;
constexpr uint16_t kCallerVpd = 0xBBBB;

struct WalkResult {
  uint16_t macArea = kCallerMac;
  uint16_t vpdArea = kCallerVpd;
  std::string console;
};

// An E810 image, erased, with word 64 = start and the chain from start + 1;
// module data words are zero.
NvmImage ChainImage(uint16_t start, const std::vector<Module> &chain) {
  FixtureOptions options;
  options.designation = "E810";
  NvmImage image(DescribeNvmImage(options).nvmWords, 0xFFFF);
  image[64] = start;
  uint32_t at = start + 1u;
  for (const Module &m : chain) {
    if (at + 1 >= image.size()) break;  // a chain that leaves the NVM
    image[at] = m.type;
    image[at + 1] = m.length;
    for (uint32_t i = 0; i < m.length && at + 2 + i < image.size(); i++) image[at + 2 + i] = 0;
    at += m.length + 2u;
  }
  return image;
}

WalkResult Walk(const NvmImage &image, std::vector<MachineFault> faults = {}) {
  SimSession session;
  FixtureOptions options;
  options.designation = "E810";
  SimMachine machine = WriteDesignationScenario(session.Dir(), options);
  machine.faults = faults;
  WriteSimMachine("SimMachine.txt", machine);
  WriteNvmImage(ImageFileName("E810"), image);
  WalkResult result;
  if (session.Start() != NAL_SUCCESS) return result;
  NAL_ADAPTER_HANDLE handle = session.Open(0);
  if (handle == nullptr) return result;
  testing::internal::CaptureStdout();
  getTLV_ESeries_LAN_Ptr(handle, &result.macArea, &result.vpdArea);
  result.console = testing::internal::GetCapturedStdout();
  return result;
}

// n filler modules of a type the walk does not seek.
std::vector<Module> Fillers(int n) { return std::vector<Module>(n, Module{0x0005, 1}); }

std::vector<Module> Concat(std::vector<std::vector<Module>> parts) {
  std::vector<Module> chain;
  for (auto &part : parts) chain.insert(chain.end(), part.begin(), part.end());
  return chain;
}

TEST(ModuleWalk, FindsBothAreasInEitherOrder) {
  // Start 256: the module at 257 is the VPD module (length 512), the one at
  // 771 the MAC module.
  WalkResult vpdFirst = Walk(ChainImage(256, {{0x2F, 512}, {0x10F, 32}}));
  EXPECT_EQ(vpdFirst.vpdArea, 259);
  EXPECT_EQ(vpdFirst.macArea, 773);
  EXPECT_EQ(vpdFirst.console, "");

  WalkResult macFirst = Walk(ChainImage(256, {{0x10F, 512}, {0x2F, 100}}));
  EXPECT_EQ(macFirst.macArea, 259);
  EXPECT_EQ(macFirst.vpdArea, 773);

  // Another start word: headers from 0x301 on.
  WalkResult moved = Walk(ChainImage(0x0300, {{0x0001, 4}, {0x10F, 32}, {0x2F, 200}}));
  EXPECT_EQ(moved.macArea, 0x0301 + 6 + 2);
  EXPECT_EQ(moved.vpdArea, 0x0301 + 6 + 34 + 2);
}

TEST(ModuleWalk, FirstModuleOfATypeWins) {
  WalkResult r = Walk(ChainImage(256, {{0x2F, 100}, {0x2F, 100}, {0x10F, 8}, {0x10F, 8}}));
  EXPECT_EQ(r.vpdArea, 259);
  EXPECT_EQ(r.macArea, 259 + 102 + 102);
}

// A VPD module must hold the record's 97 words; the first VPD module decides,
// so a short one leaves no VPD area even when a longer one follows.
TEST(ModuleWalk, VpdModuleTooShortForTheRecordIsNoVpdArea) {
  struct Case {
    const char *what;
    std::vector<Module> chain;
    uint16_t vpdArea;
  };
  const Case cases[] = {
      {"97 data words hold the record", {{0x2F, 97}, {0x10F, 32}}, 259},
      {"96 data words do not", {{0x2F, 96}, {0x10F, 32}}, kCallerVpd},
      {"an empty VPD module", {{0x10F, 32}, {0x2F, 0}}, kCallerVpd},
      {"a short first VPD module before a long one", {{0x2F, 40}, {0x2F, 512}, {0x10F, 32}},
       kCallerVpd},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WalkResult r = Walk(ChainImage(256, c.chain));
    EXPECT_EQ(r.vpdArea, c.vpdArea);
    EXPECT_NE(r.macArea, kCallerMac);
  }
}

// Once one type is found the walk looks at 50 modules in all; before any hit
// there is no limit.
TEST(ModuleWalk, FiftyModuleRule) {
  struct Case {
    const char *what;
    std::vector<Module> chain;
    bool macFound;
    bool vpdFound;
  };
  const Case cases[] = {
      {"second type at module 50 is still seen",
       Concat({{{0x2F, 97}}, Fillers(48), {{0x10F, 4}}}), true, true},
      {"second type at module 51 is not",
       Concat({{{0x2F, 97}}, Fillers(49), {{0x10F, 4}}}), false, true},
      {"VPD module among the first 49, MAC module at 60",
       Concat({Fillers(10), {{0x2F, 97}}, Fillers(48), {{0x10F, 4}}}), false, true},
      {"first hit at module 60 ends the walk right after it",
       Concat({Fillers(59), {{0x2F, 97}}, {{0x10F, 4}}}), false, true},
      {"no limit before the first hit, which then ends the walk",
       Concat({Fillers(300), {{0x10F, 4}}, {{0x2F, 97}}}), true, false},
      {"neither type: both keep the caller's values", Fillers(500), false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WalkResult r = Walk(ChainImage(256, c.chain));
    EXPECT_EQ(r.macArea != kCallerMac, c.macFound);
    EXPECT_EQ(r.vpdArea != kCallerVpd, c.vpdFound);
  }
}

// Chains that leave the area: the walk never looks outside its copy and ends.
TEST(ModuleWalk, ChainsThatLeaveTheArea) {
  struct Case {
    const char *what;
    NvmImage image;
  };
  NvmImage lastWord = ChainImage(256, {{0x0001, 12032 - 4}});  // next header at the area's last word
  lastWord[256 + 12031] = 0x10F;
  const Case cases[] = {
      {"erased area", ChainImage(256, {})},
      {"length leads past the end", ChainImage(256, {{0x0001, 0xFFF0}, {0x10F, 4}})},
      {"header split by the end of the area", lastWord},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WalkResult r = Walk(c.image);
    EXPECT_EQ(r.macArea, kCallerMac);
    EXPECT_EQ(r.vpdArea, kCallerVpd);
  }
}

TEST(ModuleWalk, FailedRunReadFallsBackWordByWord) {
  WalkResult r = Walk(ChainImage(256, {{0x2F, 512}, {0x10F, 32}}),
                      {MachineFault{PciAddress{}, "read-run", std::nullopt, std::nullopt}});
  EXPECT_EQ(r.console, "getTLV_ESeries_LAN_Ptr NalReadEepromBuffer - Success\n");
  EXPECT_EQ(r.vpdArea, 259);
  EXPECT_EQ(r.macArea, 773);
}

// An area that reaches past the end of the NVM: the run read fails, the
// fallback stops at the first word beyond the NVM, the walk runs over what
// was read.
TEST(ModuleWalk, AreaPastTheEndOfTheNvm) {
  const uint16_t start = 0x8000 - 100;  // E810 NVM: 0x8000 words
  NvmImage image = ChainImage(0, {});
  image[64] = start;
  image[start + 1] = 0x10F;
  image[start + 2] = 2;
  image[start + 5] = 0x2F;
  image[start + 6] = 1000;
  WalkResult r = Walk(image);
  EXPECT_EQ(r.console,
            "**** Error reading buffer in ReadEEpromBuffer(). \n"
            "getTLV_ESeries_LAN_Ptr NalReadEepromBuffer - EEPROM index is bad or out of range\n");
  EXPECT_EQ(r.macArea, start + 3);
  EXPECT_EQ(r.vpdArea, start + 7);
}

TEST(ModuleWalk, UnreadableStartWordMeansNoWalk) {
  WalkResult r = Walk(ChainImage(256, {{0x2F, 512}, {0x10F, 32}}),
                      {MachineFault{PciAddress{}, "read-word", 64, std::nullopt}});
  EXPECT_EQ(r.macArea, kCallerMac);
  EXPECT_EQ(r.vpdArea, kCallerVpd);
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_READ_EEPROM_BUFFER), 0u);
}

// The fixture images of the E-series: MAC and VPD module found where the
// fixture put them; without a VPD module only the MAC area.
TEST(ModuleWalk, FixtureImagesOfTheESeries) {
  for (const char *designation : {"E810", "E830", "E610"}) {
    for (bool vpdModule : {true, false}) {
      SCOPED_TRACE(std::string(designation) + (vpdModule ? "" : " without VPD module"));
      FixtureOptions options;
      options.designation = designation;
      options.vpdModule = vpdModule;
      const NvmPlacement placement = DescribeNvmImage(options);
      SimSession session;
      NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
      ASSERT_NE(handle, nullptr);
      uint16_t macArea = 0, vpdArea = 0;
      getTLV_ESeries_LAN_Ptr(handle, &macArea, &vpdArea);
      EXPECT_EQ(macArea, placement.macArea.value());
      EXPECT_EQ(vpdArea, vpdModule ? placement.vpdArea.value() : 0u);
    }
  }
}

}  // namespace
