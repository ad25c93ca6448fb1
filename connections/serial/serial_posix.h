#pragma once
// How a COM number names a device on Linux.
#include <cstddef>
#include <cstdint>

// The folder of "COM<n>" links: $BROVEX_COM_FOLDER, else $XDG_DATA_HOME/Zel/ports,
// else ~/.local/share/Zel/ports.
bool SerialComFolder(char* out, size_t capacity);
// The link "COM<n>" in that folder when it exists, else the fixed mapping.
bool SerialComDevicePath(int32_t n, char* out, size_t capacity);
