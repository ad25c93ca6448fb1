/*
 * Gives page tests a fixture whose helpers select a network type for a side, rebuild the one
 * shared `page` for a node, and then look up or edit a row of it through the view model. Every
 * lookup or edit rebuilds `page` first, so a row pointer from one helper is valid only until the
 * next helper call. Ids, ItemTexts and ItemValues read whatever page was built last, so call Build
 * or Row before them. ClearFlags lets a test see which model flags a single edit sets.
 */
#pragma once
// A project record, its view model and one page, on the shipped data folder
// and English texts.
#include <string>
#include <vector>

#include "gateway/pages/config_pages.h"
#include "gateway/pages/network_options.h"
#include "model/model_test_support.h"

// Catalogue indices used by the tests.
inline constexpr uint32_t kProfibusMaster = 0;
inline constexpr uint32_t kProfibusSlave = 1;
inline constexpr uint32_t kCanOpenSlave = 5;
inline constexpr uint32_t kDeviceNetMaster = 6;
inline constexpr uint32_t kModbusRtuSlave = 10;
inline constexpr uint32_t kRemoteIoSlave = 11;  // legacy
inline constexpr uint32_t kEtherNetIp = 16;
inline constexpr uint32_t kEthernetMaster = 19;
inline constexpr uint32_t kCcLinkV1 = 22;       // legacy
inline constexpr uint32_t kCcLinkV2 = 23;
inline constexpr uint32_t kAsiV2 = 25;

// Any side other than kSideUpper maps to the lower node.
inline uint32_t NodeOf(int side) { return side == kSideUpper ? kNodeUpper : kNodeLower; }

class PagesTest : public ModelTest {
 protected:
  // A failed ASSERT here ends only this helper, not the calling test, which keeps running on the
  // previous selection.
  void Select(int side, uint32_t entry) { ASSERT_TRUE(config.SelectNetworkType(side, entry, folder.c_str())); }

  // Refills the member page and returns a reference to it; a failed build is recorded but does not
  // stop the test.
  const ConfigPage& Build(uint32_t node) {
    EXPECT_TRUE(model.BuildPage(node, &page));
    return page;
  }
  // The row with that id on a freshly built page, or null.
  const PageRow* Row(uint32_t node, uint32_t id) {
    Build(node);
    return page.FindRow(id);
  }
  // Rebuilds the page, finds the row by id and edits it through the view model; a missing row
  // records a failure and returns false, so the test goes on.
  bool Edit(uint32_t node, uint32_t id, uint32_t value) {
    const PageRow* row = Row(node, id);
    if (row == nullptr) {
      ADD_FAILURE() << "no row " << id;
      return false;
    }
    return model.EditValue(page, *row, value);
  }
  // Same as Edit, but the row is found by its block index instead of its row id.
  bool EditBlock(uint32_t node, uint32_t block, uint32_t value) {
    Build(node);
    const PageRow* row = page.FindBlockRow(block);
    if (row == nullptr) {
      ADD_FAILURE() << "block " << block << " not shown";
      return false;
    }
    return model.EditValue(page, *row, value);
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const PageRow& row : page.myRows) ids.push_back(row.myId);
    return ids;
  }
  // Narrows each item text to std::string so expectations can be written as plain literals.
  std::vector<std::string> ItemTexts(const PageRow& row) const {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < row.myItemCount; ++i) texts.push_back(Narrow(page.Items(row)[i].myText));
    return texts;
  }
  std::vector<uint32_t> ItemValues(const PageRow& row) const {
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < row.myItemCount; ++i) values.push_back(page.Items(row)[i].myValue);
    return values;
  }
  // Resets the three model flags so the next edit can be checked for exactly the flags it sets.
  void ClearFlags() { model.myModified = model.myRebuildPage = model.myRebuildTree = false; }

  std::string folder = ShippedDataFolder();
  DuxConfig config;
  // Members are initialised in declaration order, so folder and config already exist when model
  // takes their address and text.
  ConfigViewModel model{&config, folder.c_str()};
  ConfigPage page;
};
