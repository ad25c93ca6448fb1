#pragma once
// At most eight instances of a tool run at once: each holds one of the named
// locks "<tool>_7" down to "<tool>_0" for its whole life.

inline constexpr int kPLT_InstanceSlots = 8;

// Takes the highest free slot and returns its number (7..0), keeping the lock in
// *handle; -1 when all are taken.
int PLT_AcquireInstanceSlot(const char* toolName, void** handle);
