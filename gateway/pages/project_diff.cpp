#include "gateway/pages/project_diff.h"

#include <cstring>
#include <iterator>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/model/config_image.h"
#include "gateway/pages/config_pages.h"
#include "gateway/pages/online_pages.h"

namespace {

// One value as a page shows it, and what it is matched and compared by.
struct Shown {
  uint32_t myNode;
  bool myIdentity;           // from the information view, not a page
  std::u16string myKey;      // the same setting on the other project's page
  std::u16string myCompare;  // numbers for rows, so only a changed value counts
  std::u16string myPage, myGroup, myLabel, myText;
};

struct Collected {
  std::vector<Shown> myRows;
  uint32_t myShownBlocks[2] = {};  // bit n: spec block n has a row
};

std::u16string Number(uint32_t value) {
  char16_t text[16];
  FND_Format(text, std::size(text), u"%u", unsigned(value));
  return text;
}

// The tool buttons are no settings; a locator that finds none keeps the
// registry and the file system out of a comparison.
bool NoLocation(const char16_t*, const char16_t*, char16_t*, size_t) { return false; }
bool NoFile(const char16_t*) { return false; }
const ExternalToolLocator kNoTools = {NoLocation, NoFile};

std::u16string ShownValue(const ConfigPage& page, const PageRow& row) {
  if (row.myEditor == RowEditor::kChoice) {
    const PageItem* items = page.Items(row);
    for (uint32_t i = 0; i < row.myItemCount; ++i)
      if (items[i].myValue == row.myValue) return items[i].myText;
  }
  return Number(row.myValue);
}

// Spec blocks of two spec files are the same option when their message
// identity is (as a network type change carries values over); the count of
// equal blocks before it keeps repeated ones apart.
std::u16string BlockKey(const SpecFile& spec, uint32_t index) {
  const Specblock& b = *spec.Block(index);
  uint32_t before = 0;
  for (uint32_t i = 0; i < index; ++i) {
    const Specblock& o = *spec.Block(i);
    if (o.myMessageCommand == b.myMessageCommand && o.myMessageInfo == b.myMessageInfo &&
        o.myMessagePosition == b.myMessagePosition && o.myMessageSize == b.myMessageSize)
      ++before;
  }
  char16_t key[80];
  FND_Format(key, std::size(key), u"s%u.%u.%u.%u.%u", unsigned(b.myMessageCommand), unsigned(b.myMessageInfo),
             unsigned(b.myMessagePosition), unsigned(b.myMessageSize), unsigned(before));
  return key;
}

bool CollectPageRows(const DuxConfig& config, Collected* out) {
  // Pages are only built here, never edited: the record stays as it is.
  ConfigViewModel model(const_cast<DuxConfig*>(&config), nullptr, &kNoTools);
  TreeNode nodes[kTreeNodeCount];
  if (!model.BuildTree(nodes)) return false;
  ConfigPage page;
  for (const TreeNode& node : nodes) {
    if (node.myData == kNodeProject) continue;  // its texts stay in the project
    if (!model.BuildPage(node.myData, &page)) return false;
    for (const PageRow& row : page.myRows) {
      if (row.myEditor != RowEditor::kChoice && row.myEditor != RowEditor::kNumber) continue;
      Shown shown{node.myData, false, {}, Number(row.myValue), node.myText, FND_LocText(row.myGroup), row.myLabel,
                  ShownValue(page, row)};
      if (row.myField == RowField::kSpecBlock) {
        shown.myKey = BlockKey(config.mySpecFile[row.mySide], row.myBlock);
        out->myShownBlocks[row.mySide] |= 1u << row.myBlock;
      } else {
        shown.myKey = u"r" + Number(row.myId) + u"." + Number(uint32_t(row.myField));
      }
      if (row.myField == RowField::kNetworkIndex) {
        // Types outside the catalogue all show as "Not Selected": their codes tell them apart.
        const ModConfig& m = config.myMod[row.mySide];
        shown.myCompare += u"." + Number(m.myFieldbusType) + u"." + Number(m.myModuleType);
      }
      out->myRows.push_back(shown);
    }
  }
  return true;
}

// The identity the image carries, under the gateway information view's labels.
void CollectIdentityRows(const DuxConfig& config, Collected* out) {
  CNX_GatewayInfo gateway{};
  gateway.myProductVersion = config.myProductVersion;
  gateway.mySerialNumber = config.mySerialNumber;
  CNX_ModuleInfo modules[2] = {};
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    const ModConfig& m = config.myMod[side];
    CNX_ModuleInfo& info = modules[side];
    // The project does not know the module's own name: its network type stands in.
    info.myName.Assign(SideTypeName(config, side));
    info.myBootloaderVersion = m.myBlVersion;
    info.myApplicationVersion = m.mySwVersion;
    info.mySerialNumber = m.mySerialNumber;
    if (m.myHasMacId) {
      char16_t mac[32];
      const unsigned char* b = m.myEtnMacId;
      FND_Format(mac, std::size(mac), u"%02X-%02X-%02X-%02X-%02X-%02X", unsigned(b[0]), unsigned(b[1]),
                 unsigned(b[2]), unsigned(b[3]), unsigned(b[4]), unsigned(b[5]));
      info.myMac.Assign(mac);
    }
  }
  // The groups come in the order gateway, upper, lower.
  const uint32_t nodes[] = {kNodeGateway, kNodeUpper, kNodeLower};
  uint32_t group = 0;
  std::u16string title;
  bool first = true;
  for (const OnlineRow& row : BuildInfoRows(gateway, modules)) {
    if (!first && row.myGroup != title && group + 1 < std::size(nodes)) ++group;
    first = false;
    title = row.myGroup;
    out->myRows.push_back({nodes[group], true, u"i" + Number(group) + u"." + row.myLabel, row.myValue, row.myGroup,
                           u"", row.myLabel, row.myValue});
  }
}

void AddDifference(const Shown* before, const Shown* after, std::vector<ProjectDifference>* out) {
  const Shown& named = after != nullptr ? *after : *before;
  ProjectDifference d;
  d.myPage = named.myPage;
  d.myGroup = named.myGroup;
  d.myLabel = named.myLabel;
  d.myInOld = before != nullptr;
  d.myInNew = after != nullptr;
  const char16_t* absent = FND_LocText("LOC_DIFF_NOT_PRESENT");
  d.myOld = before != nullptr ? before->myText : absent;
  d.myNew = after != nullptr ? after->myText : absent;
  out->push_back(d);
}

const Shown* FindShown(const std::vector<Shown>& rows, uint32_t node, const std::u16string& key) {
  for (const Shown& s : rows)
    if (s.myNode == node && s.myKey == key) return &s;
  return nullptr;
}

// Per node, its page and then its identity: the after project's rows in their
// order, then the rows only the before project shows.
void CompareRows(const Collected& before, const Collected& after, std::vector<ProjectDifference>* out) {
  for (uint32_t node : {kNodeGateway, kNodeUpper, kNodeLower}) {
    for (bool identity : {false, true}) {
      auto here = [&](const Shown& s) { return s.myNode == node && s.myIdentity == identity; };
      for (const Shown& a : after.myRows) {
        if (!here(a)) continue;
        const Shown* b = FindShown(before.myRows, node, a.myKey);
        if (b == nullptr || b->myCompare != a.myCompare) AddDifference(b, &a, out);
      }
      for (const Shown& b : before.myRows)
        if (here(b) && FindShown(after.myRows, node, b.myKey) == nullptr) AddDifference(&b, nullptr, out);
    }
  }
}

bool BuildImage(const DuxConfig& config, uint8_t (&image)[kConfigImageBufferSize]) {
  size_t written = 0;
  FND_ErrorSilenceScope aProjectWithoutImageHasNoRest;
  return BuildConfigImage(config, image, sizeof image, &written) && written == kConfigImageSize;
}

// "offset: bytes" of each run where the images differ, with the bytes of image a.
std::u16string Runs(const uint8_t* a, const uint8_t* b) {
  std::u16string text;
  for (size_t i = 0; i < kConfigImageSize;) {
    if (a[i] == b[i]) {
      ++i;
      continue;
    }
    char16_t part[16];
    FND_Format(part, std::size(part), u"%u:", unsigned(i));
    text += (text.empty() ? u"" : u"; ") + std::u16string(part);
    for (; i < kConfigImageSize && a[i] != b[i]; ++i) {
      FND_Format(part, std::size(part), u" %02X", unsigned(a[i]));
      text += part;
    }
  }
  return text;
}

// The image content no page shows: the opaque blocks and words carried from
// the last parsed image, and the values of spec blocks that neither page shows.
// They are taken from after into a copy of before, so that only their bytes
// differ between that copy's image and before's.
bool TakeUnshown(const DuxConfig& before, const Collected& shownBefore, const DuxConfig& after,
                 const Collected& shownAfter, DuxConfig* copy) {
  if (!copy->CopyFrom(before)) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  copy->myImageWord = after.myImageWord;
  std::memcpy(copy->myImageBytesA, after.myImageBytesA, sizeof copy->myImageBytesA);
  std::memcpy(copy->myImageBytesB, after.myImageBytesB, sizeof copy->myImageBytesB);
  std::memcpy(copy->myImageBytesC, after.myImageBytesC, sizeof copy->myImageBytesC);
  std::memcpy(copy->myImageBytesD, after.myImageBytesD, sizeof copy->myImageBytesD);
  std::memcpy(copy->myImageBytesE, after.myImageBytesE, sizeof copy->myImageBytesE);
  std::memcpy(copy->myImageBytesF, after.myImageBytesF, sizeof copy->myImageBytesF);
  std::memcpy(copy->myImageBytesG, after.myImageBytesG, sizeof copy->myImageBytesG);
  std::memcpy(copy->myImageBytesH, after.myImageBytesH, sizeof copy->myImageBytesH);
  std::memcpy(copy->myImageBytesI, after.myImageBytesI, sizeof copy->myImageBytesI);
  copy->myJavaVersion = after.myJavaVersion;
  copy->myNativeVersion = after.myNativeVersion;
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    copy->myMod[side].myMasterConfigMode = after.myMod[side].myMasterConfigMode;
    // Blocks of other spec files are other options: their rows came and went.
    if (!before.mySpecFile[side].Equals(after.mySpecFile[side])) continue;
    const uint32_t shown = shownBefore.myShownBlocks[side] | shownAfter.myShownBlocks[side];
    for (uint32_t n = 0; n < kSpecificValueCount && n < before.mySpecFile[side].Count(); ++n)
      if ((shown & (1u << n)) == 0) copy->myMod[side].myFieldbusSpecific[n] = after.myMod[side].myFieldbusSpecific[n];
  }
  return true;
}

bool CompareRest(const DuxConfig& before, const Collected& shownBefore, const DuxConfig& after,
                 const Collected& shownAfter, std::vector<ProjectDifference>* out) {
  uint8_t old[kConfigImageBufferSize] = {}, now[kConfigImageBufferSize] = {};
  if (!BuildImage(before, old) || !BuildImage(after, now)) return true;  // no image, no rest to compare
  DuxConfig copy;
  uint8_t mixed[kConfigImageBufferSize] = {};
  if (!TakeUnshown(before, shownBefore, after, shownAfter, &copy)) return false;
  const bool rest = BuildImage(copy, mixed) && std::memcmp(old, mixed, kConfigImageSize) != 0;
  // Whatever else makes the images differ must not pass for equal.
  const bool unexplained = out->empty() && std::memcmp(old, now, kConfigImageSize) != 0;
  if (!rest && !unexplained) return true;
  const uint8_t* other = rest ? mixed : now;
  TreeNode nodes[kTreeNodeCount];
  ConfigViewModel(const_cast<DuxConfig*>(&after), nullptr, &kNoTools).BuildTree(nodes);
  ProjectDifference d;
  for (const TreeNode& node : nodes)
    if (node.myData == kNodeGateway) d.myPage = node.myText;
  d.myLabel = FND_LocText("LOC_DIFF_OTHER_IMAGE_CONTENT");
  d.myOld = Runs(old, other);
  d.myNew = Runs(other, old);
  out->push_back(d);
  return true;
}

}  // namespace

std::u16string DifferenceField(const ProjectDifference& difference) {
  std::u16string field = difference.myPage;
  for (const std::u16string* part : {&difference.myGroup, &difference.myLabel}) {
    if (part->empty()) continue;
    field += (field.empty() ? u"" : u" > ") + *part;
  }
  return field;
}

bool DiffProjects(const DuxConfig& before, const DuxConfig& after, std::vector<ProjectDifference>* differences) {
  differences->clear();
  Collected old, now;
  if (!CollectPageRows(before, &old) || !CollectPageRows(after, &now)) return false;
  CollectIdentityRows(before, &old);
  CollectIdentityRows(after, &now);
  CompareRows(old, now, differences);
  return CompareRest(before, old, after, now, differences);
}
