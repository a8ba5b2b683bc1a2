// MAC readers on fixture NVM images of every family.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nic/mac_readers.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/sim_machine.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_fixture;

namespace {

// The list and version buffer between guard words, to catch any write
// outside them.
struct Guarded {
  uint16_t before[6];
  MacAddressList macs;
  EepromVersionText version;
  uint16_t after[6];

  // Zeroing the whole object first leaves every slot and the version text empty, which the tests
  // rely on when they expect untouched slots to read as zero.
  Guarded() {
    std::memset(this, 0, sizeof(*this));
    for (auto &w : before) w = 0xDEAD;
    for (auto &w : after) w = 0xBEEF;
  }
  bool GuardsIntact() const {
    for (auto w : before) if (w != 0xDEAD) return false;
    for (auto w : after) if (w != 0xBEEF) return false;
    return true;
  }
  // Slot numbers are 1-based to match the slot numbers in the tests' failure messages.
  std::array<uint16_t, 3> Slot(int k) const {  // k = 1..4
    return {macs.Slots[k - 1][0], macs.Slots[k - 1][1], macs.Slots[k - 1][2]};
  }
  void PresetSlot(int k, uint16_t value) {
    for (auto &w : macs.Slots[k - 1]) w = value;
  }
};

const std::array<uint16_t, 3> kZeroSlot = {0, 0, 0};
// The version text made from the fixture's default version word and ETrack halves.
const char *kDefaultVersion = "6.01 0x80003d05";

// Each family's reader as the import calls it for the first controller.
using Reader = std::function<MacReadResult(NAL_ADAPTER_HANDLE, uint16_t, Guarded &, const NvmPlacement &)>;

// Maps a designation to its reader, starting at slot 1 where the reader takes a start;
// designations not listed, the E-series ones here, fall to the offset reader, which takes its MAC
// area from the placement or kNoMacArea when the image has none. Only that last branch uses the
// placement argument.
Reader ReaderFor(const std::string &designation) {
  if (designation == "X540")
    return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &) {
      return ReadMacsFamily1(h, n, &g.version, &g.macs, kFromSlot1);
    };
  if (designation == "I350")
    return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &) {
      return ReadMacsFamily2(h, n, &g.version, &g.macs);
    };
  if (designation == "X710" || designation == "XL710" || designation == "XXV710")
    return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &) {
      return ReadMacsByLanPointer(h, n, &g.version, &g.macs, kFromSlot1);
    };
  if (designation == "X550")
    return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &) {
      return ReadMacsFamily5(h, n, &g.version, &g.macs, kFromSlot1);
    };
  if (designation == "82599" || designation == "X520-2")
    return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &) {
      return ReadMacsFamily6(h, n, &g.version, &g.macs);
    };
  if (designation == "I210")
    return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &) {
      return ReadMacsFamily7(h, n, &g.version, &g.macs);
    };
  return [](NAL_ADAPTER_HANDLE h, uint16_t n, Guarded &g, const NvmPlacement &p) {
    return ReadMacsAtOffset(h, static_cast<uint16_t>(p.macArea.value_or(kNoMacArea)), n,
                            &g.version, &g.macs, kFromSlot1);
  };
}

struct CardCase {
  const char *designation;
  bool selectorSet;
  uint32_t ports;      // ports on the card (fixture) and LAN count given
  uint32_t slotsRead;  // slots the rules fill
};

class ReaderOnFamilyCard : public ::testing::TestWithParam<CardCase> {};

// Each card's addresses run up from macBase by port, so slot k must hold macBase + k - 1 for the
// slots the rules fill and stay zero after them; an empty console means no read printed a failure.
TEST_P(ReaderOnFamilyCard, YieldsVersionAndPortAddressesInOrder) {
  const CardCase c = GetParam();
  FixtureOptions options;
  options.designation = c.designation;
  options.selectorSet = c.selectorSet;
  options.ports = c.ports;
  // Set here so the expected words can be computed from it below.
  options.macBase = 0x00A0C9123400ull;
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);

  Guarded g;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(MacReadComplete(ReaderFor(c.designation)(handle, static_cast<uint16_t>(c.ports), g,
                                                       DescribeNvmImage(options))));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Every family's fixture has the default version words, so each reader must make the same text.
  EXPECT_STREQ(g.version.Text, kDefaultVersion);
  for (int k = 1; k <= 4; k++) {
    const auto expected = static_cast<uint32_t>(k) <= c.slotsRead
                              ? MacSlotWords(options.macBase + static_cast<uint64_t>(k - 1))
                              : kZeroSlot;
    EXPECT_EQ(g.Slot(k), expected) << "slot " << k;
  }
  // The guards catch a write past either end of the list or the version buffer.
  EXPECT_TRUE(g.GuardsIntact());
}

// E810 with six ports fills only four slots, since the list has four; I350 with three ports leaves
// slot 4 empty.
INSTANTIATE_TEST_SUITE_P(
    EveryFamily, ReaderOnFamilyCard,
    ::testing::Values(CardCase{"X540", false, 2, 2}, CardCase{"X540", true, 2, 2},
                      CardCase{"I350", false, 4, 4}, CardCase{"I350", false, 3, 3},
                      CardCase{"X710", false, 4, 4}, CardCase{"XL710", false, 2, 2},
                      CardCase{"XXV710", false, 2, 2}, CardCase{"X550", false, 2, 2},
                      CardCase{"X550", true, 2, 2}, CardCase{"82599", false, 2, 2},
                      CardCase{"82599", true, 1, 1}, CardCase{"X520-2", true, 2, 2},
                      CardCase{"I210", false, 1, 1}, CardCase{"E810", false, 6, 4},
                      CardCase{"E810", false, 2, 2}, CardCase{"E830", false, 2, 2},
                      CardCase{"E610", false, 2, 2}),
    [](const ::testing::TestParamInfo<CardCase> &info) {
      // gtest parameter names allow only letters, digits and underscores, so X520-2 becomes
      // X520_2; with the selector set and two ports the full name is X520_2_selector_2ports.
      std::string name = info.param.designation;
      for (auto &ch : name) if (ch == '-') ch = '_';
      return name + (info.param.selectorSet ? "_selector" : "") + "_" +
             std::to_string(info.param.ports) + "ports";
    });

TEST(SwapMacWords, ExchangesTheBytesOfEachWord) {
  uint16_t slot[3] = {0x1100, 0x3322, 0x5544};
  SwapMacWords(slot);
  EXPECT_EQ(slot[0], 0x0011);
  EXPECT_EQ(slot[1], 0x2233);
  EXPECT_EQ(slot[2], 0x4455);
}

// LAN counts that differ from the card: the I210 reads its one address even
// with count 0; the others read nothing then but still make the version.
TEST(MacReaders, LanCountZero) {
  for (const char *designation : {"I210", "X540", "I350", "X550", "82599", "X710", "E610"}) {
    SCOPED_TRACE(designation);
    FixtureOptions options;
    options.designation = designation;
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
    ASSERT_NE(handle, nullptr);
    Guarded g;
    ReaderFor(designation)(handle, 0, g, DescribeNvmImage(options));
    EXPECT_STREQ(g.version.Text, kDefaultVersion);
    const bool readsOne = std::string(designation) == "I210";
    // With count 0 only I210 fills slot 1; every other family's slots stay zeroed.
    EXPECT_EQ(g.Slot(1), readsOne ? MacSlotWords(options.macBase) : kZeroSlot);
    EXPECT_EQ(g.Slot(2), kZeroSlot);
  }
}

// An X710 LAN pointer chain whose address sum passes 0xFFFF: the MAC area is
// taken modulo 0x10000.
TEST(MacReaders, LanPointerAreaWrapsAt16Bits) {
  FixtureOptions options;
  options.designation = "X710";
  NvmImage image = BuildNvmImage(options);
  const uint16_t p = 0x0100, w = 0xFF00;  // (0x100 + 24 + 0xFF00) mod 0x10000 = 0x18
  image[72] = p;
  image[p + 24] = w;
  // Each port's three MAC words start one word into a four-word stride from the wrapped area 0x18,
  // so port i starts at 0x19 + 4i.
  for (uint32_t i = 0; i < 4; i++) {
    const auto words = MacNvmWords(0x0002B3000000ull + i);
    for (uint32_t j = 0; j < 3; j++) image[0x18 + 1 + 4 * i + j] = words[j];
  }
  SimSession session;
  SimMachine machine = WriteDesignationScenario(session.Dir(), options);
  WriteNvmImage(ImageFileName("X710"), image);
  ASSERT_EQ(session.Start(), NAL_SUCCESS);
  NAL_ADAPTER_HANDLE handle = session.Open(0);
  ASSERT_NE(handle, nullptr);
  Guarded g;
  // Four ports read from slot 1, so slot k must hold the base plus k - 1, which only holds if the
  // reader wrapped the area to 0x18.
  ReadMacsByLanPointer(handle, 4, &g.version, &g.macs, kFromSlot1);
  for (int k = 1; k <= 4; k++) {
    EXPECT_EQ(g.Slot(k), MacSlotWords(0x0002B3000000ull + static_cast<uint64_t>(k - 1)));
  }
}

// The eight-port E830 card: first and eighth port into slots 1 and 2; slots
// 3 and 4 are not touched.
TEST(MacReaders, EightPortCardTakesFirstAndLastPort) {
  FixtureOptions options;
  options.designation = "E830";
  options.ports = 8;
  options.subsystemId = 0x1E1C;
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  Guarded g;
  // Presets in slots 3 and 4 show whether the reader leaves them alone.
  g.PresetSlot(3, 0x1234);
  g.PresetSlot(4, 0x5678);
  const NvmPlacement placement = DescribeNvmImage(options);
  ReadMacsAtOffsetEight(handle, static_cast<uint16_t>(*placement.macArea), 8, &g.version,
                        &g.macs);
  EXPECT_STREQ(g.version.Text, kDefaultVersion);
  EXPECT_EQ(g.Slot(1), MacSlotWords(options.macBase));
  // The eighth port's address is macBase + 7.
  EXPECT_EQ(g.Slot(2), MacSlotWords(options.macBase + 7));
  EXPECT_EQ(g.Slot(3), (std::array<uint16_t, 3>{0x1234, 0x1234, 0x1234}));
  EXPECT_EQ(g.Slot(4), (std::array<uint16_t, 3>{0x5678, 0x5678, 0x5678}));
  EXPECT_TRUE(g.GuardsIntact());
}

// A card with two controllers: the further one's two addresses go into the
// slots from the one the reader is given (the slot after the chosen
// controller's own ports) up to slot 4; the slots before and after them
// stay; whether the version text is replaced depends on the reader.
struct SecondControllerCase {
  const char *designation;
  bool versionReplaced;  // with a version buffer given
  // Every reader is wrapped to one signature; the wrappers that pass nullptr for the version give
  // the reader no buffer, so their text cannot change.
  std::function<void(NAL_ADAPTER_HANDLE, uint16_t, EepromVersionText *, MacAddressList *,
                     uint16_t macArea, MacSlotStart)>
      read;
};

// For starts 1, 2 and 3 (slots 2, 3 and 4), the second controller's ports 0 and 1 must land in
// slots start + 1 and start + 2 while those exist; from start 3 only port 0 fits, in slot 4.
TEST(MacReaders, FurtherControllerFillsTheSlotsFromItsStart) {
  const SecondControllerCase cases[] = {
      {"X540", false,
       [](NAL_ADAPTER_HANDLE h, uint16_t n, EepromVersionText *, MacAddressList *l, uint16_t,
          MacSlotStart s) { ReadMacsFamily1(h, n, nullptr, l, s); }},
      {"X550", true,
       [](NAL_ADAPTER_HANDLE h, uint16_t n, EepromVersionText *v, MacAddressList *l, uint16_t,
          MacSlotStart s) { ReadMacsFamily5(h, n, v, l, s); }},
      {"X710", true,
       [](NAL_ADAPTER_HANDLE h, uint16_t n, EepromVersionText *v, MacAddressList *l, uint16_t,
          MacSlotStart s) { ReadMacsByLanPointer(h, n, v, l, s); }},
      {"X710", false,
       [](NAL_ADAPTER_HANDLE h, uint16_t n, EepromVersionText *, MacAddressList *l, uint16_t,
          MacSlotStart s) { ReadMacsSecondController(h, n, nullptr, l, s); }},
      {"E810", false,
       [](NAL_ADAPTER_HANDLE h, uint16_t n, EepromVersionText *v, MacAddressList *l,
          uint16_t area, MacSlotStart s) { ReadMacsAtOffset(h, area, n, v, l, s); }},
  };
  for (const auto &c : cases) {
   for (uint32_t start : {1u, 2u, 3u}) {
    SCOPED_TRACE(std::string(c.designation) + " from slot " + std::to_string(start + 1));
    FixtureOptions first;
    first.designation = c.designation;
    first.ports = 2;
    FixtureOptions second = first;
    second.macBase = 0x00AA00BB0000ull;
    second.selectorSet = true;  // the second controller's own selector decides its order
    // A version unlike the first controller's, so a replaced text reads 3.10 0xa00007 instead of
    // the default.
    second.versionWord = 0x3010;
    second.etrackHigh = 0x00A0;
    second.etrackLow = 0x0007;
    SimSession session;
    SimMachine machine = WriteDesignationScenario(session.Dir(), first);
    AddController(session.Dir(), machine, second);
    ASSERT_EQ(session.Start(), NAL_SUCCESS);
    NAL_ADAPTER_HANDLE secondHandle = session.Open(2);
    ASSERT_NE(secondHandle, nullptr);

    Guarded g;
    // The default text is put in first so a reader that keeps the version leaves it as it is.
    std::strcpy(g.version.Text, kDefaultVersion);
    const uint16_t presets[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    for (int k = 1; k <= 4; k++) g.PresetSlot(k, presets[k - 1]);
    c.read(secondHandle, 2, &g.version, &g.macs,
           static_cast<uint16_t>(DescribeNvmImage(second).macArea.value_or(0)),
           MacSlotStart{start});
    for (uint32_t k = 1; k <= 4; k++) {
      // Unsigned: for slots before the start this wraps to a large number, and the k - 1 >= start
      // check below keeps those slots on the preset branch.
      const uint32_t port = k - 1 - start;  // the further controller's port in slot k
      if (k - 1 >= start && port < 2) {
        EXPECT_EQ(g.Slot(k), MacSlotWords(second.macBase + port)) << "slot " << k;
      } else {
        const uint16_t p = presets[k - 1];
        EXPECT_EQ(g.Slot(k), (std::array<uint16_t, 3>{p, p, p})) << "slot " << k;
      }
    }
    // The E810 row is given a buffer yet is expected to keep the default text.
    EXPECT_STREQ(g.version.Text, c.versionReplaced ? "3.10 0xa00007" : kDefaultVersion);
    EXPECT_TRUE(g.GuardsIntact());
   }
  }
}

// Reads that fail: a selector word that cannot be read counts as 0; an
// adapter without a handle leaves each slot as it was, byte-swapped.
TEST(MacReaders, UnreadableSelectorTakesTheClearOrder) {
  FixtureOptions options;
  options.designation = "X540";
  options.selectorSet = true;  // port 0 at 618, port 1 at 610
  SimSession session;
  // Faulting the selector word 580 makes the reader take the order for a clear selector, so word
  // 610 is read first.
  NAL_ADAPTER_HANDLE handle = StartDesignation(
      session, options, {MachineFault{PciAddress{}, "read-word", 580, std::nullopt}});
  ASSERT_NE(handle, nullptr);
  Guarded g;
  ReadMacsFamily1(handle, 2, &g.version, &g.macs, kFromSlot1);
  EXPECT_EQ(g.Slot(1), MacSlotWords(options.macBase + 1));  // word 610 first
  EXPECT_EQ(g.Slot(2), MacSlotWords(options.macBase));
}

// A reader says when not every address it was asked for was read: a failed
// MAC read, an unreadable pointer or selector word (the address's place or
// order is then unknown), an E-series NVM without a MAC module, no adapter.
TEST(MacReaders, ReaderSaysWhenAnAddressIsNotRead) {
  struct Case {
    const char *designation;
    const char *what;
    std::vector<MachineFault> faults;
    bool macModule;
  };
  const auto readWord = [](uint32_t word) {
    return std::vector<MachineFault>{MachineFault{PciAddress{}, "read-word", word, std::nullopt}};
  };
  const std::vector<MachineFault> runReads = {
      MachineFault{PciAddress{}, "read-run", std::nullopt, std::nullopt}};
  // 0x120 + 24 is word p + 24 for the LAN pointer p of 0x120 that this case expects in the X710
  // fixture.
  const Case cases[] = {
      {"X540", "run reads fail", runReads, true},
      {"X540", "selector word 580", readWord(580), true},
      {"I350", "run reads fail", runReads, true},
      {"X710", "run reads fail", runReads, true},
      {"X710", "LAN pointer word 72", readWord(72), true},
      {"X710", "word p + 24", readWord(0x120 + 24), true},
      {"X550", "run reads fail", runReads, true},
      {"X550", "pointer word 10", readWord(10), true},
      {"82599", "selector word 402", readWord(402), true},
      {"I210", "run reads fail", runReads, true},
      {"E810", "no MAC module", {}, false},
      {"E830", "run reads fail", runReads, true},
      {"E610", "no MAC module", {}, false},
  };
  // For each case, both the faulted handle and a null handle must give an incomplete result;
  // stdout is captured and discarded because the failures print.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.designation) + ": " + c.what);
    FixtureOptions options;
    options.designation = c.designation;
    // macModule false builds the image without a MAC module; those cases need no fault.
    options.macModule = c.macModule;
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(session, options, c.faults);
    ASSERT_NE(handle, nullptr);
    Guarded g;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MacReadComplete(ReaderFor(c.designation)(handle, 2, g, DescribeNvmImage(options))));
    // The same reader with no adapter must report an incomplete read as well.
    EXPECT_FALSE(MacReadComplete(ReaderFor(c.designation)(nullptr, 2, g, DescribeNvmImage(options))));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g.GuardsIntact());
  }
}

// Which slots a reader was asked for and could not read, and whether the
// version text it made lacks a word.
TEST(MacReaders, ResultNamesTheSlotsAndTheVersion) {
  // asked and missing are slot bitmasks, bit 0 for slot 1: I350 with three ports asks 0x7 (slots 1
  // to 3); an X540 further controller from 0-based slot 2 asks 0xC and from slot 1 asks 0x6; an
  // X710 with four ports from slot 2 asks only 0xC, since slot 4 is the last.
  struct Case {
    const char *designation;
    const char *what;
    uint16_t lanCount;
    uint32_t firstSlot;  // 0-based: 0 for the card's first controller
    std::vector<MachineFault> faults;
    uint8_t asked, missing;
    bool versionMissing;
  };
  const auto readWord = [](uint32_t word) {
    return std::vector<MachineFault>{MachineFault{PciAddress{}, "read-word", word, std::nullopt}};
  };
  const std::vector<MachineFault> runReads = {
      MachineFault{PciAddress{}, "read-run", std::nullopt, std::nullopt}};
  const Case cases[] = {
      {"I350", "three ports", 3, 0, {}, 0x7, 0x0, false},
      {"I350", "three ports, run reads fail", 3, 0, runReads, 0x7, 0x7, false},
      {"I350", "ETrack low half 66", 2, 0, readWord(66), 0x3, 0x0, true},
      {"X540", "selector word 580", 2, 0, readWord(580), 0x3, 0x3, false},
      {"X540", "further controller", 2, 2, {}, 0xC, 0x0, false},
      {"X540", "further controller after one own port", 2, 1, {}, 0x6, 0x0, false},
      {"X550", "one port, pointer word 9", 1, 0, readWord(9), 0x1, 0x1, false},
      {"X710", "version word 24", 4, 0, readWord(24), 0xF, 0x0, true},
      {"X710", "further ports, LAN pointer", 4, 2, readWord(72), 0xC, 0xC, false},
      {"X710", "further ports after one own port", 4, 1, {}, 0xE, 0x0, false},
      {"82599", "ETrack high half 46", 2, 0, readWord(46), 0x3, 0x0, true},
      {"I210", "one port whatever the count", 3, 0, {}, 0x1, 0x0, false},
      {"E810", "six ports fill four slots", 6, 0, {}, 0xF, 0x0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.designation) + ": " + c.what);
    FixtureOptions options;
    options.designation = c.designation;
    // The card gets at least one port even when the count is 0.
    options.ports = std::max<uint32_t>(c.lanCount, 1);
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(session, options, c.faults);
    ASSERT_NE(handle, nullptr);
    Guarded g;
    const std::string d = c.designation;
    // Used only by the last branch, for the E-series designation.
    const uint16_t macArea =
        static_cast<uint16_t>(DescribeNvmImage(options).macArea.value_or(kNoMacArea));
    testing::internal::CaptureStdout();
    // Each family's reader is called directly with the case's count; I350, 82599 and I210 take no
    // start, and the E-series reader starts at slot 1.
    const MacReadResult result =
        d == "X540"   ? ReadMacsFamily1(handle, c.lanCount, &g.version, &g.macs, MacSlotStart{c.firstSlot})
        : d == "X710" ? ReadMacsByLanPointer(handle, c.lanCount, &g.version, &g.macs, MacSlotStart{c.firstSlot})
        : d == "X550" ? ReadMacsFamily5(handle, c.lanCount, &g.version, &g.macs, MacSlotStart{c.firstSlot})
        : d == "I350" ? ReadMacsFamily2(handle, c.lanCount, &g.version, &g.macs)
        : d == "82599" ? ReadMacsFamily6(handle, c.lanCount, &g.version, &g.macs)
        : d == "I210" ? ReadMacsFamily7(handle, c.lanCount, &g.version, &g.macs)
                      : ReadMacsAtOffset(handle, macArea, c.lanCount, &g.version, &g.macs, kFromSlot1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.SlotsAsked, c.asked);
    EXPECT_EQ(result.SlotsMissing, c.missing);
    EXPECT_EQ(result.VersionMissing, c.versionMissing);
    // MacReadComplete must be true only with no missing slot and a whole version.
    EXPECT_EQ(MacReadComplete(result), c.missing == 0 && !c.versionMissing);
  }
  // The eight-port reader asks for slots 1 and 2, and without a MAC area
  // reads neither.
  FixtureOptions options;
  options.designation = "E830";
  options.ports = 8;
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  Guarded g;
  // Eight ports ask for slots 1 and 2 only, which take the first and eighth port.
  const MacReadResult eight = ReadMacsAtOffsetEight(
      handle, static_cast<uint16_t>(*DescribeNvmImage(options).macArea), 8, &g.version, &g.macs);
  EXPECT_EQ(eight.SlotsAsked, 0x3);
  EXPECT_EQ(eight.SlotsMissing, 0x0);
  // Without a MAC area both asked slots are missing.
  const MacReadResult none = ReadMacsAtOffsetEight(handle, kNoMacArea, 8, &g.version, &g.macs);
  EXPECT_EQ(none.SlotsMissing, 0x3);
}

// Without a MAC module nothing is read: not words 0, 4, 8 and 12 of the NVM.
TEST(MacReaders, NoMacAreaReadsNothing) {
  FixtureOptions options;
  options.designation = "E830";
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  Guarded g;
  EXPECT_FALSE(MacReadComplete(ReadMacsAtOffset(handle, kNoMacArea, 2, &g.version, &g.macs, kFromSlot1)));
  EXPECT_FALSE(MacReadComplete(ReadMacsAtOffsetEight(handle, kNoMacArea, 8, &g.version, &g.macs)));
  for (int k = 1; k <= 4; k++) EXPECT_EQ(g.Slot(k), kZeroSlot) << "slot " << k;
  // The version is still made from its own words even when no address is read.
  EXPECT_STREQ(g.version.Text, kDefaultVersion);
}

TEST(MacReaders, NoAdapterLeavesSlotsSwappedInPlace) {
  SimSession session;
  FixtureOptions options;
  options.designation = "I350";
  ASSERT_NE(StartDesignation(session, options), nullptr);
  Guarded g;
  g.macs.Slots[0][0] = 0x1100;
  g.macs.Slots[0][1] = 0x3322;
  g.macs.Slots[0][2] = 0x5544;
  testing::internal::CaptureStdout();
  // The session is running, but the reader is called with no handle.
  ReadMacsFamily2(nullptr, 2, &g.version, &g.macs);
  const std::string console = testing::internal::GetCapturedStdout();
  // Slot 1 held values and comes back with each word's bytes exchanged; slot 2 was zero and stays
  // zero.
  EXPECT_EQ(g.Slot(1), (std::array<uint16_t, 3>{0x0011, 0x2233, 0x4455}));
  EXPECT_EQ(g.Slot(2), kZeroSlot);
  EXPECT_STREQ(g.version.Text, "0.00 00000000");
  // Both version reads fail, one line each.
  EXPECT_EQ(console,
            "Read EEPROM version FAILED. Error : Adapter handle is invalid\n"
            "Read EEPROM version FAILED. Error : Adapter handle is invalid\n");
}

}  // namespace
