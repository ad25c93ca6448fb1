#pragma once
// The plug-in's configuration view behind the CNX_ configuration exports. It
// lives in a window the host lends (Win32; elsewhere there is no view and the
// calls only succeed).
#include <cstdint>

#include "connections/serial/serial_types.h"

// True at once when the view is shown already; false with the error recorded.
bool SerialConViewShow(void* parentWindow);
void SerialConViewResize();
void SerialConViewHide();
// The host's periodic tick: chosen texts, the port list, OK and Apply.
void SerialConViewUpdate();
// Hides the view and lets the widget toolkit go (the plug-in shuts down).
void SerialConViewStop();

// The plug-in's connection data as the view reads and writes it (plugin.cpp).
SerialPortSettings SerialCurrentSettings();
// OK and Apply: the port part only; the baud rate stays as stored.
void SerialSetPort(int32_t portNumber, uint32_t deviceSerial);
