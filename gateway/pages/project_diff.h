#pragma once
// The settings in which two projects differ, each named the way the
// configuration view and the gateway information view name it, with its old and
// new value as shown there, in the current language. The configurator lists
// them before a download (before: what the gateway holds, after: the project);
// brovexcli diff prints them.
//
// Only what a configuration image carries is compared: the project page's name,
// creator, version and description never reach the gateway, so a project and
// an image made from it are equal. Compared are the gateway page and both
// network pages (rows matched by what they set, spec blocks by their message
// identity, values by number, so spec files with other alternative names alone
// change nothing), the module and gateway identity the image carries (under the
// information view's labels), and, as one entry of byte runs, the image content
// that no page shows. Two projects whose images differ have at least one
// difference; with the same image and the same spec files they have none.
#include <string>
#include <vector>

#include "gateway/model/dux_config.h"

struct ProjectDifference {
  std::u16string myPage;   // the tree node's text, or the information view's group
  std::u16string myGroup;  // the group on that page; empty when it has none
  std::u16string myLabel;
  std::u16string myOld;    // the value as shown, or the "not present" text
  std::u16string myNew;
  bool myInOld = true;     // false: the row is not on the before project's page
  bool myInNew = true;
};

// Page, group and label joined by " > ".
std::u16string DifferenceField(const ProjectDifference& difference);

// Fills differences (emptied first) in the order of the tree and the pages:
// the gateway, the upper network, the lower network, then the rest of the
// image. False with the last error when a page cannot be built or memory for a
// copy of a record ran out.
bool DiffProjects(const DuxConfig& before, const DuxConfig& after, std::vector<ProjectDifference>* differences);
