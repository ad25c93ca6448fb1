#pragma once
// The base of the one project record an application edits: the document
// functions reset it through this, whatever the tool's own record holds.
#include <cstdint>

class PLT_Config {
 public:
  virtual ~PLT_Config() = default;
  // restore: refilled from an undo snapshot next; resetNames: a new project.
  virtual void Reset(uint8_t restore, bool resetNames) = 0;
};
